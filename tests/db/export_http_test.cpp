// The attendance page's "Excel" download over HTTP, in process, against the model firm with Novák
// Jan's March 2024: the attachment's header and workbook, read back with openpyxl, the downloads
// that are refused because the data module holds no evaluation of the chosen person, and one
// whose temporary folder cannot be used.
#include "web/ServerController.h"

#include <gtest/gtest.h>

#include "support/htmlpage.h"
#include "support/httpform.h"
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/rtl/clock.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/formatdatetime.h"
#include "support/tempfile.h"
#include "support/webserver.h"

namespace web {
namespace {

using testsupport::Contains;
using testsupport::GridRows;
using testsupport::Options;
using testsupport::Rows;
using testsupport::TBrowser;

constexpr const char *Refused = "Nejprve vyhodnoťte zvolenou osobu (Start)";

// The cell values that openpyxl reads from the workbook, by address, as Python writes them.
std::map<std::string, std::string> ReadBack(const std::string &bytes) {
  testsupport::TempFile file(bytes, "sheet.xlsx");
  const std::string command = std::string("/usr/bin/python3 ") + RAVK_XLSX_READBACK + " '" +
                              file.path().string() + "' 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << out;
  std::map<std::string, std::string> cells;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t value = line.find(" value="), font = line.find(" font=");
    if (value != std::string::npos && font != std::string::npos)
      cells[line.substr(0, value)] = line.substr(value + 7, font - value - 7);
  }
  return cells;
}

// The position of 2024 in the year selector, which lists four years back from this one.
std::string Year2024() {
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(rtl::Now(), y, m, d);
  return std::to_string(2024 - (y - 4));
}

class ExportHttp : public ::testing::Test {
protected:
  ExportHttp() : web_({"model_rows.sql", "workaday_rows.sql"}) { port_ = web_.Start(); }

  // Logs the foreman in and opens the attendance page.
  std::string Open(TBrowser &browser) {
    browser.Show();
    browser.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
    browser.Show();
    browser.PostEvent("Dochazka");
    return browser.Show();
  }
  // Evaluates Novák Jan's March 2024 and returns the page.
  std::string EvaluateNovak(TBrowser &browser) {
    browser.PostEvent("iwPerson", {{"iwRok", Year2024()}, {"iwMesic", "2"}, {"iwPerson", "1"}});
    return browser.Show();
  }

