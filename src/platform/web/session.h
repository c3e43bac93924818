// Browser sessions. A session is named by a cookie, holds the application's object for that
// browser and the page it shows, and runs its requests one at a time. It takes only a few requests
// at once (the one that runs and those that wait for it); the rest are refused at once, so that no
// browser can park the server's handler threads on its session. The server keeps a session only
// while a user is logged in to it: it ends a fixed time after its last request, measured on the
// injected monotonic clock, or with the end of the request that logs its user out, and ending it
// frees the application's object, which is how that object gives back what it holds (the data
// module). A browser that nobody is logged in to keeps nothing on the server: each of its requests
// gets a session of its own that ends with it, its forms carry a token signed with the server's
// key, and what its page must keep between requests travels with the browser, signed the same way.
// So no flood of requests costs memory, and no client can end or push out anyone's session.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/web/download.h"
#include "platform/web/form.h"

namespace iw {

class TSessionManager;

// A request of a session that has as many requests at once as it takes: refused, with nothing of
// the session changed.
class ESessionBusy : public rtl::Exception {
public:
  using Exception::Exception;
};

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
  // Whether the server keeps the session beyond its request; it does from the end of the request
  // that logged its user in.
  bool Kept() const { return kept_; }

  // Whether a user has logged in to the session: only such a session outlives its request.
  // Logging in gives the session a new id and a new form token, so that an id or token that was
  // known before the login (planted in the browser, or seen on the way) does not reach the
  // logged-in session; the server sends the new cookie with the answer. Logging out gives it a form
  // token signed for its id, so that the login page it shows now starts a new session, and the
  // session ends with the last request that holds it.
  bool LoggedIn() const;
  void SetLoggedIn(bool loggedIn);

  // The address of the client whose request is being served.
  const std::string &ClientAddress() const { return clientAddress_; }
  void SetClientAddress(std::string address) { clientAddress_ = std::move(address); }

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
  TSession(TSessionManager &manager, std::string id, std::string token, int64_t now);

  TSessionManager &manager_;
  // Both changed only under the manager's mutex, by the request that holds the session.
  std::string id_;
  std::string token_;
  std::unique_ptr<rtl::TObject> data_;
  std::unique_ptr<TIWAppForm> page_;
  std::unique_ptr<TIWAppForm> nextPage_;
  std::string alert_;
  std::optional<TDownload> download_;
  std::string clientAddress_;

  // Held for the whole of each request of a kept session.
  std::mutex requestMutex_;
  // Guarded by the manager's mutex: when the last request began or ended, in milliseconds of the
  // manager's clock, how many requests hold the session, whether the server keeps it and a user is
  // logged in to it, and its place in the manager's list of kept sessions, which runs from the
  // longest idle to the latest.
  int64_t lastRequest_;
  int users_ = 0;
  bool kept_ = false;
  bool loggedIn_ = false;
  std::list<TSession *>::iterator place_;
};

class TSessionManager {
public:
  // Called for each new session while it is held by its first request: it sets the session's
  // object and, directly or through Move, its first page.
  using TNewSession = std::function<void(TSession &)>;

  // A session takes at most `maxRequests` requests at once. The key that signs the forms and the
  // pages of browsers that nobody is logged in to is made here, at random.
  TSessionManager(rtl::MonotonicClock clock, std::chrono::milliseconds timeout,
                  TNewSession onNewSession, size_t maxRequests = 4);
  // Destroys every session.
  ~TSessionManager();
  TSessionManager(const TSessionManager &) = delete;
  TSessionManager &operator=(const TSessionManager &) = delete;

  // Destroys each session that no request holds and whose last request is `timeout` or longer
  // ago. The server's timer calls it; its cost grows with the expired sessions only.
  void Sweep();
  // Destroys every session that no request holds; at server stop that is all of them.
  void Clear();
  size_t Count() const;

  // `text` signed for the browser that the session id `id` names, now: the time, a keyed hash of
  // the three, and the text, so that the server can tell what it handed out without keeping it.
  // The time counts from an origin drawn at random with the key, so that it tells the browser
  // nothing of how long the machine has run.
  std::string Seal(std::string_view id, std::string_view text) const;
  // The text that Seal signed for `id` within one session timeout, or nothing.
  std::optional<std::string> Open(std::string_view id, std::string_view sealed) const;

private:
  friend class TSession;
  friend class TSessionLease;
  using TEnded = std::vector<std::unique_ptr<TSession>>;

  // Ends the expired sessions that no request holds; the caller holds the mutex and destroys
  // `ended` after releasing it, since the application's objects may take their time.
  void TakeExpired(int64_t now, TEnded &ended);
  void Take(TSession &session, TEnded &ended);
  // Moves the session to the latest end of the list.
  void Touch(TSession &session, int64_t now);
  std::string NewId();
  int64_t NowMilliseconds() const;
  // The time that Seal writes: the clock's milliseconds from the random origin, modulo 10^18.
  uint64_t SealTime() const;
  std::string RandomHex();

  const rtl::MonotonicClock clock_;
  const int64_t timeout_;
  const TNewSession onNewSession_;
  const size_t maxRequests_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<TSession>> sessions_;
  std::list<TSession *> byLastRequest_;
  std::random_device random_;
  std::string key_;
  const uint64_t sealOrigin_;
};

// One request's hold on its session. It takes the kept session that `id` names. When none is, it
// makes a new one for the request alone and runs the new-session callback (a failure there
// destroys the new session and propagates); its id is `id` when that has the form of an id, or a
// new one, and its form token is signed for that id. The new session is kept from the end of the
// request when a user logged in to it meanwhile; a kept session that nobody is logged in to any
// more ends with the last request that holds it. While the lease lives, the session is not swept,
// its other requests wait for it, and it is the current session of the thread. A kept session
// that has the manager's most requests at once raises ESessionBusy "Relace už vyřizuje jiné
// požadavky, zkuste to prosím za chvíli." and is left as it was. Expired sessions are swept
// first; the walk stops at the first one alive.
class TSessionLease {
public:
  TSessionLease(TSessionManager &manager, std::string_view id, const TFormValues *posted = nullptr);
  ~TSessionLease();
  TSessionLease(const TSessionLease &) = delete;
  TSessionLease &operator=(const TSessionLease &) = delete;

  TSession &Session() const { return *session_; }
  bool IsNew() const { return new_; }
  // Whether the new session was made for a form that the server signed for the posting browser
  // within the session timeout: the post then runs in it. A new session made for any other post
  // refuses it, as the session that the form came from has ended.
  bool FormAccepted() const { return formAccepted_; }

private:
  void Start(std::string_view id, const TFormValues *posted, int64_t now);
  void Release();

  TSessionManager &manager_;
  TSession *session_ = nullptr;
  std::unique_ptr<TSession> unkept_; // a new session, until the server keeps it
  bool new_ = false;
  bool formAccepted_ = false;
  std::unique_lock<std::mutex> lock_;
  TSession *previous_ = nullptr;
};

} // namespace iw
