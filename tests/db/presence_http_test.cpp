// The presence and absence pages over HTTP, in process, against the model firm with punches made
// relative to the real clock: whom each list names for the administrator and for the foreman, in
// what order, with which terminal, probe and time, and names shown as they are written.
#include "web/ServerController.h"

#include <gtest/gtest.h>

#include "support/htmlpage.h"
#include "support/httpform.h"
#include <httplib.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/format.h"
#include "support/webserver.h"

namespace web {
namespace {

using testsupport::GridRows;
using testsupport::Rows;
using testsupport::TBrowser;

// A date-time as the Czech regional settings write it, to the second. Midnight is the date alone,
// as a date-time is written without a time of day of zero (a punch made exactly so many hours
// before the test that it falls on midnight).
std::string Czech(double dt) {
  const long long seconds = std::llround(dt * 86400);
  const double day = static_cast<double>(seconds / 86400);
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(day, y, m, d);
  const std::string date = rtl::Format("%d.%d.%d", {d, m, y});
  const long long s = seconds % 86400;
  if (s == 0)
    return date;
  return date +
         rtl::Format(" %d:%.2d:%.2d", {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                                       static_cast<int>(s % 60)});
}

class PresenceHttp : public ::testing::Test {
protected:
  PresenceHttp() : web_({"model_rows.sql"}) {
    testsupport::SchemaDatabase &database = web_.Database();
    // Whole seconds, so that the time shown is exact.
    now = std::floor(rtl::Now() * 86400) / 86400;
    hourAgo = now - 1.0 / 24;
    database.Exec("update SHAD set LGPASS='heslo' where LGNUM=1");
    database.Exec("insert into TLD (TID, \"Tlds\", ACTIVESUP) values (1, 'Vrátnice', 1)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 1, 'Příchod', 1)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 2, 'Odchod', 2)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 3, 'Průchod', 0)");
    database.Exec(
        R"(insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) values (113, 10, '<b>x</b> & "y"', 'Zk', '', '1013', 1))");
    const struct {
      int pkey, gid;
      double dt;
      int so;
    } punches[] = {
        {1, 101, now - 3.0 / 24, 1}, // Novák Jan arrived and then passed a probe without influence
        {2, 101, now - 2.0 / 24, 3},
        {3, 104, now - 4.0 / 24, 1}, // Cibulka of the workshop arrived
        {4, 102, now - 5.0 / 24, 1}, // Novák Petr arrived and left an hour ago
        {5, 102, hourAgo, 2},
        {6, 113, now - 20, 1}, // an arrival 20 days ago is too old to count
    };
    for (const auto &p : punches)
      database.Exec("insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) values (?, ?, ?, 1, ?, "
                    "0, 0)",
                    {int64_t{p.pkey}, p.dt, int64_t{p.gid}, int64_t{p.so}});
    port_ = web_.Start();
  }

  // Logs in; the welcome page follows.
  void LogIn(TBrowser &browser, const char *user, const char *password) {
    browser.Show();
    browser.PostEvent("iwButLog", {{"iwLogin", user}, {"iwPassword", password}});
    browser.Show();
    EXPECT_EQ(browser.page, "fWelcome") << user;
  }
  // Logs in and opens a page from the side menu; returns its markup.
  std::string Open(TBrowser &browser, const char *user, const char *password, const char *link) {
    LogIn(browser, user, password);
    browser.PostEvent(link);
    return browser.Show();
  }

  testsupport::WebServer web_;
  int port_ = 0;
  double now = 0;
  double hourAgo = 0;
};

// Both lists by surname in Czech order (Ch after H); persons without a punch in the last 18 days
// have empty terminal, probe and time.
TEST_F(PresenceHttp, EachUserSeesHisOwnPersonsPresentAndAbsent) {
  // Each person decided by a punch shows that punch: his latest on a probe with an influence.
  const std::string left = "Novák|Petr|Vrátnice|Odchod|" + Czech(hourAgo);
  const std::string jan = "Novák|Jan|Vrátnice|Příchod|" + Czech(now - 3.0 / 24);
  const std::string adam = "Cibulka|Adam|Vrátnice|Příchod|" + Czech(now - 4.0 / 24);
  const struct {
    const char *user, *password;
    Rows present, absent;
  } cases[] = {
      {"admin",
       "heslo",
       {adam, jan},
       {"&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;|Zk|||", "Čermák|Tomáš|||", "Dvořák|Lukáš|||",
        "Hrubý|Karel|||", "Chalupa|Řehoř|||", left, "Svoboda|Eva|||", "Šťastný|Ivo|||",
        "Žák|Ondřej|||"}},
      // The foreman sees the office and Šťastný only: the workshop's Cibulka is in neither list.
      {"vedouci",
       "tajne",
       {jan},
       {"&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;|Zk|||", "Čermák|Tomáš|||", left,
        "Šťastný|Ivo|||"}},
  };
  for (const auto &c : cases) {
    web_.Server().Sessions().Clear();
    TBrowser browser(port_);
    const std::string present = Open(browser, c.user, c.password, "TestPrit");
    EXPECT_EQ(browser.page, "iwTestPritomnosti");
    EXPECT_TRUE(testsupport::Contains(present, "Test přítomnosti"));
    EXPECT_EQ(GridRows(present, "iwHere"), c.present) << c.user;
    // Enter on the page greets, and the list stays as it was.
    browser.PostEvent("");
    const std::string greeted = browser.Show();
    EXPECT_TRUE(testsupport::Contains(greeted, R"(data-text="hello")")) << c.user;
    EXPECT_EQ(GridRows(greeted, "iwHere"), c.present) << c.user;
    browser.PostEvent("testNep");
    const std::string absent = browser.Show();
    EXPECT_EQ(browser.page, "fiwNepritomni");
    EXPECT_TRUE(testsupport::Contains(absent, "Nepřítomné osoby"));
    EXPECT_EQ(GridRows(absent, "iwHere"), c.absent) << c.user;
  }
}

// A probe whose influence is neither arrival nor departure stops the test: the error page says
// why, and the session goes on.
TEST_F(PresenceHttp, AnUnknownInfluenceGivesTheErrorPage) {
  web_.Database().Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 4, 'Jiná', 3)");
  web_.Database().Exec("insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) values (7, ?, 101, "
                       "1, 4, 0, 0)",
                       {now - 0.5 / 24});
  web_.Database().Transaction().Commit();
  TBrowser browser(port_);
  LogIn(browser, "admin", "heslo");
  for (const char *link : {"TestPrit", "testNep"}) {
    const auto result = browser.PostEvent(link);
    ASSERT_TRUE(result) << link;
    EXPECT_EQ(result->status, 500) << link;
    EXPECT_TRUE(testsupport::Contains(result->body, "Chyba ToVliv vratil true, ale vliv=3"))
        << link;
    browser.Show();
    EXPECT_EQ(browser.page, "fWelcome") << link;
  }
}

} // namespace
} // namespace web
