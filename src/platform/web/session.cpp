// Sessions, their lifetime and the hold that each request takes on its session.
#include "platform/web/session.h"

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

} // namespace

TSession::TSession(std::string id, std::string token, int64_t now)
    : id_(std::move(id)), token_(std::move(token)), lastRequest_(now) {}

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
                                 TNewSession onNewSession)
    : clock_(std::move(clock)), timeout_(timeout.count()), onNewSession_(std::move(onNewSession)) {}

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

void TSessionManager::Sweep() {
  EndIdle([this](int64_t idle) { return idle >= timeout_; });
}

void TSessionManager::Clear() {
  EndIdle([](int64_t) { return true; });
}

void TSessionManager::EndIdle(const std::function<bool(int64_t idle)> &ends) {
  std::vector<std::unique_ptr<TSession>> ended;
  {
    std::lock_guard lock(mutex_);
    const int64_t now = NowMilliseconds();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (it->second->users_ == 0 && ends(now - it->second->lastRequest_)) {
        ended.push_back(std::move(it->second));
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Destroyed outside the lock: the application's objects may take their time to end.
}

size_t TSessionManager::Count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

TSessionLease::TSessionLease(TSessionManager &manager, std::string_view id) : manager_(manager) {
  manager_.Sweep();
  {
    std::lock_guard lock(manager_.mutex_);
    const int64_t now = manager_.NowMilliseconds();
    if (const auto found = manager_.sessions_.find(id); found != manager_.sessions_.end()) {
      session_ = found->second.get();
    } else {
      std::string newId;
      do
        newId = manager_.RandomHex();
      while (manager_.sessions_.contains(newId));
      auto session = std::unique_ptr<TSession>(new TSession(newId, manager_.RandomHex(), now));
      session_ = session.get();
      manager_.sessions_.emplace(std::move(newId), std::move(session));
      new_ = true;
    }
    ++session_->users_;
    session_->lastRequest_ = now;
  }
  lock_ = std::unique_lock(session_->requestMutex_);
  previous_ = std::exchange(current, session_);
  if (!new_)
    return;
  try {
    manager_.onNewSession_(*session_);
    if (!session_->ActivePage())
      throw rtl::Exception("The new session has no start page");
  } catch (...) {
    Release();
    std::unique_ptr<TSession> failed;
    {
      std::lock_guard lock(manager_.mutex_);
      if (const auto found = manager_.sessions_.find(session_->Id());
          found != manager_.sessions_.end()) {
        failed = std::move(found->second);
        manager_.sessions_.erase(found);
      }
    }
    throw;
  }
}

TSessionLease::~TSessionLease() { Release(); }

void TSessionLease::Release() {
  current = previous_;
  lock_.unlock();
  std::lock_guard lock(manager_.mutex_);
  --session_->users_;
  session_->lastRequest_ = manager_.NowMilliseconds();
}

} // namespace iw
