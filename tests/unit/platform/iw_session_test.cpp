// Sessions: their life on an injected clock, which of them the server keeps, the hold a request
// takes on one, the start page and what the server hands its browser sealed, and how a post is
// accepted, refused or undone on a page.
#include "platform/web/session.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/web/controls.h"
#include "support/manualclock.h"

namespace iw {
namespace {

using namespace std::chrono_literals;

// The application's object of a session; counts its destruction.
class TUserData : public rtl::TObject {
public:
  explicit TUserData(int &destroyed) : destroyed_(destroyed) {}
  ~TUserData() override { ++destroyed_; }

private:
  int &destroyed_;
};

class TPlainPage : public TIWAppForm {
public:
  TPlainPage() : TIWAppForm("fPlain") {}
};

// A new session's start: its object counts its destruction in `destroyed`, and it shows the plain
// page.
TSessionManager::TNewSession StartCounted(int &destroyed) {
  return [&destroyed](TSession &session) {
    session.SetData(std::make_unique<TUserData>(destroyed));
    session.Move(std::make_unique<TPlainPage>());
  };
}

// A form without a token, posted by a browser whose cookie names a session that has ended.
const TFormValues StaleForm;
constexpr std::string_view StaleCookie = "a cookie of an ended session";

// The id of a session that a user logged in to in its first request, which the server keeps.
std::string LogIn(TSessionManager &manager) {
  const TSessionLease lease(manager, StaleCookie, &StaleForm);
  lease.Session().SetLoggedIn(true);
  return lease.Session().Id();
}

class SessionLifetime : public ::testing::Test {
protected:
  // Opens the session the browser's cookie names, as one request would, and answers its id.
  std::string Request(std::string_view cookie) {
    const TSessionLease lease(manager, cookie);
    return lease.Session().Id();
  }

  TManualMonotonicClock clock;
  int destroyed = 0;
  TSessionManager manager{clock.Clock(), 2min, StartCounted(destroyed)};
};

TEST_F(SessionLifetime, EndsTwoMinutesAfterItsLastRequestWithItsData) {
  const std::string id = LogIn(manager);
  clock.Advance(2min - 1ms);
  EXPECT_EQ(Request(id), id) << "a request 1 ms before 2:00 finds the session alive";
  clock.Advance(2min - 1ms);
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 1u) << "and keeps it alive for 2 minutes more";
  EXPECT_EQ(destroyed, 0);

