// Browser sessions. A session is named by a cookie, holds the application's object for that
// browser and the page it shows, and runs its requests one at a time. It takes only a few requests
// at once (the one that runs and those that wait for it); the rest are refused at once, so that no
// browser can park the server's handler threads on its session. It ends a fixed time after
// its last request, measured on the injected clock, and ending it frees the application's object,
// which is how that object gives back what it holds (the data module). A browser that has no
// session yet is shown the start page from a session that the server does not keep: its form
// carries a token signed with the server's key, and the session is kept from the first post with
// that token. So a flood of page requests costs no memory and ends no one's session. Sessions that
// nobody has logged in to are capped in number: one whose browser never came back with its cookie
// gives way first.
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
  // Whether the server keeps the session; one that it does not lives for its one request.
  bool Kept() const { return kept_; }

  // Whether a user has logged in to the session: a logged-in session never gives way to the cap on
  // the others. Logging in gives the session a new id and a new form token, so that an id or token
  // that was known before the login (planted in the browser, or seen on the way) does not reach the
  // logged-in session; the server sends the new cookie with the answer. Raises rtl::Exception for a
  // session that the server does not keep.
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
  TSession(TSessionManager &manager, std::string id, std::string token, int64_t now, bool kept);

  TSessionManager &manager_;
  // Both changed only under the manager's mutex, by the request that holds the session.
  std::string id_;
  std::string token_;
  const bool kept_;
  std::unique_ptr<rtl::TObject> data_;
  std::unique_ptr<TIWAppForm> page_;
  std::unique_ptr<TIWAppForm> nextPage_;
  std::string alert_;
  std::optional<TDownload> download_;
  std::string clientAddress_;

  // Held for the whole of each request of a kept session.
  std::mutex requestMutex_;
  // Guarded by the manager's mutex: when the last request began or ended, in milliseconds of the
  // manager's clock, how many requests hold the session, whether its browser came back with its
  // cookie, whether a user logged in to it, and its place in the manager's list of its kind, which
  // runs from the longest idle to the latest.
  int64_t lastRequest_;
  int users_ = 0;
  bool returned_ = false;
  bool loggedIn_ = false;
  std::list<TSession *>::iterator place_;
};

class TSessionManager {
public:
  // Called for each new session while it is held by its first request: it sets the session's
  // object and, directly or through Move, its first page.
  using TNewSession = std::function<void(TSession &)>;

  // At most `maxGuests` sessions that no user has logged in to live at once, and a session takes
  // at most `maxRequests` requests at once. The key that signs the forms of the sessions not kept
  // is made here, at random.
  TSessionManager(rtl::Clock clock, std::chrono::milliseconds timeout, TNewSession onNewSession,
                  size_t maxGuests = 10000, size_t maxRequests = 4);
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

private:
  friend class TSession;
  friend class TSessionLease;
  using TEnded = std::vector<std::unique_ptr<TSession>>;

  // Ends the expired sessions of `list` that no request holds; the caller holds the mutex and
  // destroys `ended` after releasing it, since the application's objects may take their time.
  void TakeExpired(std::list<TSession *> &list, int64_t now, TEnded &ended);
  void Take(TSession &session, TEnded &ended);
  // Moves the session to the latest end of its kind's list.
  void Touch(TSession &session, int64_t now);
  std::list<TSession *> &ListOf(const TSession &session);
  std::string NewId();
  int64_t NowMilliseconds() const;
  std::string RandomHex();
  // The form token of the start page shown to the browser that `id` names, issued at `issued`:
  // the time and a keyed hash of both, so that the server can tell its own tokens without keeping
  // them. Valid for one session timeout.
  std::string SignedToken(std::string_view id, int64_t issued) const;
  bool ValidSignedToken(std::string_view id, std::string_view token, int64_t now) const;
  // Makes room for one more guest: one that never came back gives way first, the longest idle
  // first; a session that a request holds never does.
  void MakeRoomForGuest(TEnded &ended);

  const rtl::Clock clock_;
  const int64_t timeout_;
  const TNewSession onNewSession_;
  const size_t maxGuests_;
  const size_t maxRequests_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<TSession>> sessions_;
  std::list<TSession *> strangers_; // no user has logged in, and the browser never came back
  std::list<TSession *> guests_;    // no user has logged in
  std::list<TSession *> loggedIn_;  // a user has
  std::random_device random_;
  std::string key_;
};

// One request's hold on its session. It takes the session that `id` names when it is alive. When
// none is, it makes a new one and runs the new-session callback (a failure there destroys the new
// session and propagates). The new session is kept only for a form posted by a browser with a
// cookie (`posted` given, `id` not empty); for a page request, or a post without a cookie, it lives
// for the request only, and its form token is signed for `id` when that has the form of an id, or
// for a new one. While the lease lives, the session is not swept, its other requests wait for it,
// and it is the current session of the thread. A live session that has the manager's most requests
// at once raises ESessionBusy "Relace už vyřizuje jiné požadavky, zkuste to prosím za chvíli." and
// is left as it was. A session that is not kept takes no lock: no other request can reach it.
// Expired sessions are swept first; the walk stops at the first one alive.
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
  void Start(TSessionManager::TEnded &ended, std::string_view id, const TFormValues *posted,
             int64_t now);
  void Release();

  TSessionManager &manager_;
  TSession *session_ = nullptr;
  std::unique_ptr<TSession> unkept_; // the session of this request only
  bool new_ = false;
  bool formAccepted_ = false;
  std::unique_lock<std::mutex> lock_;
  TSession *previous_ = nullptr;
};

} // namespace iw
