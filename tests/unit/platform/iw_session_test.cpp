// Sessions: their life on an injected clock, the hold a request takes on one, the start page that
// the server keeps nothing for, and how a post is accepted, refused or undone on a page.
#include "platform/web/session.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <future>
#include <memory>
#include <optional>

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

// A form without a token, posted by a browser whose cookie names a session that has ended: the
// server keeps the session it makes for it.
const TFormValues StaleForm;
constexpr std::string_view StaleCookie = "a cookie of an ended session";

// The session that a request with `cookie` holds; one of a form posted with a stale cookie when
// `cookie` is empty.
TSessionLease Lease(TSessionManager &manager, std::string_view cookie) {
  if (cookie.empty())
    return TSessionLease(manager, StaleCookie, &StaleForm);
  return TSessionLease(manager, cookie);
}

class SessionLifetime : public ::testing::Test {
protected:
  // Opens the session the browser's cookie names, as one request would, and answers its id.
  std::string Request(std::string_view cookie) {
    const TSessionLease lease = Lease(manager, cookie);
    return lease.Session().Id();
  }

  TManualClock clock;
  int destroyed = 0;
  TSessionManager manager{clock.Clock(), 2min, [this](TSession &session) {
                            session.SetData(std::make_unique<TUserData>(destroyed));
                            session.Move(std::make_unique<TPlainPage>());
                          }};
};

TEST_F(SessionLifetime, EndsTwoMinutesAfterItsLastRequestWithItsData) {
  const std::string id = Request("");
  clock.Advance(1min + 59s);
  EXPECT_EQ(Request(id), id) << "a request at 1:59 finds the session alive";
  clock.Advance(1min + 59s);
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 1u) << "and keeps it alive for 2 minutes more";
  EXPECT_EQ(destroyed, 0);

  clock.Advance(1s);
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(destroyed, 1);
  const TSessionLease again(manager, id);
  EXPECT_TRUE(again.IsNew()) << "the old cookie finds no session";
}

TEST_F(SessionLifetime, ARequestSweepsExpiredSessionsOfOtherBrowsers) {
  Request("");
  clock.Advance(2min);
  Request("");
  EXPECT_EQ(manager.Count(), 1u);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(SessionLifetime, ARunningRequestKeepsItsSessionFromTheSweep) {
  std::string id;
  {
    const TSessionLease lease = Lease(manager, "");
    id = lease.Session().Id();
    clock.Advance(5min);
    manager.Sweep();
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_EQ(&TSession::Current(), &lease.Session());
  }
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 1u) << "the end of a request counts as its last moment";
  EXPECT_THROW(TSession::Current(), rtl::Exception) << "no request runs on this thread now";
}

TEST_F(SessionLifetime, EachNewSessionGetsFreshRandomNames) {
  const TSessionLease first = Lease(manager, "");
  const TSessionLease second = Lease(manager, "");
  EXPECT_TRUE(first.IsNew());
  EXPECT_TRUE(second.IsNew());
  for (const TSession *session : {&first.Session(), &second.Session()}) {
    for (const std::string &secret : {session->Id(), session->Token()}) {
      EXPECT_EQ(secret.size(), 32u) << "128 bits in hex";
      EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
    }
    EXPECT_NE(session->Id(), session->Token());
  }
  EXPECT_NE(first.Session().Id(), second.Session().Id());
  EXPECT_NE(first.Session().Token(), second.Session().Token());
}

TEST_F(SessionLifetime, ClearEndsEverySession) {
  Request("");
  Request("");
  manager.Clear();
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(destroyed, 2);
}

// Sessions under a cap of three that nobody has logged in to.
class SessionCap : public ::testing::Test {
protected:
  std::string Request(std::string_view cookie, bool logIn = false) {
    const TSessionLease lease = Lease(manager, cookie);
    if (logIn)
      lease.Session().SetLoggedIn(true);
    return lease.Session().Id();
  }
  bool Alive(const std::string &id) {
    clock.Advance(1ms);
    const TSessionLease lease(manager, id);
    return !lease.IsNew();
  }

  TManualClock clock;
  int destroyed = 0;
  TSessionManager manager{clock.Clock(), 2min,
                          [this](TSession &session) {
                            session.SetData(std::make_unique<TUserData>(destroyed));
                            session.Move(std::make_unique<TPlainPage>());
                          },
                          3};
};

