// A sheet written through the bands and the writer's callbacks, saved, and read back by a
// spreadsheet reader (openpyxl) and by LibreOffice, which must open it as it stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/memtable_rows.h"
#include "support/tempfile.h"
#include "web/eRep.h"
#include "web/eRepTriBand.h"

namespace {

using memtable::TFieldType;
using testsupport::Build;

constexpr xls::Color kWhite = 0xFFFFFF, kTeal = 0x008080, kSilver = 0xC0C0C0, kRed = 0xFF0000,
                     kGreen = 0x008000;

// What the command printed, with a test failure when it did not end well.
std::string RunCommand(const std::string &command) {
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
  return out;
}

// The reader's lines by their first word (a cell address, "merge A1:C1", "width A").
std::map<std::string, std::string> ReadBack(const std::filesystem::path &file) {
  std::map<std::string, std::string> lines;
  std::istringstream out(RunCommand(std::string("/usr/bin/python3 ") + RAVK_XLSX_READBACK + " '" +
                                    file.string() + "'"));
  for (std::string line; std::getline(out, line);) {
    const size_t blank = line.find(' ');
    const bool twoWords = line.starts_with("merge ") || line.starts_with("width ");
    const size_t end = twoWords ? line.find(' ', blank + 1) : blank;
    lines[line.substr(0, end)] = line;
  }
  return lines;
}

// A title and two days, formatted in the callbacks the way the attendance sheet is: the title
// white on teal, a day total on silver, a negative balance in red, the days framed in green.
class SavedSheet : public ::testing::Test {
protected:
  void SetUp() override {
    Build(persons, {{"PR", TFieldType::ftString, 20}, {"JM", TFieldType::ftString, 20}},
          {{std::string("Novák"), std::string("Jan")}});
    persons.First();
    Build(days,
          {{"DEN", TFieldType::ftString, 10},
           {"SALDO", TFieldType::ftString, 10},
           {"bUcet", TFieldType::ftInteger}},
          {{std::string("po 1."), std::string("-2:00"), int64_t{0}},
           {std::string("Celkem"), std::string("1:30"), int64_t{1}}});
    web::TBXLSCustomTable kt(book);
    kt.OnData = [](memtable::TField &field, xls::Workbook &x, int, int col, int row) {
      auto &format = x.CmdFormat();
      if (field.FieldName() == "PR" || field.FieldName() == "JM") {
        format.Clear().FontName("Arial").FontSize(16).Bold().FontColor(kWhite).Fill(kTeal);
        format.Apply(row, col);
      } else if (field.FieldName() == "SALDO" && field.AsString().starts_with("-")) {
        format.Clear().FontColor(kRed);
        format.Apply(row, col);
      }
    };
    kt.OnRow = [](const web::RXlsData &d) {
      memtable::TField *total = d.fds->FindField("bUcet");
      if (total != nullptr && total->AsInteger() == 1 &&
          d.MachineState == web::TReportState::stWriteData && d.ACol > 0) {
        d.xWr->CmdFormat().Clear().Fill(kSilver);
        d.xWr->CmdFormat().ApplyRow(d.ARow, 0, d.ACol - 1);
      }
    };
    kt.setDataSet(&persons);
    web::TBand title, detail;
    title.getTable(&kt);
    title.getDataSet(&persons);
    title.SetEnabledHeader("PR;JM");
    title.LI = {"-;-;[PR];[JM] leden 2026"};
    title.AutoSize = false;
    detail.getTable(&kt);
    detail.getDataSet(&days);
    detail.getTranslate("DEN=Den;SALDO=Saldo");
    detail.LI = {"[DEN];[SALDO]"};
    int firstRow = 0;
    detail.OnBeforeHeader = [&](web::TBCustomTable &t, memtable::TkbmMemTable &) {
      firstRow = t.Row();
    };
    detail.onEof = [&](web::TBand &, web::TBCustomTable &t, memtable::TkbmMemTable &) {
      book.CmdFormat().Clear().Borders(xls::BorderEdges::Outline, xls::BorderLine::Medium, kGreen);
      book.CmdFormat().ApplyBox(firstRow, 0, t.Row() - 1, 1);
    };
    web::TTriBand tri;
    tri.Header = &title;
    tri.AddData(&detail);
    tri.Prep2();
    // A column of exactly ten characters.
    book.Sheets(0).SetColumnWidth(7, 10 * 256);
    book.Sheets(0).SetValue(0, 7, std::string("1234567890"));
    saved = folder.path() / "dochazka.xlsx";
    book.SaveToFile(saved);
  }

  xls::Workbook book;
  memtable::TkbmMemTable persons{"persons"}, days{"days"};
  testsupport::TempFolder folder;
  std::filesystem::path saved;
};

TEST_F(SavedSheet, ReaderFindsCellsStylesMergesAndWidths) {
  const std::map<std::string, std::string> lines = ReadBack(saved);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"A1", "value='Novák' font=Arial:16.0:bold:FFFFFFFF fill=FF008080"},
      {"D1", "value='Jan leden 2026' font=Arial:16.0:bold:FFFFFFFF fill=FF008080"},
      {"merge A1:C1", "merge A1:C1"},
      {"A2", "value='Den' font=Calibri:12.0:bold"},
      {"B2", "value='Saldo' font=Calibri:12.0:bold"},
      {"A2", "border=medium:FF008000,-,medium:FF008000,-"},
      {"B3", "value='-2:00' font=Calibri:11.0:plain:FFFF0000"},
      {"A4", "value='Celkem'"},
      {"A4", "fill=FFC0C0C0 border=-,medium:FF008000,medium:FF008000,-"},
      {"B4", "fill=FFC0C0C0 border=-,medium:FF008000,-,medium:FF008000"},
      // "Celkem" makes 6 * 260 / 256 characters; the file adds the cell padding.
      {"width A", "width A 6.86"},
      {"width H", "width H 10.71"},
  };
  for (const auto &[key, part] : expected) {
    const auto found = lines.find(key);
    ASSERT_NE(found, lines.end()) << key;
    EXPECT_NE(found->second.find(part), std::string::npos) << found->second << "\nlacks " << part;
  }
}

// LibreOffice opens the file without repairing it: it converts it, and a copy it saves keeps the
// ten-character column ten characters wide.
TEST_F(SavedSheet, LibreOfficeOpensIt) {
  const std::string profile = "-env:UserInstallation=file://" + (folder.path() / "lo").string();
  const std::filesystem::path out = folder.path() / "out";
  for (const char *target : {"pdf", "xlsx"})
    RunCommand("soffice --headless '" + profile + "' --convert-to " + target + " --outdir '" +
               out.string() + "' '" + saved.string() + "'");
  EXPECT_TRUE(testsupport::ReadTextFile((out / "dochazka.pdf").string()).starts_with("%PDF"));
  const auto lines = ReadBack(out / "dochazka.xlsx");
  ASSERT_TRUE(lines.count("width H"));
  EXPECT_EQ(lines.at("width H"), "width H 10.71");
  EXPECT_NE(lines.at("A1").find("value='Novák'"), std::string::npos);
}

} // namespace
