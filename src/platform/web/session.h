// Browser sessions. A session is named by a cookie, holds the application's object for that
// browser and the page it shows, and runs its requests one at a time. It ends a fixed time after
// its last request, measured on the injected clock, and ending it frees the application's object,
// which is how that object gives back what it holds (the data module).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/rtl/clock.h"
#include "platform/rtl/object.h"
#include "platform/web/download.h"
#include "platform/web/form.h"

namespace iw {

class TSession {
public:
  ~TSession();
  TSession(const TSession &) = delete;
  TSession &operator=(const TSession &) = delete;

  // The session whose request runs on this thread (pages reach their session through it). Raises
  // rtl::Exception when the thread serves no request.
  static TSession &Current();

  // The cookie value that names the session: 128 random bits in hex.
  const std::string &Id() const { return id_; }
  // The value that the session's forms post with every event, so that no other site can post into
  // the session.
  const std::string &Token() const { return token_; }

  // The application's object of this session; freed when the session ends, after its pages.
  rtl::TObject *Data() const { return data_.get(); }
  void SetData(std::unique_ptr<rtl::TObject> data) { data_ = std::move(data); }

  TIWAppForm *ActivePage() const { return page_.get(); }
  // Makes `page` the session's page once the running event handler has returned; the page it
  // replaces is released then. When the handler fails the session stays on its page. A session
  // without a page yet (a new one) switches at once.
  void Move(std::unique_ptr<TIWAppForm> page);
  // A message box shown once, over the next page the browser gets.
  void Alert(std::string message) { alert_ = std::move(message); }
  // Makes the answer to the running post this file instead of the page.
  void SendDownload(TDownload download) { download_ = std::move(download); }

  // The session's page as a whole HTML document; shows and forgets the pending alert.
  std::string Render();

  enum class TPostResult { Done, Refused };
  // Runs a posted event on the page. Refused, with nothing changed, when the post lacks the
  // session's token or is for another page than the current one. A handler's exception
  // propagates after the session has dropped the page switch and the download of that handler.
  TPostResult Post(const TFormValues &values);
  // The download of the last post, once.
  std::optional<TDownload> TakeDownload() { return std::exchange(download_, std::nullopt); }

private:
  friend class TSessionManager;
  friend class TSessionLease;
  TSession(std::string id, std::string token, int64_t now);

  const std::string id_;
  const std::string token_;
  std::unique_ptr<rtl::TObject> data_;
  std::unique_ptr<TIWAppForm> page_;
  std::unique_ptr<TIWAppForm> nextPage_;
  std::string alert_;
  std::optional<TDownload> download_;

  // Held for the whole of each request.
  std::mutex requestMutex_;
  // Guarded by the manager's mutex: when the last request began or ended, in milliseconds of the
  // manager's clock, and how many requests hold the session.
  int64_t lastRequest_;
  int users_ = 0;
};

class TSessionManager {
public:
  // Called for each new session while it is held by its first request: it sets the session's
  // object and, directly or through Move, its first page.
  using TNewSession = std::function<void(TSession &)>;

  TSessionManager(rtl::Clock clock, std::chrono::milliseconds timeout, TNewSession onNewSession);
  // Destroys every session.
  ~TSessionManager();
  TSessionManager(const TSessionManager &) = delete;
  TSessionManager &operator=(const TSessionManager &) = delete;

  // Destroys each session that no request holds and whose last request is `timeout` or longer
  // ago.
  void Sweep();
  // Destroys every session that no request holds; at server stop that is all of them.
  void Clear();
  size_t Count() const;

private:
  friend class TSessionLease;
  // Ends the sessions that no request holds and that `ends` picks by their idle milliseconds.
  void EndIdle(const std::function<bool(int64_t idle)> &ends);
  int64_t NowMilliseconds() const;
  std::string RandomHex();

  const rtl::Clock clock_;
  const int64_t timeout_;
  const TNewSession onNewSession_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<TSession>, std::less<>> sessions_;
  std::random_device random_;
};

// One request's hold on its session. It takes the session that `id` names when it is alive, or
// makes a new one and runs the new-session callback (a failure there destroys the new session and
// propagates). While the lease lives, the session is not swept, its other requests wait for it, and
// it is the current session of the thread. Expired sessions are swept first.
class TSessionLease {
public:
  TSessionLease(TSessionManager &manager, std::string_view id);
  ~TSessionLease();
  TSessionLease(const TSessionLease &) = delete;
  TSessionLease &operator=(const TSessionLease &) = delete;

  TSession &Session() const { return *session_; }
  bool IsNew() const { return new_; }

private:
  void Release();

  TSessionManager &manager_;
  TSession *session_ = nullptr;
  bool new_ = false;
  std::unique_lock<std::mutex> lock_;
  TSession *previous_ = nullptr;
};

} // namespace iw