TEST_F(SessionCap, TheLongestIdleGuestGivesWayAndALoggedInSessionNever) {
  const std::string user = Request("", true);
  clock.Advance(1s);
  const std::string a = Request("");
  clock.Advance(1s);
  const std::string b = Request("");
  clock.Advance(1s);
  const std::string c = Request("");
  clock.Advance(1s);
  for (const std::string &id : {b, a, c}) // each browser comes back; b is now the longest idle
    Request(id);
  clock.Advance(1s);
  const std::string d = Request("");
  EXPECT_EQ(manager.Count(), 4u) << "three guests and the user";
  EXPECT_EQ(destroyed, 1);
  {
    // A guest whose request runs is passed over: a is the longest idle once c and d have had
    // requests meanwhile, and stays.
    const TSessionLease held(manager, a);
    ASSERT_FALSE(held.IsNew());
    clock.Advance(1s);
    Request(c);
    Request(d);
    Request("");
    EXPECT_EQ(destroyed, 2);
  }
  EXPECT_TRUE(Alive(user));
  EXPECT_TRUE(Alive(a));
  EXPECT_TRUE(Alive(d));
  EXPECT_FALSE(Alive(b)) << "b gave way to d";
  EXPECT_FALSE(Alive(c)) << "c gave way while a was held";
}

// A session whose browser never came back with its cookie gives way before any that did, however
// long that one has been idle.
TEST_F(SessionCap, AGuestWhoseBrowserNeverCameBackGivesWayFirst) {
  const std::string returned = Request("");
  Request(returned);
  clock.Advance(1s);
  const std::string strangers[] = {Request(""), Request("")};
  clock.Advance(1s);
  for (int i = 0; i < 10; ++i)
    Request("");
  EXPECT_EQ(destroyed, 10);
  EXPECT_TRUE(Alive(returned));
  EXPECT_FALSE(Alive(strangers[0]));
  EXPECT_FALSE(Alive(strangers[1]));
}

TEST_F(SessionCap, ASessionLoggedOutIsAGuestAgain) {
  const std::string user = Request("", true);
  {
    const TSessionLease lease(manager, user);
    EXPECT_TRUE(lease.Session().LoggedIn());
    lease.Session().SetLoggedIn(false);
  }
  for (int i = 0; i < 3; ++i) {
    clock.Advance(1s);
    Request(Request("")); // a guest whose browser came back
  }
  EXPECT_EQ(manager.Count(), 3u);
  EXPECT_FALSE(Alive(user)) << "the longest idle guest";
}

TEST_F(SessionCap, LoggingInGivesTheSessionANewIdAndLoggingOutKeepsIt) {
  const std::string before = Request("");
  std::string after;
  {
    const TSessionLease lease(manager, before);
    lease.Session().SetLoggedIn(true);
    after = lease.Session().Id();
    EXPECT_EQ(after.size(), 32u);
  }
  EXPECT_NE(after, before);
  EXPECT_TRUE(Alive(after));
  EXPECT_FALSE(Alive(before)) << "the id known before the login names no session";
  {
    const TSessionLease lease(manager, after);
    lease.Session().SetLoggedIn(false);
    EXPECT_EQ(lease.Session().Id(), after);
  }
  EXPECT_EQ(manager.Count(), 1u) << "a request with the old id makes no session";
}

