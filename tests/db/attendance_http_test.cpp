// The attendance page over HTTP, in process, against the model firm with Novák Jan's March 2024
// (the month evaluator's test rows): the selectors offer what the foreman may see, an evaluation
// fills the grid, forged selector positions change nothing, and errors show in place of the grid.
#include "web/ServerController.h"

#include <gtest/gtest.h>

#include "support/htmlpage.h"
#include "support/httpform.h"
#include <httplib.h>

#include <string>

#include "platform/rtl/clock.h"
#include "support/webserver.h"

namespace web {
namespace {

using testsupport::GridRows;
using testsupport::Options;
using testsupport::OptionValue;
using testsupport::Rows;
using testsupport::TBrowser;

class AttendanceHttp : public ::testing::Test {
protected:
  AttendanceHttp() : web_({"model_rows.sql", "workaday_rows.sql"}) { port_ = web_.Start(); }

  // Logs the user in (the foreman unless told) and opens the attendance page.
  std::string Open(TBrowser &browser, const char *user = "vedouci",
                   const char *password = "tajne") {
    browser.Show();
    browser.PostEvent("iwButLog", {{"iwLogin", user}, {"iwPassword", password}});
    browser.Show();
    browser.PostEvent("Dochazka");
    return browser.Show();
  }

  testsupport::WebServer web_;
  int port_ = 0;
};

// Novák Jan's March 2024 with "Jen výsledky": the day totals, the leave and the empty days, each
// with the running totals against 8 hours a working day (1, 4, 5 and 6 March are the first four).
Rows March() {
  const char *names[] = {"pa", "so", "ne", "po", "ut", "st", "ct"};
  Rows rows;
  for (int d = 1; d <= 31; ++d)
    rows.push_back(std::to_string(d) + "|" + names[(d - 1) % 7] + "||||||||||||||");
  rows[0] = "1|pa|00:00|06:00|06:00|00:30|05:30||||05:30|08:00|-02:30|||";
  rows[4] = "5|ut|08:00|16:30|08:30|00:30|08:00||||13:30|24:00|-10:30|||";
  rows[5] = "6|st|||08:00||||Dovolena||21:30|32:00|-10:30|08:00||";
  rows[30] = "31|ne|20:00|23:59|03:59||03:59|03:59|||25:29|168:00|-142:31|||";
  return rows;
}

// The position of 2024 in the year selector, which lists four years back from this one.
std::string Year2024() {
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(rtl::Now(), y, m, d);
  return std::to_string(2024 - (y - 4));
}

TEST_F(AttendanceHttp, APersonsMonthFillsTheGrid) {
  TBrowser browser(port_);
  const std::string page = Open(browser);
  EXPECT_EQ(Options(page, "iwGroups"), (Rows{"Kancelář", "Směny", "*VŠECHNY"}));
  EXPECT_EQ(Options(page, "iwPerson"),
            (Rows{"*Čermák Tomáš  ", "Novák Jan  ", "Novák Petr Ing. ", "Šťastný Ivo  "}));
  const std::string novak = OptionValue(page, "iwPerson", "Novák Jan  ");
  ASSERT_EQ(novak, "1");
  browser.PostEvent("iwPerson", {{"iwRok", Year2024()}, {"iwMesic", "2"}, {"iwPerson", novak}});
  std::string html = browser.Show();
  EXPECT_EQ(GridRows(html, "iwGR"), March());
  EXPECT_TRUE(testsupport::Contains(html, R"(style="color:navy;">Novák Jan  </span>)"));
  EXPECT_TRUE(testsupport::Contains(html, " ms</span>"));

  // Positions that the selector does not offer change nothing: the same person again.
  for (const char *forged : {"99", "x", "1 ", "-2"}) {
    browser.PostEvent("iwPerson", {{"iwPerson", forged}});
    html = browser.Show();
    EXPECT_EQ(GridRows(html, "iwGR"), March()) << forged;
    EXPECT_TRUE(testsupport::Contains(html, R"(style="color:navy;">Novák Jan  </span>)")) << forged;
  }

  // A check box acts at the next evaluation: every row then, the punches among them.
  browser.PostEvent("iwPerson", {{"JenVysledky", "0"}});
  html = browser.Show();
  EXPECT_EQ(GridRows(html, "iwGR").size(), 37u);
}

TEST_F(AttendanceHttp, AnotherYearLeavesNoPersonAndStartSaysSo) {
  TBrowser browser(port_);
  Open(browser);
  browser.PostEvent("iwRok", {{"iwRok", Year2024()}});
  std::string html = browser.Show();
  const Rows persons = Options(html, "iwPerson");
  EXPECT_EQ(persons.size(), 5u); // the four persons after "-- No Selection --"
  EXPECT_EQ(persons.front(), "*-- No Selection --");
  browser.PostEvent("bSTart");
  html = browser.Show();
  EXPECT_EQ(GridRows(html, "iwGR"), Rows{"<no grid>"});
  EXPECT_TRUE(testsupport::Contains(html, "List index out of bounds (-1)</textarea>")) << html;
}

// The administrator is offered every group but the deleted persons'.
TEST_F(AttendanceHttp, TheDeletedAreNeverOffered) {
  TBrowser browser(port_);
  // The administrator's password equals his name: it is changed first.
  browser.Show();
  browser.PostEvent("iwButLog", {{"iwLogin", "admin"}, {"iwPassword", "admin"}});
  browser.Show();
  ASSERT_EQ(browser.page, "fiwZmenaHesla");
  browser.PostEvent("iwLogin", {{"edPassword", "heslo"}, {"edPassword2", "heslo"}});
  const std::string page = Open(browser, "admin", "heslo");
  EXPECT_EQ(Options(page, "iwGroups"),
            (Rows{"Dílna", "Kancelář", "Nezařazení", "Směny", "*VŠECHNY"}));
  const Rows persons = Options(page, "iwPerson");
  EXPECT_EQ(persons.size(), 10u); // twelve persons, two of them deleted
  for (const std::string &person : persons)
    EXPECT_TRUE(person.find("Beneš") == std::string::npos &&
                person.find("Adámek") == std::string::npos)
        << person;
}

// The presence test selects the group again, and with it the group's first person, whom the
// attendance page then offers as chosen.
TEST_F(AttendanceHttp, ThePresenceTestSelectsTheGroupsFirstPerson) {
  TBrowser browser(port_);
  Open(browser);
  browser.PostEvent("iwPerson", {{"iwRok", Year2024()}, {"iwMesic", "2"}, {"iwPerson", "1"}});
  EXPECT_EQ(Options(browser.Show(), "iwPerson")[1], "*Novák Jan  ");
  browser.PostEvent("TestPrit");
  browser.Show();
  browser.PostEvent("Dochazka");
  EXPECT_EQ(Options(browser.Show(), "iwPerson")[0], "*Čermák Tomáš  ");
}

} // namespace
} // namespace web