  clock.Advance(1ms);
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(destroyed, 1);
  const TSessionLease again(manager, id);
  EXPECT_TRUE(again.IsNew()) << "the old cookie finds no session";
}

TEST_F(SessionLifetime, ARequestSweepsExpiredSessionsOfOtherBrowsers) {
  LogIn(manager);
  clock.Advance(2min);
  LogIn(manager);
  EXPECT_EQ(manager.Count(), 1u);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(SessionLifetime, ARunningRequestKeepsItsSessionFromTheSweep) {
  const std::string id = LogIn(manager);
  {
    const TSessionLease lease(manager, id);
    clock.Advance(5min);
    manager.Sweep();
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_EQ(&TSession::Current(), &lease.Session());
  }
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 1u) << "the end of a request counts as its last moment";
  EXPECT_THROW(TSession::Current(), rtl::Exception) << "no request runs on this thread now";
}

TEST_F(SessionLifetime, EachLoggedInSessionGetsFreshRandomNames) {
  const std::string ids[] = {LogIn(manager), LogIn(manager)};
  std::string tokens[2];
  for (int i = 0; i < 2; ++i) {
    const TSessionLease lease(manager, ids[i]);
    tokens[i] = lease.Session().Token();
    for (const std::string &secret : {ids[i], tokens[i]}) {
      EXPECT_EQ(secret.size(), 32u) << "128 bits in hex";
      EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
    }
    EXPECT_NE(ids[i], tokens[i]);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(tokens[0], tokens[1]);
}

TEST_F(SessionLifetime, ClearEndsEverySession) {
  LogIn(manager);
  LogIn(manager);
  manager.Clear();
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(destroyed, 2);
}

// Which sessions the server keeps beyond their request: only those that a user is logged in to.
class SessionKeeping : public ::testing::Test {
protected:
  TManualMonotonicClock clock;
  int destroyed = 0;
  TSessionManager manager{clock.Clock(), 2min, StartCounted(destroyed)};
};

TEST_F(SessionKeeping, ASessionNobodyLogsInToEndsWithItsRequest) {
  std::string shown;
  {
    const TSessionLease page(manager, "");
    shown = page.Session().Id();
  }
  const TFormValues signedForm = {{"token", TSessionLease(manager, shown).Session().Token()}};
  const struct {
    const char *what;
    std::string cookie;
    const TFormValues *posted;
    bool accepted;
  } requests[] = {
      {"a page without a cookie", "", nullptr, false},
      {"a page with the cookie of an ended session", shown, nullptr, false},
      {"a post of a form that the server signed", shown, &signedForm, true},
      {"a post of a stale form", std::string(StaleCookie), &StaleForm, false},
      {"a post without a cookie", "", &signedForm, false},
  };
  for (const auto &r : requests) {
    const int before = destroyed;
    {
      const TSessionLease lease(manager, r.cookie, r.posted);
      EXPECT_TRUE(lease.IsNew()) << r.what;
      EXPECT_EQ(lease.FormAccepted(), r.accepted) << r.what;
      EXPECT_FALSE(lease.Session().Kept()) << r.what;
    }
    EXPECT_EQ(manager.Count(), 0u) << r.what;
    EXPECT_EQ(destroyed, before + 1) << r.what << ": ended with its request";
  }
}

TEST_F(SessionKeeping, LoggingInKeepsTheSessionUnderANewIdAndLoggingOutEndsIt) {
  std::string before;
  std::string after;
  {
    const TSessionLease lease(manager, StaleCookie, &StaleForm);
    before = lease.Session().Id();
    lease.Session().SetLoggedIn(true);
    after = lease.Session().Id();
    EXPECT_FALSE(lease.Session().Kept()) << "kept from the end of the request";
  }
  EXPECT_NE(after, before);
  EXPECT_EQ(after.size(), 32u);
  EXPECT_EQ(manager.Count(), 1u);
  EXPECT_TRUE(TSessionLease(manager, before).IsNew()) << "the id known before the login";
  const int ended = destroyed; // the sessions of the requests so far
  {
    const TSessionLease lease(manager, after);
    ASSERT_FALSE(lease.IsNew());
    EXPECT_TRUE(lease.Session().Kept());
    lease.Session().SetLoggedIn(false);
    EXPECT_EQ(lease.Session().Id(), after);
    EXPECT_EQ(manager.Open(after, lease.Session().Token()), std::optional<std::string>(""))
        << "the login page it shows now posts a form signed for the browser";
    EXPECT_EQ(destroyed, ended);
  }
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(destroyed, ended + 1) << "ended with the request that logged out";
  EXPECT_TRUE(TSessionLease(manager, after).IsNew());
}

// A request that waited for the session while its user logged out finds the session, and the
// session ends with it.
TEST(SessionLogout, ALoggedOutSessionEndsWithTheLastRequestThatHoldsIt) {
  TManualMonotonicClock clock;
  int destroyed = 0;
  TSessionManager manager(clock.Clock(), 2min, StartCounted(destroyed), 2);
  const std::string user = LogIn(manager);
  std::optional<TSessionLease> loggingOut;
  loggingOut.emplace(manager, user);
  // Two more requests: the session takes one of them, which waits, and refuses the other at once.
  std::atomic<int> refused = 0;
  const auto request = [&] {
    try {
      const TSessionLease lease(manager, user);
      return !lease.IsNew() && !lease.Session().LoggedIn();
    } catch (const ESessionBusy &) {
      ++refused;
      return false;
    }
  };
  auto first = std::async(std::launch::async, request);
  auto second = std::async(std::launch::async, request);
  for (int tick = 0; tick < 30000 && refused == 0; ++tick)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(refused, 1);
  loggingOut->Session().SetLoggedIn(false);
  loggingOut.reset();
  EXPECT_NE(first.get(), second.get()) << "the waiting request found the session, logged out";
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(destroyed, 1);
}

// A request beyond what its session takes at once is refused, from another thread while the
// session's request runs, and changes nothing of the session: once refused it does not hold it.
TEST(SessionRequests, ARequestBeyondWhatTheSessionTakesIsRefusedAndChangesNothing) {
  TManualMonotonicClock clock;
  int destroyed = 0;
  TSessionManager manager(clock.Clock(), 2min, StartCounted(destroyed), 1);
  const std::string user = LogIn(manager);
  std::optional<TSessionLease> first;
  first.emplace(manager, user);
  auto refusals = std::async(std::launch::async, [&] {
    int refused = 0;
    for (const TFormValues *posted : {static_cast<const TFormValues *>(nullptr), &StaleForm})
      try {
        const TSessionLease taken(manager, user, posted);
      } catch (const ESessionBusy &) {
        ++refused;
      }
    return refused;
  });
  // A request that waited for the session would wait until the first one ends; a refusal takes
  // far less than 10 s on any machine.
  const bool refusedAtOnce = refusals.wait_for(10s) == std::future_status::ready;
  first.reset();
  EXPECT_TRUE(refusedAtOnce);
  EXPECT_EQ(refusals.get(), 2) << "a page and a post";
  EXPECT_FALSE(TSessionLease(manager, user).IsNew());
  clock.Advance(2min);
  manager.Sweep();
  EXPECT_EQ(destroyed, 1) << "no refused request holds the session from the sweep";
}

class SessionFlood : public ::testing::Test {
protected:
  TManualMonotonicClock clock;
  int destroyed = 0;
  TSessionManager manager{clock.Clock(), 2min, StartCounted(destroyed)};
  const std::string user = LogIn(manager);
};

// Page requests, and posts of forms that the server signed or that come from ended sessions, as a
// client that never logs in sends them: none leaves anything behind or ends the user's session.
TEST_F(SessionFlood, AHundredThousandRequestsOfBrowsersNobodyLogsInToKeepNothing) {
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 100000; ++i) {
    std::string id;
    TFormValues form;
    {
      const TSessionLease page(manager, "");
      id = page.Session().Id();
      form.Add(std::string(TokenField), page.Session().Token());
    }
    const TSessionLease post(manager, id, i % 2 ? &form : &StaleForm);
    EXPECT_EQ(post.FormAccepted(), i % 2 == 1);
  }
  EXPECT_EQ(manager.Count(), 1u) << "the user's";
  EXPECT_EQ(destroyed, 200000) << "each session ends with its request";
  EXPECT_FALSE(TSessionLease(manager, user).IsNew());
  EXPECT_LT(mallinfo2().uordblks, before + 1024 * 1024) << "the sessions' memory is given back";
}

// The start page that a browser without a session is shown, and the first post of its form.
class SessionStartPage : public ::testing::Test {
protected:
  struct TShown {
    std::string id, token;
  };
  static TShown Show(TSessionManager &manager, std::string_view cookie) {
    const TSessionLease lease(manager, cookie);
    EXPECT_TRUE(lease.IsNew());
    EXPECT_FALSE(lease.Session().Kept());
    return {lease.Session().Id(), lease.Session().Token()};
  }
  static TFormValues Form(const std::string &token) {
    return {{"page", "fPlain"}, {"token", token}, {"event", ""}};
  }

