// Sessions, their lifetime and the hold that each request takes on its session.
#include "platform/web/session.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <vector>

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

// The times of the seals run in a circle of 10^18 ms, the 18 digits that Open reads: a seal's age
// is the distance from its time to now around the circle, so the time may pass the top and start
// again from 0 at any moment.
constexpr uint64_t SealTimeModulus = 1'000'000'000'000'000'000;
constexpr size_t SealTimeDigits = 18;

// `text` signed with `key` for the browser that `id` names at `issued`: "issued-hash-text".
std::string Sealed(std::string_view key, uint64_t issued, std::string_view id,
                   std::string_view text) {
  const std::string time = std::to_string(issued);
  const std::string message = time + ":" + std::string(id) + ":" + std::string(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char *>(message.data()), message.size(), digest, &size);
  return time + "-" + Hex(digest, size) + "-" + std::string(text);
}

// Whether the text has the form of a session id: 32 hex digits.
bool IdForm(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

} // namespace

TSession::TSession(TSessionManager &manager, std::string id, std::string token, int64_t now)
    : manager_(manager), id_(std::move(id)), token_(std::move(token)), lastRequest_(now) {}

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
  std::lock_guard lock(manager_.mutex_);
  if (loggedIn_ == loggedIn)
    return;
  loggedIn_ = loggedIn;
  if (!loggedIn) {
    token_ = manager_.Seal(id_, {});
    return;
  }
  std::string id = manager_.NewId();
  if (kept_) {
    auto entry = manager_.sessions_.extract(id_);
    entry.key() = id;
    manager_.sessions_.insert(std::move(entry));
  }
  id_ = std::move(id);
  token_ = manager_.RandomHex();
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

TSessionManager::TSessionManager(rtl::MonotonicClock clock, std::chrono::milliseconds timeout,
                                 TNewSession onNewSession, size_t maxRequests)
    : clock_(std::move(clock)), timeout_(timeout.count()), onNewSession_(std::move(onNewSession)),
      maxRequests_(std::max<size_t>(maxRequests, 1)), key_(RandomHex() + RandomHex()),
      sealOrigin_(((uint64_t{random_()} << 32) | random_()) % SealTimeModulus) {}

TSessionManager::~TSessionManager() { Clear(); }

int64_t TSessionManager::NowMilliseconds() const { return clock_().count(); }

uint64_t TSessionManager::SealTime() const {
  return (static_cast<uint64_t>(NowMilliseconds()) % SealTimeModulus + sealOrigin_) %
         SealTimeModulus;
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

std::string TSessionManager::Seal(std::string_view id, std::string_view text) const {
  return Sealed(key_, SealTime(), id, text);
}

std::optional<std::string> TSessionManager::Open(std::string_view id,
                                                 std::string_view sealed) const {
  const size_t dash = sealed.find('-');
  if (dash == 0 || dash > SealTimeDigits ||
      sealed.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const uint64_t issued = std::stoull(std::string(sealed.substr(0, dash)));
  // A time ahead of now has an age of nearly the whole circle, so it is refused with the old ones.
  const uint64_t age = (SealTime() + SealTimeModulus - issued) % SealTimeModulus;
  const size_t textStart = sealed.find('-', dash + 1);
  if (static_cast<int64_t>(age) >= timeout_ || textStart == std::string_view::npos)
    return std::nullopt;
  const std::string_view text = sealed.substr(textStart + 1);
  if (!SameSecret(sealed, Sealed(key_, issued, id, text)))
    return std::nullopt;
  return std::string(text);
}

void TSessionManager::Touch(TSession &session, int64_t now) {
  session.lastRequest_ = now;
  byLastRequest_.splice(byLastRequest_.end(), byLastRequest_, session.place_);
}

void TSessionManager::Take(TSession &session, TEnded &ended) {
  byLastRequest_.erase(session.place_);
  const auto found = sessions_.find(session.Id());
  ended.push_back(std::move(found->second));
  sessions_.erase(found);
}

void TSessionManager::TakeExpired(int64_t now, TEnded &ended) {
  // The list runs from the longest idle, so the walk stops at the first session still alive; a
  // session that a request holds is passed over.
  for (auto it = byLastRequest_.begin();
       it != byLastRequest_.end() && now - (*it)->lastRequest_ >= timeout_;) {
    TSession &session = **it++;
    if (session.users_ == 0)
      Take(session, ended);
  }
}

void TSessionManager::Sweep() {
  TEnded ended; // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  TakeExpired(NowMilliseconds(), ended);
}

void TSessionManager::Clear() {
  TEnded ended; // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  for (auto it = byLastRequest_.begin(); it != byLastRequest_.end();) {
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
    manager_.TakeExpired(now, ended);
    if (const auto found = manager_.sessions_.find(std::string(id));
        found != manager_.sessions_.end()) {
      // Refused before anything of the session changes; the sessions ended above end as the
      // exception leaves, after the lock.
      if (static_cast<size_t>(found->second->users_) >= manager_.maxRequests_)
        throw ESessionBusy("Relace už vyřizuje jiné požadavky, zkuste to prosím za chvíli.");
      session_ = found->second.get();
      ++session_->users_;
      manager_.Touch(*session_, now);
    } else {
      Start(id, posted, now);
    }
  }
  ended.clear(); // outside the lock: the application's objects may take their time to end
  // A new session takes no lock: no other request can reach it.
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
    current = previous_;
    unkept_.reset();
    throw;
  }
}

void TSessionLease::Start(std::string_view id, const TFormValues *posted, int64_t now) {
  new_ = true;
  std::string shown = IdForm(id) ? std::string(id) : manager_.NewId();
  std::string token;
  if (posted) {
    // A form's token seals nothing but the browser's id and its time.
    token = posted->Get(TokenField);
    formAccepted_ = shown == id && manager_.Open(shown, token) == std::optional<std::string>("");
  }
  if (!formAccepted_)
    token = manager_.Seal(shown, {});
  unkept_.reset(new TSession(manager_, std::move(shown), std::move(token), now));
  session_ = unkept_.get();
}

TSessionLease::~TSessionLease() { Release(); }

void TSessionLease::Release() {
  current = previous_;
  TSessionManager::TEnded ended; // destroyed after the lock is released
  if (lock_)
    lock_.unlock();
  {
    std::lock_guard lock(manager_.mutex_);
    const int64_t now = manager_.NowMilliseconds();
    if (unkept_) {
      // A user logged in: the server keeps the session from now on. Its id is 128 random bits
      // that no kept session had when it was made.
      TSession &session = *unkept_;
      if (session.loggedIn_ &&
          manager_.sessions_.try_emplace(session.id_, std::move(unkept_)).second) {
        session.kept_ = true;
        session.lastRequest_ = now;
        session.place_ = manager_.byLastRequest_.insert(manager_.byLastRequest_.end(), &session);
      }
    } else if (--session_->users_ == 0 && !session_->loggedIn_) {
      manager_.Take(*session_, ended); // its user logged out
    } else {
      manager_.Touch(*session_, now);
    }
  }
  unkept_.reset(); // outside the lock, as the ended ones
}

} // namespace iw
