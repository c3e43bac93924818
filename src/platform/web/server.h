// The web server of the application: its fixed settings, its data-module pool and its sessions.
// GET / shows the session's page; POST / runs an event of it and redirects back to GET /, or
// answers with the file the event produced; the style sheet and the logo are under /static/. The
// session cookie is iw_session; the page of a browser that nobody is logged in to keeps what it
// carries between the post and the page in the cookie iw_page.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/web/deadlines.h"
#include "platform/web/form.h"
#include "platform/web/pool.h"
#include "platform/web/session.h"
#include "platform/web/throttle.h"

namespace iw {

struct TServerSettings {
  std::string AppName = "DorvanWeb_Brixo";
  std::string Description = "Dorvan XX intraweb";
  std::string DisplayName = "Dorvan Intraweb";
  std::string BindAddress = "0.0.0.0";
  int Port = 8888;
  std::chrono::milliseconds SessionTimeout = std::chrono::minutes(2);
  // How many requests one session takes at once: the one that runs and those that wait for it,
  // each on a handler thread. Two windows of one browser, or a page and a download, stay well
  // within it; the rest are refused at once with 429, so that one browser cannot park the handler
  // threads on its session and hold up everyone else.
  size_t MaxSessionRequests = 4;
  // Deadlines and limits of the HTTP connections.
  TConnectionSettings Connections;
  // How often the server's timer ends expired sessions; each request does it as well.
  std::chrono::milliseconds SweepInterval = std::chrono::seconds(5);
};

// The server cannot listen on the address and port it was to take. Code() tells why:
// std::errc::address_in_use where another program listens there, address_not_available where the
// machine has no such address (or the name names none), else the system's error.
class EListenFailed : public rtl::Exception {
public:
  EListenFailed(const std::string &message, std::error_code code)
      : rtl::Exception(message), code_(code) {}
  std::error_code Code() const { return code_; }

private:
  std::error_code code_;
};

class TIWServerController {
public:
  // Sessions and forms expire on `clock`.
  explicit TIWServerController(TServerSettings settings = {},
                               rtl::MonotonicClock clock = rtl::SinceBoot);
  // Stops the server, which ends every session; then the pool ends.
  ~TIWServerController();
  TIWServerController(const TIWServerController &) = delete;
  TIWServerController &operator=(const TIWServerController &) = delete;

  const TServerSettings &Settings() const { return settings_; }

  // Declared first so that it outlives the sessions, which give its module back as they end.
  TDataModulePool Pool;
  // Refuses unchecked the logins from an address that keeps failing, beyond one every few seconds.
  TFailureThrottle LoginThrottle;

  // Set both before the server starts. OnNewSession gives a new session its object and may Move
  // it to its first page; a session that it leaves without a page starts on StartPage().
  TSessionManager::TNewSession OnNewSession;
  std::function<std::unique_ptr<TIWAppForm>()> StartPage;
  // Called for the new session of a post from a browser with a cookie whose form belongs to no
  // live session (its session expired, or the server restarted, or the form of a page shown
  // before a login is older than the session timeout), after the session got its start page, with
  // the form that the browser sent: the form is refused, and the page may say why and keep what
  // is worth keeping.
  std::function<void(TSession &, const TFormValues &)> OnSessionExpired;
  // Called at the end of every request of a session, failed or not, while the request still holds
  // the session; what it raises is shown as the request's error.
  std::function<void(TSession &)> OnRequestDone;

  // Listens on host:port (port 0: a free one) and serves on the server's own threads; returns the
  // port. Raises EListenFailed "Cannot listen on host:port: <reason>" when it cannot: "the port is
  // in use" when another program listens there, "this machine has no such address", or the
  // system's reason; and rtl::Exception when the server runs already.
  int Start(const std::string &host, int port);
  // Starts on the settings' address and port and returns when Stop is called.
  void Run();
  // Stops listening, waits for the running requests and ends every session. Not to be called from
  // a request.
  void Stop();

  // The port the server listens on, 0 when it does not.
  int Port() const;
  TSessionManager &Sessions();

private:
  struct Impl;
  const TServerSettings settings_;
  std::unique_ptr<Impl> impl_;
};

// Raises the process's soft limit of open files to its hard limit: every connection is an open
// file, and the server takes as many as the limit leaves room for.
void RaiseOpenFileLimit();

} // namespace iw