  testsupport::WebServer web_;
  int port_ = 0;
};

TEST_F(ExportHttp, TheLastEvaluationAsAnXlsxAttachment) {
  TBrowser browser(port_);
  Open(browser);
  const std::string page = EvaluateNovak(browser);
  // The grid's day numbers, which the sheet's day rows repeat.
  Rows days;
  for (const std::string &row : GridRows(page, "iwGR"))
    days.push_back(row.substr(0, row.find('|')));
  ASSERT_EQ(days.size(), 31u);

  // The month selector moved without Start: the sheet still says March.
  const auto result = browser.PostEvent("bExcel", {{"iwMesic", "3"}});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(result->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  const std::string day =
      rtl::RemoveCzechDiacritics(rtl::FormatDateTime("ddd_mm_yyyy", rtl::Now()));
  // The client takes the percent escapes of filename* back; the escaping itself is the header
  // writer's and tested with it.
  EXPECT_EQ(result->get_header_value("Content-Disposition"),
            "attachment; filename=\"Novak Jan  " + day + "_.xlsx\"; filename*=UTF-8''Novak Jan  " +
                day + "_.xlsx");
  ASSERT_TRUE(result->body.starts_with("PK\x03\x04"));

  auto cells = ReadBack(result->body);
  EXPECT_EQ(cells["A1"], "'Novák'");
  EXPECT_EQ(cells["G1"], "'Jan brezen 2024'");
  EXPECT_EQ(cells["A2"], "'c.'");
  EXPECT_EQ(cells["M2"], "'editoval'");
  // "Jen výsledky" is checked: one row per day, as the grid shows them.
  Rows sheetDays;
  for (int row = 3;
       cells.contains("A" + std::to_string(row)) && cells["A" + std::to_string(row)] != "None";
       ++row)
    sheetDays.push_back(cells["A" + std::to_string(row)]);
  Rows quoted;
  for (const std::string &d : days)
    quoted.push_back("'" + d + "'");
  EXPECT_EQ(sheetDays, quoted);

  // A second download of the same evaluation is allowed and writes the same cells.
  const auto again = browser.PostEvent("bExcel");
  ASSERT_TRUE(again);
  ASSERT_EQ(again->status, 200);
  EXPECT_EQ(ReadBack(again->body), cells);
}

// Each way of reaching "Excel" without an evaluation of the chosen person in the data module.
TEST_F(ExportHttp, RefusedWithoutAnEvaluationOfTheChosenPerson) {
  struct Case {
    const char *name;
    std::function<void(TBrowser &)> steps;
    const char *error;
  };
  const Case cases[] = {
      {"no evaluation since the login", [](TBrowser &) {}, Refused},
      {"the presence page chose the group's first person",
       [](TBrowser &b) {
         b.PostEvent("TestPrit");
         b.Show();
         b.PostEvent("Dochazka");
         EXPECT_EQ(Options(b.Show(), "iwPerson")[0], "*Čermák Tomáš  ");
       },
       Refused},
      {"a new login",
       [this](TBrowser &b) {
         // The person a new attendance page chooses first is evaluated before the login.
         const std::string cermak =
             testsupport::OptionValue(b.Show(), "iwPerson", "Čermák Tomáš  ");
         b.PostEvent("bSTart", {{"iwPerson", cermak}});
         EXPECT_EQ(GridRows(b.Show(), "iwGR").size(), 31u);
         b.PostEvent("Autorizace");
         EXPECT_EQ(Options(Open(b), "iwPerson")[0], "*Čermák Tomáš  ");
       },
       Refused},
      {"a failed evaluation of the same person",
       [this](TBrowser &b) {
         // A fund trigger without any logic makes the evaluation's fund settings raise; Novák
         // Jan's evaluation before it succeeded.
         web_.Database().Exec("INSERT INTO FONDYCROSS (TID, SO, FONDKEY) VALUES (1, 1, 21)");
         web_.Database().Transaction().Commit();
         b.PostEvent("bSTart", {{"iwRok", Year2024()}, {"iwMesic", "2"}, {"iwPerson", "1"}});
         const std::string page = b.Show();
         web_.Database().Exec("DELETE FROM FONDYCROSS");
         web_.Database().Transaction().Commit();
         // The error box in place of the grid.
         EXPECT_TRUE(Contains(page, "id=\"iwError\"")) << page;
         EXPECT_FALSE(Contains(page, "id=\"iwGR\""));
       },
       Refused},
      {"no person selected",
       [](TBrowser &b) {
         b.PostEvent("iwRok", {{"iwRok", Year2024()}});
         b.Show();
       },
       "List index out of bounds (-1)"},
  };
  // One browser, as the data module serves one session at a time; each case logs out at its end.
  TBrowser browser(port_);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Open(browser);
    if (std::string(c.name) != "no evaluation since the login")
      EvaluateNovak(browser);
    c.steps(browser);
    const auto result = browser.PostEvent("bExcel");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 409) << "a refusal, not a failure of the server";
    EXPECT_FALSE(result->has_header("Content-Disposition"));
    EXPECT_TRUE(Contains(result->body, c.error)) << result->body;
    EXPECT_TRUE(Contains(result->body, "iw-error-page")) << "the error page";
    browser.PostEvent("Autorizace");
  }
}

