// Sessions: their life on an injected clock, the hold a request takes on one, and how a post is
// accepted, refused or undone on a page.
#include "platform/web/session.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>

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

class SessionLifetime : public ::testing::Test {
protected:
  // Opens the session the browser's cookie names, as one request would, and answers its id.
  std::string Request(std::string_view cookie) {
    const TSessionLease lease(manager, cookie);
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
  EXPECT_NE(Request(id), id) << "the old cookie gets a new session";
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
    const TSessionLease lease(manager, "");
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
  const TSessionLease first(manager, "");
  const TSessionLease second(manager, "not-a-session");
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
    const TSessionLease lease(manager, cookie);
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
  Request(a); // a is now the latest, b the longest idle
  clock.Advance(1s);
  const std::string d = Request("");
  EXPECT_EQ(manager.Count(), 4u) << "three guests and the user";
  EXPECT_EQ(destroyed, 1);
  {
    // A guest whose request runs is passed over: c goes, not the held one.
    const TSessionLease held(manager, c);
    clock.Advance(1s);
    ASSERT_FALSE(held.IsNew());
    Request("");
    EXPECT_EQ(destroyed, 2);
  }
  EXPECT_TRUE(Alive(user));
  EXPECT_TRUE(Alive(c));
  EXPECT_FALSE(Alive(b)) << "b gave way to d";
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
    Request("");
  }
  EXPECT_EQ(manager.Count(), 3u);
  EXPECT_FALSE(Alive(user));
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
  EXPECT_EQ(manager.Count(), 2u) << "the user's session and the one the old id made";
}

TEST(SessionFlood, AHundredThousandCookielessRequestsKeepTheCapAndLeaveNothingBehind) {
  TManualClock clock;
  int destroyed = 0;
  TSessionManager manager(clock.Clock(), 2min, [&destroyed](TSession &session) {
    session.SetData(std::make_unique<TUserData>(destroyed));
    session.Move(std::make_unique<TPlainPage>());
  });
  const std::string user = [&] {
    const TSessionLease lease(manager, "");
    lease.Session().SetLoggedIn(true);
    return lease.Session().Id();
  }();
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 100000; ++i)
    TSessionLease(manager, "");
  EXPECT_EQ(manager.Count(), 10001u) << "ten thousand guests and the user";
  EXPECT_EQ(destroyed, 90000);
  EXPECT_FALSE(TSessionLease(manager, user).IsNew());

  clock.Advance(2min);
  manager.Sweep();
  EXPECT_EQ(manager.Count(), 0u);
  // Ten thousand live sessions take megabytes; what stays is the id table's buckets.
  EXPECT_LT(mallinfo2().uordblks, before + 1024 * 1024) << "the sessions' memory is given back";
}

TEST(SessionStart, ASessionThatCannotStartIsNotKept) {
  TManualClock clock;
  TSessionManager manager(clock.Clock(), 2min, [](TSession &session) {
    session.SetData(std::make_unique<rtl::TObject>());
    throw rtl::Exception("no data module");
  });
  EXPECT_THROW(TSessionLease(manager, ""), rtl::Exception);
  EXPECT_EQ(manager.Count(), 0u);

  TSessionManager withoutPage(clock.Clock(), 2min, [](TSession &) {});
  EXPECT_THROW(TSessionLease(withoutPage, ""), rtl::Exception);
  EXPECT_EQ(withoutPage.Count(), 0u);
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
  SessionPost() : lease(manager, "") {}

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