// A request beyond what its session takes at once is refused, from another thread while the
// session's request runs, and changes nothing of the session: it neither counts as the browser's
// coming back nor holds the session once refused.
TEST(SessionRequests, ARequestBeyondWhatTheSessionTakesIsRefusedAndChangesNothing) {
  TManualClock clock;
  int destroyed = 0;
  TSessionManager manager(
      clock.Clock(), 2min,
      [&destroyed](TSession &session) {
        session.SetData(std::make_unique<TUserData>(destroyed));
        session.Move(std::make_unique<TPlainPage>());
      },
      2, 1);
  const std::string guest = Lease(manager, "").Session().Id();
  Lease(manager, guest); // its browser came back
  clock.Advance(1s);
  std::optional<TSessionLease> first;
  first.emplace(manager, StaleCookie, &StaleForm);
  const std::string stranger = first->Session().Id();
  auto refusals = std::async(std::launch::async, [&] {
    int refused = 0;
    for (const TFormValues *posted : {static_cast<const TFormValues *>(nullptr), &StaleForm})
      try {
        const TSessionLease taken(manager, stranger, posted);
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
  // A third session: the cap of two makes room. The stranger, whose browser never came back, gives
  // way before the longer idle guest, and its refused requests do not hold it.
  clock.Advance(1s);
  Lease(manager, "");
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(TSessionLease(manager, stranger).IsNew()) << "the stranger gave way";
  EXPECT_FALSE(TSessionLease(manager, guest).IsNew());
}

class SessionFlood : public ::testing::Test {
protected:
  SessionFlood() {
    // A user logged in, and a guest whose browser came back (after a failed login, say).
    {
      const TSessionLease lease = Lease(manager, "");
      lease.Session().SetLoggedIn(true);
      user = lease.Session().Id();
    }
    const std::string made = Lease(manager, "").Session().Id();
    guest = TSessionLease(manager, made).Session().Id();
  }

  TManualClock clock;
  int destroyed = 0;
  TSessionManager manager{clock.Clock(), 2min, [this](TSession &session) {
                            session.SetData(std::make_unique<TUserData>(destroyed));
                            session.Move(std::make_unique<TPlainPage>());
                          }};
  std::string user;
  std::string guest;
};

TEST_F(SessionFlood, AHundredThousandCookielessPageRequestsKeepNothing) {
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 100000; ++i) {
    const TSessionLease lease(manager, "");
    EXPECT_FALSE(lease.Session().Kept());
  }
  EXPECT_EQ(manager.Count(), 2u) << "the user and the guest";
  EXPECT_EQ(destroyed, 100000) << "each page request's session ends with it";
  EXPECT_FALSE(TSessionLease(manager, user).IsNew());
  EXPECT_FALSE(TSessionLease(manager, guest).IsNew());
  EXPECT_LT(mallinfo2().uordblks, before + 1024 * 1024) << "the sessions' memory is given back";
}

TEST_F(SessionFlood, AHundredThousandPostsWithStaleCookiesKeepTheCapAndLeaveNothingBehind) {
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 100000; ++i)
    TSessionLease(manager, StaleCookie, &StaleForm);
  EXPECT_EQ(manager.Count(), 10001u) << "ten thousand guests and the user";
  EXPECT_EQ(destroyed, 90001) << "all but the 9,999 that the guest left room for";
  EXPECT_FALSE(TSessionLease(manager, user).IsNew());
  EXPECT_FALSE(TSessionLease(manager, guest).IsNew()) << "the guest who came back stays";

  clock.Advance(2min);
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 0u);
  // Ten thousand live sessions take megabytes; what stays is the id table's buckets.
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

  TManualClock clock;
  TSessionManager::TNewSession start = [](TSession &session) {
    session.Move(std::make_unique<TPlainPage>());
  };
  TSessionManager manager{clock.Clock(), 2min, start};
};

TEST_F(SessionStartPage, ItsFirstPostMakesTheSessionUnderANewId) {
  const TShown shown = Show(manager, "");
  EXPECT_EQ(manager.Count(), 0u) << "showing the page keeps nothing";
  EXPECT_EQ(shown.id.size(), 32u);
  EXPECT_EQ(Show(manager, shown.id).id, shown.id) << "the browser's other windows share its id";

  clock.Advance(1min + 59s);
  const TFormValues form = Form(shown.token);
  std::string id;
  {
    const TSessionLease lease(manager, shown.id, &form);
    EXPECT_TRUE(lease.IsNew());
    EXPECT_TRUE(lease.FormAccepted());
    EXPECT_TRUE(lease.Session().Kept());
    EXPECT_EQ(lease.Session().Post(form), TSession::TPostResult::Done);
    id = lease.Session().Id();
  }
  EXPECT_NE(id, shown.id);
  EXPECT_EQ(manager.Count(), 1u);
  EXPECT_FALSE(TSessionLease(manager, id).IsNew());
}

TEST_F(SessionStartPage, AFormNotSignedForTheBrowserWithinTheTimeoutIsRefused) {
  const TShown shown = Show(manager, "");
  const TShown other = Show(manager, "");
  TSessionManager restarted(clock.Clock(), 2min, start);
  const TShown before = Show(restarted, "");
  std::string altered = shown.token;
  altered.back() = altered.back() == '0' ? '1' : '0';
  const struct {
    const char *what;
    std::string cookie, token;
    std::chrono::milliseconds after;
    bool kept;
  } cases[] = {
      {"no token", shown.id, "", 0ms, true},
      {"the token of another browser", shown.id, other.token, 0ms, true},
      {"an altered token", shown.id, altered, 0ms, true},
      {"the token without its time", shown.id, shown.token.substr(shown.token.find('-')), 0ms,
       true},
      {"a token of another server's key", before.id, before.token, 0ms, true},
      {"no cookie", "", shown.token, 0ms, false},
      {"a token two minutes old", shown.id, shown.token, 2min, true},
  };
  for (const auto &c : cases) {
    clock.Advance(c.after);
    const TFormValues form = Form(c.token);
    const TSessionLease lease(manager, c.cookie, &form);
    EXPECT_TRUE(lease.IsNew()) << c.what;
    EXPECT_FALSE(lease.FormAccepted()) << c.what;
    EXPECT_EQ(lease.Session().Kept(), c.kept) << c.what;
    EXPECT_EQ(lease.Session().Post(form), TSession::TPostResult::Refused) << c.what;
  }
}

TEST(SessionStart, ASessionThatCannotStartIsNotKept) {
  TManualClock clock;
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

  TManualClock clock;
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
