// The shift evaluator against the hand-worked month of tests/data/shift: the fixture's rows in a
// fresh schema database, the evaluator wired as the data module wires it (real shift priorities,
// rounding table, fund definitions), person 101 evaluated for February 2024 and then March 2024 as
// the attendance page asks for it, and every expected section of month.txt compared as a test of
// its own: the day rows with their grid cells, the pair fields, the shift results, the cross table
// and the monthly results. A mismatch names the file's line, the field and both values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/joMsgs.h"
#include "core/oc.h"
#include "engine/aFinCros.h"
#include "engine/aFinal.h"
#include "engine/aShift.h"
#include "engine/aTableTypes.h"
#include "platform/rtl/formatdatetime.h"
#include "support/datamodule.h"
#include "support/shiftmonth.h"
#include "support/wiredshift.h"

namespace engine {
namespace {

using memtable::TField;
using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::MonthLine;
using testsupport::MonthSection;

constexpr int Person = 101;
constexpr int Year = 2024;
// Amounts agree within 1e-9 of a day: the sums start at 1e-11 and carry a few 1e-11 each.
constexpr double Tolerance = 1e-9;
constexpr double TrueZero = 1e-12;

const std::string MonthFile = std::string(RAVK_SHIFT_MONTH_DIR) + "/month.txt";
const std::string FixtureFile = std::string(RAVK_SHIFT_MONTH_DIR) + "/fixture.sql";

const std::vector<MonthSection> &Sections() {
  static const std::vector<MonthSection> sections = testsupport::ReadMonthSections(MonthFile);
  return sections;
}

// The sections that hold expected rows (5 onwards), as the test's parameters.
std::vector<int> ExpectedSections() {
  std::vector<int> numbers;
  for (const MonthSection &s : Sections())
    if (s.number >= 5 && s.number <= 10)
      numbers.push_back(s.number);
  return numbers;
}

const MonthSection &SectionOf(int number) {
  for (const MonthSection &s : Sections())
    if (s.number == number)
      return s;
  throw testsupport::CaseFileError("no section " + std::to_string(number));
}

// --- Comparing one field ------------------------------------------------------------------------

bool IsInteger(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}

// Empty when the field holds what the file writes, else what it holds instead.
std::optional<std::string> Differs(TField &f, const std::string &expected) {
  const TFieldType type = f.DataType();
  if (type == TFieldType::ftString || type == TFieldType::ftWideString) {
    const std::string actual = f.IsNull() ? "" : f.AsString();
    return actual == expected ? std::nullopt : std::optional("'" + actual + "'");
  }
  const std::string shown = f.IsNull() ? "-" : f.AsString();
  if (expected == "-")
    return f.IsNull() ? std::nullopt : std::optional(shown);
  if (f.IsNull())
    return shown;
  if (type == TFieldType::ftBoolean)
    return (f.AsBoolean() ? "T" : "F") == expected ? std::nullopt : std::optional(shown);
  if (IsInteger(type))
    return f.AsInteger() == testsupport::Integer(expected) ? std::nullopt : std::optional(shown);
  const double value = f.AsFloat();
  // The file tells a true 0 from the engine's zero e (a few of them summed, as the sums start at
  // e): an amount that never started at e is 0.
  if (expected == "0" || expected == "e") {
    const bool zero = std::fabs(value) <= TrueZero;
    if (expected == "0" ? zero : !zero && std::fabs(value) <= Tolerance)
      return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::string(text);
  }
  if (std::fabs(value - *testsupport::MonthNumber(expected, Year)) <= Tolerance)
    return std::nullopt;
  const long long ms = std::llround(std::fabs(value) * 86400000);
  char hms[48];
  std::snprintf(hms, sizeof hms, " (%s%lld:%02lld:%02lld.%03lld)", value < 0 ? "-" : "",
                ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return shown + hms;
}

void ExpectField(TkbmMemTable &t, const std::string &name, const std::string &expected,
                 const MonthLine &line) {
  TField *f = t.FindField(name);
  if (!f) {
    ADD_FAILURE() << "line " << line.number << ": " << t.Name << " has no field " << name;
    return;
  }
  if (const auto actual = Differs(*f, expected))
    ADD_FAILURE() << "line " << line.number << ": " << name << " is " << *actual << ", expected "
                  << expected << "\n  " << line.text;
}

void ExpectText(const std::string &what, const std::string &actual, const std::string &expected,
                const MonthLine &line) {
  if (actual != expected)
    ADD_FAILURE() << "line " << line.number << ": " << what << " is '" << actual << "', expected '"
                  << expected << "'\n  " << line.text;
}

// --- The attendance page's view of a day row ----------------------------------------------------

std::string Text(TkbmMemTable &k, const char *field) {
  return k.FieldByName(field).IsNull() ? "" : k.FieldByName(field).AsString();
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The 16 cells of the grid for the current row.
std::vector<std::string> GridCells(TkbmMemTable &k) {
  const auto time = [&k](const char *field) {
    return core::FloatToTime(k.FieldByName(field).AsFloat());
  };
  const double dt = k.FieldByName("DT").AsFloat();
  const bool timed = static_cast<double>(rtl::Frac(dt)) > 15.0 / 86400;
  return {Text(k, "CISLOVTYDNU"),
          Text(k, "DENVTYDNU"),
          Text(k, "PRICHODS"),
          Text(k, "ODCHODS"),
          Text(k, "SOUCETS"),
          time("OBED"),
          Text(k, "DENS"),
          Text(k, "PRESCASS"),
          Text(k, "TLD"),
          Text(k, "SONDA"),
          time("SOUCET_KE_DNU"),
          time("PLAN_KE_DNU"),
          time("SALDO_KE_DNU"),
          timed ? rtl::FormatDateTime("hh:nn", dt) : "",
          Lower(Text(k, "editoval")),
          Lower(Text(k, "poznamka"))};
}

// The rows "Jen výsledky" shows: totals, funds, holidays, empty or chosen days, flagged rows.
bool ShownWithResultsOnly(TkbmMemTable &k) {
  const int64_t ucet = k.FieldByName("bUcet").AsInteger();
  return ucet == 1 || ucet == 2 || ucet == 5 || k.FieldByName("PRAZDNYDEN").AsInteger() > 0 ||
         k.FieldByName("bEdit").AsInteger() == 4 || k.FieldByName("PRIZNAK").AsInteger() > 0;
}

std::string DayText(int di) {
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(di, y, m, d);
  return std::to_string(d) + "." + std::to_string(m) + ".";
}

// --- The evaluation -----------------------------------------------------------------------------

class GoldenShiftMonth : public ::testing::TestWithParam<int> {
protected:
  GoldenShiftMonth()
      : fixture_({FixtureFile.c_str()}), dm_(Started(fixture_)),
        wired_(dm_, [this](rtl::TObject *sender, const std::string &sql, TkbmMemTable &table) {
          dm_.DoDataSet(sender, sql, table);
        }) {}

  static web::Tdmd &Started(testsupport::DataModuleFixture &fixture) {
    core::LoadSetupMessage(RAVK_CZECH_ISL);
    return fixture.Started();
  }

  // The attendance page's evaluation of the person for a month of the year.
  void Evaluate(int month) {
    first_ = static_cast<int>(rtl::EncodeDate(Year, month, 1));
    const int last = static_cast<int>(rtl::EncodeDate(Year, month + 1, 1)) - 1;
    wired_.Evaluate(12, Person, first_, last);
    ASSERT_TRUE(dm_.fGroup->Smeny());
  }

  // Day row lines ("PKEY|POMKEY|...|grid[|*]") against kTb's first rows in the order of di_idx;
  // with `complete` the file lists every row.
  void ExpectDayRows(const std::vector<const MonthLine *> &lines, bool complete) {
    static const char *const columns[] = {"PKEY",      "PomKey",   "DI",         "",      "ord",
                                          "vliv",      "bUcet",    "PRAZDNYDEN", "bEdit", "PRIZNAK",
                                          "MarkStart", "markStop", "SMENA"};
    kTb_.SetFiltered(false);
    kTb_.SetIndexName(DiIdx);
    kTb_.First();
    for (const MonthLine *line : lines) {
      if (kTb_.Eof()) {
        ADD_FAILURE() << "line " << line->number << ": kTb has no more rows\n  " << line->text;
        continue;
      }
      const std::vector<std::string> fields = testsupport::SplitFields(line->text, '|');
      ASSERT_TRUE(fields.size() == 14 || fields.size() == 15) << "line " << line->number;
      for (size_t i = 0; i < std::size(columns); ++i) {
        if (i == 3)
          ExpectText("day", DayText(static_cast<int>(kTb_.FieldByName("DI").AsInteger())),
                     fields[i], *line);
        else
          ExpectField(kTb_, columns[i], fields[i], *line);
      }
      const std::vector<std::string> cells = GridCells(kTb_);
      const std::vector<std::string> expected = testsupport::SplitFields(fields[13], ';');
      ASSERT_EQ(expected.size(), cells.size()) << "line " << line->number;
      for (size_t c = 0; c < cells.size(); ++c)
        ExpectText("grid cell " + std::to_string(c), cells[c], expected[c], *line);
      ExpectText("shown with results only", ShownWithResultsOnly(kTb_) ? "*" : "",
                 fields.size() == 15 ? fields[14] : "", *line);
      kTb_.Next();
    }
    for (; complete && !kTb_.Eof(); kTb_.Next())
      ADD_FAILURE() << "kTb row not in the file: PKEY " << Text(kTb_, "PKEY") << " DI "
                    << DayText(static_cast<int>(kTb_.FieldByName("DI").AsInteger()));
  }

  // Each monthly result line ("Pkey|label|Value|Count|Visible|Bold"); with `complete` the file
  // lists every row the person has.
  void ExpectResults(const std::vector<const MonthLine *> &lines, bool complete) {
    TkbmMemTable &results = shift_->FinVysledky()->kVys();
    std::vector<int64_t> listed;
    for (const MonthLine *line : lines) {
      const std::vector<std::string> f = testsupport::SplitFields(line->text, '|');
      ASSERT_EQ(f.size(), 6u) << "line " << line->number;
      listed.push_back(testsupport::Integer(f[0]));
      if (!results.Locate("GID;Pkey", {int64_t{Person}, listed.back()})) {
        ADD_FAILURE() << "line " << line->number << ": no result row " << f[0];
        continue;
      }
      ExpectField(results, "Name", f[1], *line);
      ExpectField(results, "Value", f[2], *line);
      ExpectField(results, "Count", f[3], *line);
      ExpectField(results, "Visible", f[4], *line);
      ExpectField(results, "Bold", f[5], *line);
    }
    if (!complete)
      return;
    for (results.First(); !results.Eof(); results.Next())
      if (results.FieldByName("GID").AsInteger() == Person &&
          std::find(listed.begin(), listed.end(), results.FieldByName("Pkey").AsInteger()) ==
              listed.end())
        ADD_FAILURE() << "result row not in the file: " << Text(results, "Pkey") << " "
                      << Text(results, "Name");
  }

  // Named-value lines ("K1: DI=45327 ...") against the rows of `table` in its order.
  static void ExpectNamedRows(TkbmMemTable &table, const std::vector<MonthLine> &lines) {
    table.First();
    for (const MonthLine &line : lines) {
      if (table.Eof()) {
        ADD_FAILURE() << "line " << line.number << ": " << table.Name << " has no more rows";
        continue;
      }
      for (const auto &[name, value] : testsupport::SplitNamed(line.text).values)
        ExpectField(table, name, value, line);
      table.Next();
    }
    if (!table.Eof())
      ADD_FAILURE() << table.Name << " has more rows than the file";
  }

  testsupport::DataModuleFixture fixture_;
  web::Tdmd &dm_;
  testsupport::WiredShift wired_;
  TkbmMemTable &kTb_ = wired_.kTb;
  std::unique_ptr<TShift> &shift_ = wired_.shift;
  int first_ = 0;
};

TEST_P(GoldenShiftMonth, MatchesTheHandWorkedSection) {
  const MonthSection &section = SectionOf(GetParam());
  SCOPED_TRACE("section " + std::to_string(section.number) + " " + section.title);
  ASSERT_NO_FATAL_FAILURE(Evaluate(2));
  switch (section.number) {
  case 5: {
    std::vector<const MonthLine *> lines;
    for (const MonthLine &l : section.lines)
      lines.push_back(&l);
    ExpectDayRows(lines, true);
    break;
  }
  case 6: {
    // The pair fields of the rows named by PKEY.
    for (const MonthLine &line : section.lines) {
      const testsupport::NamedLine named = testsupport::SplitNamed(line.text);
      if (!kTb_.Locate("PKEY", {int64_t{testsupport::Integer(named.key)}})) {
        ADD_FAILURE() << "line " << line.number << ": no kTb row " << named.key;
        continue;
      }
      for (const auto &[name, value] : named.values)
        ExpectField(kTb_, name, value, line);
      // What the section's heading says of every pair row.
      for (const auto &[name, value] : named.values)
        if (name == "SOUCET")
          ExpectField(kTb_, "DEN_ORIG", value, line);
        else if (name == "SOUCETi")
          for (const char *same : {"DENi", "DEN_ORIGi"})
            ExpectField(kTb_, same, value, line);
      for (const char *flag : {"JeNoc", "JeOdp"})
        ExpectField(kTb_, flag, "F", line);
      for (const char *amount : {"PRESCAS", "MIMO_SMENU"})
        ExpectField(kTb_, amount, "0", line);
    }
    break;
  }
  case 7: {
    TkbmMemTable &vys = shift_->Vys();
    vys.SetIndexName("dI_index");
    ExpectNamedRows(vys, section.lines);
    // What the section's heading says of all six rows.
    static const std::pair<const char *, const char *> common[] = {
        {"GID", "101"},    {"bUcet", "1"},   {"fondPricitani", "-"}, {"foKey", "-"},
        {"foShort", ""},   {"foVal", "-"},   {"Delta_obed", "e"},    {"Uriznuty_Prescas", "e"},
        {"PRESCAS", "0"},  {"OBED", "0:30"}, {"bObed", "0:30"},      {"obBefMid", "0"},
        {"obAftMid", "0"}, {"Poznamka", ""}, {"Editoval", ""}};
    for (vys.First(); !vys.Eof(); vys.Next()) {
      const MonthLine heading{section.lines.front().number, "common to all rows"};
      for (const auto &[name, value] : common)
        ExpectField(vys, name, value, heading);
      ExpectField(vys, "DT", Text(vys, "DI"), heading);
    }
    break;
  }
  case 8: {
    static const char *const columns[] = {"GID", "SM_KEY", "SMS",      "PoPa",  "So",
                                          "Ne",  "Sv",     "SmCelkem", "PoPai", "Soi",
                                          "Nei", "Svi",    "DniCelkem"};
    static const char *const overtime[] = {"PPoPa",  "PSo",  "PNe",  "PSv",  "PrCelkem",
                                           "PPoPaI", "PSoI", "PNeI", "PSvI", "DniPrCelkem"};
    TkbmMemTable &cross = shift_->Vysledky()->kCross();
    cross.SetIndexName("sm_idx");
    cross.First();
    for (const MonthLine &line : section.lines) {
      ASSERT_FALSE(cross.Eof()) << "line " << line.number << ": the cross table has no more rows";
      const std::vector<std::string> f = testsupport::SplitFields(line.text, '|');
      ASSERT_EQ(f.size(), std::size(columns) + 1) << "line " << line.number;
      for (size_t i = 0; i < std::size(columns); ++i)
        ExpectField(cross, columns[i], f[i], line);
      ASSERT_EQ(f.back(), "all null") << "line " << line.number;
      for (const char *name : overtime)
        ExpectField(cross, name, "-", line);
      cross.Next();
    }
    EXPECT_TRUE(cross.Eof()) << "the cross table has more rows than the file";
    break;
  }
  case 9: {
    std::vector<const MonthLine *> lines;
    for (const MonthLine &l : section.lines)
      lines.push_back(&l);
    ExpectResults(lines, true);
    break;
  }
  case 10: {
    // March after February with the same objects: its day rows and the results it lists; the
    // month-end night was counted in February, so March has no shift result and no cross row.
    ASSERT_NO_FATAL_FAILURE(Evaluate(3));
    std::vector<const MonthLine *> rows, results;
    for (const MonthLine &l : section.lines)
      (testsupport::SplitFields(l.text, '|').size() == 6 ? results : rows).push_back(&l);
    ExpectDayRows(rows, false);
    ExpectResults(results, false);
    EXPECT_EQ(shift_->Vys().RecordCount(), 0);
    EXPECT_EQ(shift_->Vysledky()->kCross().RecordCount(), 0);
    break;
  }
  default:
    FAIL() << "no comparison for section " << section.number;
  }
}

std::string SectionName(const ::testing::TestParamInfo<int> &info) {
  std::string name = "s" + std::to_string(info.param) + "_";
  for (char c : SectionOf(info.param).title)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sections, GoldenShiftMonth, ::testing::ValuesIn(ExpectedSections()),
                         SectionName);

} // namespace
} // namespace engine
