// Sessions, their lifetime and the hold that each request takes on its session.
#include "platform/web/session.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/web/layout.h"

namespace iw {

namespace {

thread_local TSession *current = nullptr;

// Makes `session` the thread's current one until the end of the scope.
class TCurrentSession {
public:
  explicit TCurrentSession(TSession *session) : previous_(std::exchange(current, session)) {}
  ~TCurrentSession() { current = previous_; }
  TCurrentSession(const TCurrentSession &) = delete;
  TCurrentSession &operator=(const TCurrentSession &) = delete;

private:
  TSession *previous_;
};

// Compares in a time that does not tell how much of a guess was right.
bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::string Hex(const unsigned char *bytes, size_t size) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0xF];
  }
  return text;
}

// Whether the text has the form of a session id: 32 hex digits.
bool IdForm(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

} // namespace

TSession::TSession(TSessionManager &manager, std::string id, std::string token, int64_t now,
                   bool kept)
    : manager_(manager), id_(std::move(id)), token_(std::move(token)), kept_(kept),
      lastRequest_(now) {}

TSession::~TSession() {
  // The pages and then the application's object go first, while the session is still whole and
  // current, since their destructors may reach the session (to give back its data module).
  const TCurrentSession scope(this);
  nextPage_.reset();
  page_.reset();
  data_.reset();
}

TSession &TSession::Current() {
  if (!current)
    throw rtl::Exception("No session is being served on this thread");
  return *current;
}

bool TSession::LoggedIn() const {
  std::lock_guard lock(manager_.mutex_);
  return loggedIn_;
}

void TSession::SetLoggedIn(bool loggedIn) {
  if (!kept_)
    throw rtl::Exception("Nobody can log in to a session that the server does not keep");
  std::lock_guard lock(manager_.mutex_);
  if (loggedIn_ == loggedIn)
    return;
  if (loggedIn) {
    auto entry = manager_.sessions_.extract(id_);
    id_ = entry.key() = manager_.NewId();
    manager_.sessions_.insert(std::move(entry));
    token_ = manager_.RandomHex();
  }
  std::list<TSession *> &from = manager_.ListOf(*this);
  loggedIn_ = loggedIn;
  std::list<TSession *> &to = manager_.ListOf(*this);
  to.splice(to.end(), from, place_);
}

void TSession::Move(std::unique_ptr<TIWAppForm> page) {
  if (page_)
    nextPage_ = std::move(page);
  else
    page_ = std::move(page);
}

std::string TSession::Render() {
  if (!page_)
    throw rtl::Exception("The session has no page");
  TPageParts parts;
  parts.Title = page_->Title.empty() ? page_->Name() : page_->Title;
  parts.PageName = page_->Name();
  parts.Token = token_;
  parts.Menu = page_->RenderMenu();
  parts.Body = page_->RenderBody();
  parts.Alert = alert_;
  std::string html = RenderPage(parts);
  alert_.clear();
  return html;
}

TSession::TPostResult TSession::Post(const TFormValues &values) {
  if (!page_ || !SameSecret(values.Get(TokenField), token_) ||
      values.Get(PageField) != page_->Name())
    return TPostResult::Refused;
  try {
    page_->Submit(values);
  } catch (...) {
    nextPage_.reset();
    download_.reset();
    throw;
  }
  if (nextPage_)
    page_ = std::move(nextPage_);
  return TPostResult::Done;
}

TSessionManager::TSessionManager(rtl::Clock clock, std::chrono::milliseconds timeout,
                                 TNewSession onNewSession, size_t maxGuests, size_t maxRequests)
    : clock_(std::move(clock)), timeout_(timeout.count()), onNewSession_(std::move(onNewSession)),
      maxGuests_(maxGuests), maxRequests_(std::max<size_t>(maxRequests, 1)),
      key_(RandomHex() + RandomHex()) {}

TSessionManager::~TSessionManager() { Clear(); }

int64_t TSessionManager::NowMilliseconds() const {
  // Whole milliseconds, so that "two minutes later" does not depend on the rounding of days.
  return std::llround(clock_() * rtl::MSecsPerDay);
}

std::string TSessionManager::RandomHex() {
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (int word = 0; word < 4; ++word) {
    const uint32_t bits = random_();
    for (int shift = 28; shift >= 0; shift -= 4)
      text += hex[(bits >> shift) & 0xF];
  }
  return text;
}

std::string TSessionManager::NewId() {
  std::string id;
  do
    id = RandomHex();
  while (sessions_.contains(id));
  return id;
}

std::string TSessionManager::SignedToken(std::string_view id, int64_t issued) const {
  const std::string time = std::to_string(issued);
  const std::string message = time + ":" + std::string(id);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char *>(message.data()), message.size(), digest, &size);
  return time + "-" + Hex(digest, size);
}