  TManualMonotonicClock clock;
  TSessionManager::TNewSession start = [](TSession &session) {
    session.Move(std::make_unique<TPlainPage>());
  };
  TSessionManager manager{clock.Clock(), 2min, start};
};

TEST_F(SessionStartPage, ItsPostsRunUntilTheTimeoutAndTheOneThatLogsInKeepsTheSession) {
  const TShown shown = Show(manager, "");
  EXPECT_EQ(manager.Count(), 0u) << "showing the page keeps nothing";
  EXPECT_EQ(shown.id.size(), 32u);
  EXPECT_EQ(Show(manager, shown.id).id, shown.id) << "the browser's other windows share its id";

  clock.Advance(2min - 1ms);
  const TFormValues form = Form(shown.token);
  for (const bool logIn : {false, true}) {
    std::string id;
    {
      const TSessionLease lease(manager, shown.id, &form);
      EXPECT_TRUE(lease.IsNew());
      EXPECT_TRUE(lease.FormAccepted());
      EXPECT_EQ(lease.Session().Post(form), TSession::TPostResult::Done);
      lease.Session().SetLoggedIn(logIn);
      id = lease.Session().Id();
    }
    EXPECT_EQ(id != shown.id, logIn);
    EXPECT_EQ(manager.Count(), logIn ? 1u : 0u);
    EXPECT_EQ(TSessionLease(manager, id).IsNew(), !logIn);
  }
}

TEST_F(SessionStartPage, AFormNotSignedForTheBrowserWithinTheTimeoutIsRefused) {
  const TShown shown = Show(manager, "");
  const TShown other = Show(manager, "");
  TSessionManager restarted(clock.Clock(), 2min, start);
  const TShown before = Show(restarted, "");
  std::string altered = shown.token;
  altered[altered.size() - 2] = altered[altered.size() - 2] == '0' ? '1' : '0';
  const struct {
    const char *what;
    std::string cookie, token;
    std::chrono::milliseconds after;
  } cases[] = {
      {"no token", shown.id, "", 0ms},
      {"the token of another browser", shown.id, other.token, 0ms},
      {"an altered token", shown.id, altered, 0ms},
      {"the token without its time", shown.id, shown.token.substr(shown.token.find('-')), 0ms},
      {"a token of another server's key", before.id, before.token, 0ms},
      {"a page sealed for the browser", shown.id, manager.Seal(shown.id, "page=fPlain"), 0ms},
      {"no cookie", "", shown.token, 0ms},
      {"a token two minutes old", shown.id, shown.token, 2min},
  };
  for (const auto &c : cases) {
    clock.Advance(c.after);
    const TFormValues form = Form(c.token);
    const TSessionLease lease(manager, c.cookie, &form);
    EXPECT_TRUE(lease.IsNew()) << c.what;
    EXPECT_FALSE(lease.FormAccepted()) << c.what;
    EXPECT_EQ(lease.Session().Post(form), TSession::TPostResult::Refused) << c.what;
  }
}

// What the server hands a browser sealed comes back only unchanged, for that browser, within the
// session timeout, and from the same server.
TEST_F(SessionStartPage, ASealOpensOnlyForItsBrowserUnchangedWithinTheTimeout) {
  const std::string id = Show(manager, "").id;
  const std::string other = Show(manager, "").id;
  const std::string text = "iwLog=Spatne%20zadany-login&iwLogin=a-b";
  const std::string sealed = manager.Seal(id, text);
  TSessionManager restarted(clock.Clock(), 2min, start);
  std::string altered = sealed;
  altered.back() = 'c';
  const struct {
    const char *what;
    const TSessionManager &by;
    std::string id, sealed;
    std::chrono::milliseconds after;
    bool opens;
  } cases[] = {
      {"as sealed", manager, id, sealed, 0ms, true},
      {"for another browser", manager, other, sealed, 0ms, false},
      {"with its text changed", manager, id, altered, 0ms, false},
      {"with its text cut", manager, id, sealed.substr(0, sealed.size() - 1), 0ms, false},
      {"by another server", restarted, id, sealed, 0ms, false},
      {"nothing", manager, id, "", 0ms, false},
      {"1 ms before 2:00", manager, id, sealed, 2min - 1ms, true},
      {"at 2:00", manager, id, sealed, 1ms, false},
  };
  for (const auto &c : cases) {
    clock.Advance(c.after);
    const auto opened = c.by.Open(c.id, c.sealed);
    EXPECT_EQ(opened.has_value(), c.opens) << c.what;
    EXPECT_EQ(opened.value_or(""), c.opens ? text : "") << c.what;
  }
}

// The time that a seal shows the browser tells nothing of the machine: it is not the count of the
// clock, and servers started apart count from unrelated origins. It runs round at 10^18 ms, and a
// seal keeps the edges of its timeout across that turn.
TEST_F(SessionStartPage, TheTimeOfASealTellsNothingOfTheMachine) {
  constexpr uint64_t turn = 1'000'000'000'000'000'000;
  const auto timeOf = [](const std::string &sealed) {
    return std::stoull(sealed.substr(0, sealed.find('-')));
  };
  // How far `a` is ahead of `b` on the circle of the seals' time.
  const auto ahead = [&](uint64_t a, uint64_t b) { return (a + turn - b % turn) % turn; };
  clock.Advance(1h);
  const TSessionManager later(clock.Clock(), 2min, start);
  const std::string id = Show(manager, "").id;
  const uint64_t now = clock.Clock()().count();
  const uint64_t first = timeOf(manager.Seal(id, "")), second = timeOf(later.Seal(id, ""));
  EXPECT_NE(ahead(first, now), 0u) << "the clock's count";
  EXPECT_NE(ahead(second, now), 0u) << "the clock's count";
  EXPECT_NE(ahead(first, second), 0u) << "one origin for every server";
  EXPECT_NE(ahead(first, second), uint64_t{3'600'000}) << "each server's start as its origin";

  clock.Advance(std::chrono::milliseconds(ahead(0, first)) - 1min);
  const std::string sealed = manager.Seal(id, "x");
  EXPECT_EQ(ahead(0, timeOf(sealed)), uint64_t{60'000}) << "made a minute before the turn";
  const struct {
    const char *what;
    std::chrono::milliseconds after;
    bool opens;
  } cases[] = {
      {"as made", 0ms, true},
      {"1 ms before it was made", -1ms, false},
      {"1 ms before 2:00, past the turn", 2min, true},
      {"at 2:00", 1ms, false},
  };
  for (const auto &c : cases) {
    clock.Advance(c.after);
    EXPECT_EQ(manager.Open(id, sealed).has_value(), c.opens) << c.what;
  }
}

TEST(SessionStart, ASessionThatCannotStartIsNotKept) {
  TManualMonotonicClock clock;
  TSessionManager manager(clock.Clock(), 2min, [](TSession &session) {
    session.SetData(std::make_unique<rtl::TObject>());
    throw rtl::Exception("no data module");
  });
  TSessionManager withoutPage(clock.Clock(), 2min, [](TSession &) {});
  for (TSessionManager *failing : {&manager, &withoutPage}) {
    EXPECT_THROW(TSessionLease(*failing, ""), rtl::Exception) << "a page request";
    EXPECT_THROW(TSessionLease(*failing, StaleCookie, &StaleForm), rtl::Exception) << "a post";
    EXPECT_EQ(failing->Count(), 0u);
  }
}

// A page whose handlers record what they saw.
class TFormPage : public TIWAppForm {
public:
  explicit TFormPage(int &released) : TIWAppForm("fForm"), released_(released) {
    OnEvent("btSave", [this] { saved = edName.Text; });
    OnEvent("btNext", [this] {
      TSession::Current().Move(std::make_unique<TPlainPage>());
      saved = "still here after Move";
    });
    OnEvent("btFail", [] {
      TSession::Current().Move(std::make_unique<TPlainPage>());
      TSession::Current().SendDownload({"bytes", "text/plain", "a.txt"});
      throw rtl::Exception("failed");
    });
  }
  ~TFormPage() override { ++released_; }

  TIWEdit edName{*this, "edName"};
  TIWButton btSave{*this, "btSave", "Save"};
  TIWButton btNext{*this, "btNext", "Next"};
  TIWButton btFail{*this, "btFail", "Fail"};
  std::string saved;

private:
  int &released_;
};

class SessionPost : public ::testing::Test {
protected:
  SessionPost() : lease(manager, StaleCookie, &StaleForm) {}

  TFormPage &Page() { return dynamic_cast<TFormPage &>(*lease.Session().ActivePage()); }
  TFormValues Values(const std::string &event, const std::string &token,
                     const std::string &page = "fForm") {
    return {{"page", page}, {"token", token}, {"event", event}, {"edName", "Nová"}};
  }

  TManualMonotonicClock clock;
  int released = 0;
  TSessionManager manager{clock.Clock(), 2min, [this](TSession &session) {
                            session.Move(std::make_unique<TFormPage>(released));
                          }};
  TSessionLease lease;
};

TEST_F(SessionPost, WritesTheValuesBeforeTheHandlerRuns) {
  TSession &session = lease.Session();
  EXPECT_EQ(session.Post(Values("btSave", session.Token())), TSession::TPostResult::Done);
  EXPECT_EQ(Page().saved, "Nová");
  EXPECT_EQ(Page().edName.Text, "Nová");
}

TEST_F(SessionPost, RefusesAPostWithoutTheTokenOrForAnotherPage) {
  TSession &session = lease.Session();
  const std::string token = session.Token();
  const struct {
    const char *what;
    TFormValues values;
  } refused[] = {
      {"no token", {{"page", "fForm"}, {"event", "btSave"}, {"edName", "x"}}},
      {"empty token", Values("btSave", "")},
      {"another token", Values("btSave", std::string(token.size(), '0'))},
      {"a token cut short", Values("btSave", token.substr(0, 31))},
      {"another page", Values("btSave", token, "fPlain")},
  };
  for (const auto &post : refused) {
    EXPECT_EQ(session.Post(post.values), TSession::TPostResult::Refused) << post.what;
    EXPECT_EQ(Page().saved, "") << post.what;
    EXPECT_EQ(Page().edName.Text, "") << post.what;
  }
}

TEST_F(SessionPost, MovesAfterTheHandlerHasReturned) {
  TSession &session = lease.Session();
  TIWAppForm *old = session.ActivePage();
  session.Post(Values("btNext", session.Token()));
  EXPECT_EQ(released, 1);
  EXPECT_NE(session.ActivePage(), old);
  EXPECT_EQ(session.ActivePage()->Name(), "fPlain");
}

TEST_F(SessionPost, AFailingHandlerLeavesTheSessionOnItsPage) {
  TSession &session = lease.Session();
  TIWAppForm *page = session.ActivePage();
  EXPECT_THROW(session.Post(Values("btFail", session.Token())), rtl::Exception);
  EXPECT_EQ(session.ActivePage(), page);
  EXPECT_EQ(released, 0);
  EXPECT_FALSE(session.TakeDownload().has_value()) << "the failed handler's download is dropped";
  EXPECT_EQ(session.Post(Values("btSave", session.Token())), TSession::TPostResult::Done);
  EXPECT_EQ(session.ActivePage(), page) << "a later post does not carry out the dropped Move";
}

TEST_F(SessionPost, ShowsAnAlertOnceWithTheNextPage) {
  TSession &session = lease.Session();
  session.Alert("Hesla se neshodují <!>");
  EXPECT_NE(session.Render().find("data-text=\"Hesla se neshodují &lt;!&gt;\""), std::string::npos);
  EXPECT_EQ(session.Render().find("iw-alert"), std::string::npos);
}

} // namespace
} // namespace iw