// TMPDIR set to a folder of the test's own before the server's threads start, and set back after
// they have ended: the environment must not change under running threads.
class TemporaryFolderSetting {
protected:
  TemporaryFolderSetting() : work_(temp_.path() / "work") {
    std::filesystem::create_directories(work_);
    if (const char *before = std::getenv("TMPDIR"))
      before_ = before;
    setenv("TMPDIR", work_.c_str(), 1);
  }
  ~TemporaryFolderSetting() {
    if (before_)
      setenv("TMPDIR", before_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  testsupport::TempFolder temp_;
  std::filesystem::path work_;
  std::optional<std::string> before_;
};

class ExportHttpTemporaryFolder : protected TemporaryFolderSetting, public ExportHttp {};

// The temporary folder of the export unusable: a regular file in its place, the folder removed.
// The download answers with the error page naming the folder and the reason, with no attachment;
// the pages are served on, and once the folder is usable again the download works.
TEST_F(ExportHttpTemporaryFolder, AnUnusableTemporaryFolderGivesAnErrorPageAndTheServerGoesOn) {
  struct Case {
    const char *name;
    bool regularFile;
    const char *reason;
  };
  const Case cases[] = {
      {"a regular file in its place", true, "Not a directory"},
      {"the folder removed", false, "No such file or directory"},
  };
  TBrowser browser(port_);
  Open(browser);
  EvaluateNovak(browser);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(work_);
    if (c.regularFile)
      std::ofstream(work_) << "not a folder";
    const auto result = browser.PostEvent("bExcel");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    EXPECT_FALSE(result->has_header("Content-Disposition"));
    EXPECT_TRUE(Contains(result->body,
                         "Cannot create a temporary file in " + work_.string() + ": " + c.reason))
        << result->body;
    // The same session goes on: its page, and an evaluation.
    EXPECT_EQ(GridRows(EvaluateNovak(browser), "iwGR").size(), 31u);
  }
  std::filesystem::remove_all(work_);
  std::filesystem::create_directories(work_);
  const auto result = browser.PostEvent("bExcel");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  EXPECT_TRUE(result->body.starts_with("PK\x03\x04"));
}

// A person's entry with a quote, ";", CR/LF and Czech letters, and a title that looks like a
// formula: the attachment keeps one safe header, and the workbook keeps the texts as they were,
// the title as a text.
TEST(ExportHttpBadInput, HostileEntryStaysOneHeaderAndIntactText) {
  testsupport::WebServer web({"model_rows.sql", "workaday_rows.sql"});
  web.Database().Exec("insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) "
                      "values (150, 10, ?, ?, '=1+1', '1050', 1)",
                      {std::string("Ná\"zev;"), std::string("a\r\nX: 1")});
  const int port = web.Start();
  TBrowser browser(port);
  browser.Show();
  browser.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
  browser.Show();
  browser.PostEvent("Dochazka");
  const Rows persons = Options(browser.Show(), "iwPerson");
  size_t position = 0;
  while (position < persons.size() && persons[position].find("zev") == std::string::npos)
    ++position;
  ASSERT_LT(position, persons.size());
  browser.PostEvent(
      "iwPerson",
      {{"iwRok", Year2024()}, {"iwMesic", "2"}, {"iwPerson", std::to_string(position)}});
  browser.Show();
  const auto result = browser.PostEvent("bExcel");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(result->get_header_value_count("Content-Disposition"), 1u);
  EXPECT_FALSE(result->has_header("X"));
  const std::string day =
      rtl::RemoveCzechDiacritics(rtl::FormatDateTime("ddd_mm_yyyy", rtl::Now()));
  EXPECT_TRUE(result->get_header_value("Content-Disposition")
                  .starts_with("attachment; filename=\"Na_zev_ a__X_ 1 _1_1 " + day + "_.xlsx\"; "))
      << result->get_header_value("Content-Disposition");

  auto cells = ReadBack(result->body);
  EXPECT_EQ(cells["A1"], "'Ná\"zev;'");
  EXPECT_TRUE(cells["G1"].ends_with("X: 1 brezen 2024'")) << cells["G1"];
  EXPECT_EQ(cells["K1"], "'=1+1'");
  // No cell of the sheet is a formula.
  testsupport::TempFile file(result->body, "sheet.xlsx");
  FILE *pipe = popen(("/usr/bin/python3 -c \"import sys, zipfile; print(b'<f>' in "
                      "zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))\" '" +
                      file.path().string() + "'")
                         .c_str(),
                     "r");
  ASSERT_NE(pipe, nullptr);
  char answer[16] = {};
  const size_t n = fread(answer, 1, sizeof answer - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(answer, n), "False\n");
}

} // namespace
} // namespace web