bool TSessionManager::ValidSignedToken(std::string_view id, std::string_view token,
                                       int64_t now) const {
  const size_t dash = token.find('-');
  if (dash == 0 || dash > 18 ||
      token.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const int64_t issued = std::stoll(std::string(token.substr(0, dash)));
  return issued <= now && now - issued < timeout_ && SameSecret(token, SignedToken(id, issued));
}

std::list<TSession *> &TSessionManager::ListOf(const TSession &session) {
  return session.loggedIn_ ? loggedIn_ : session.returned_ ? guests_ : strangers_;
}

void TSessionManager::Touch(TSession &session, int64_t now) {
  session.lastRequest_ = now;
  std::list<TSession *> &list = ListOf(session);
  list.splice(list.end(), list, session.place_);
}

void TSessionManager::Take(TSession &session, TEnded &ended) {
  ListOf(session).erase(session.place_);
  const auto found = sessions_.find(session.Id());
  ended.push_back(std::move(found->second));
  sessions_.erase(found);
}

void TSessionManager::TakeExpired(std::list<TSession *> &list, int64_t now, TEnded &ended) {
  // The list runs from the longest idle, so the walk stops at the first session still alive; a
  // session that a request holds is passed over.
  for (auto it = list.begin(); it != list.end() && now - (*it)->lastRequest_ >= timeout_;) {
    TSession &session = **it++;
    if (session.users_ == 0)
      Take(session, ended);
  }
}

void TSessionManager::Sweep() {
  TEnded ended; // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  const int64_t now = NowMilliseconds();
  TakeExpired(strangers_, now, ended);
  TakeExpired(guests_, now, ended);
  TakeExpired(loggedIn_, now, ended);
}

void TSessionManager::MakeRoomForGuest(TEnded &ended) {
  if (strangers_.size() + guests_.size() < maxGuests_)
    return;
  for (auto *list : {&strangers_, &guests_})
    for (TSession *guest : *list)
      if (guest->users_ == 0) {
        Take(*guest, ended);
        return;
      }
}

void TSessionManager::Clear() {
  TEnded ended; // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  for (auto *list : {&strangers_, &guests_, &loggedIn_})
    for (auto it = list->begin(); it != list->end();) {
      TSession &session = **it++;
      if (session.users_ == 0)
        Take(session, ended);
    }
}

size_t TSessionManager::Count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

TSessionLease::TSessionLease(TSessionManager &manager, std::string_view id,
                             const TFormValues *posted)
    : manager_(manager) {
  TSessionManager::TEnded ended;
  {
    std::lock_guard lock(manager_.mutex_);
    const int64_t now = manager_.NowMilliseconds();
    // The sessions that expired since the timer last ran end now, so that the data module of one
    // is free for the next user at once. Only expired ones are walked.
    manager_.TakeExpired(manager_.strangers_, now, ended);
    manager_.TakeExpired(manager_.guests_, now, ended);
    manager_.TakeExpired(manager_.loggedIn_, now, ended);
    if (const auto found = manager_.sessions_.find(std::string(id));
        found != manager_.sessions_.end()) {
      // Refused before anything of the session changes; the sessions ended above end as the
      // exception leaves, after the lock.
      if (static_cast<size_t>(found->second->users_) >= manager_.maxRequests_)
        throw ESessionBusy("Relace už vyřizuje jiné požadavky, zkuste to prosím za chvíli.");
      session_ = found->second.get();
      if (!session_->returned_) {
        // The browser came back with its cookie: from now on its session is a guest's at worst.
        if (!session_->loggedIn_)
          manager_.guests_.splice(manager_.guests_.end(), manager_.strangers_, session_->place_);
        session_->returned_ = true;
      }
      ++session_->users_;
      manager_.Touch(*session_, now);
    } else {
      Start(ended, id, posted, now);
    }
  }
  ended.clear(); // outside the lock: the application's objects may take their time to end
  if (session_->Kept())
    lock_ = std::unique_lock(session_->requestMutex_);
  previous_ = std::exchange(current, session_);
  if (!new_)
    return;
  try {
    manager_.onNewSession_(*session_);
    if (!session_->ActivePage())
      throw rtl::Exception("The new session has no start page");
  } catch (...) {
    // Taken out while still held, so that nothing else can end it meanwhile.
    current = previous_;
    TSessionManager::TEnded failed;
    if (session_->Kept()) {
      lock_.unlock();
      std::lock_guard lock(manager_.mutex_);
      --session_->users_;
      manager_.Take(*session_, failed);
    }
    unkept_.reset();
    throw;
  }
}

void TSessionLease::Start(TSessionManager::TEnded &ended, std::string_view id,
                          const TFormValues *posted, int64_t now) {
  new_ = true;
  if (!posted || id.empty()) {
    // Nothing is kept: the form's token lets the browser's first post make the session.
    std::string shown = IdForm(id) ? std::string(id) : manager_.NewId();
    std::string token = manager_.SignedToken(shown, now);
    unkept_.reset(new TSession(manager_, std::move(shown), std::move(token), now, false));
    session_ = unkept_.get();
    return;
  }
  const std::string token = posted->Get(TokenField);
  formAccepted_ = manager_.ValidSignedToken(id, token, now);
  manager_.MakeRoomForGuest(ended);
  std::string newId = manager_.NewId();
  auto session = std::unique_ptr<TSession>(
      new TSession(manager_, newId, formAccepted_ ? token : manager_.RandomHex(), now, true));
  session_ = session.get();
  session_->place_ = manager_.strangers_.insert(manager_.strangers_.end(), session_);
  manager_.sessions_.emplace(std::move(newId), std::move(session));
  ++session_->users_;
  manager_.Touch(*session_, now);
}

TSessionLease::~TSessionLease() { Release(); }

void TSessionLease::Release() {
  current = previous_;
  if (unkept_) {
    unkept_.reset();
    return;
  }
  lock_.unlock();
  std::lock_guard lock(manager_.mutex_);
  --session_->users_;
  manager_.Touch(*session_, manager_.NowMilliseconds());
}

} // namespace iw
