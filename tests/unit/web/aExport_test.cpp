// The attendance sheet export over small tables built here: the cells, merges, formats, frames
// and widths of both layouts, with and without the print filter, the state the day-row table is
// left in, and the per-person layout's failure; and the punch times of a shift evaluation.
#include "web/aExport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/oc.h"
#include "engine/aTableTypes.h"
#include "platform/memtable/memtable.h"
#include "support/memtable_rows.h"
#include "unit/engine/shiftfixture.h"

namespace {

using memtable::TFieldType;
using memtable::Value;
using testsupport::Build;

constexpr double Hour = 1.0 / 24;
constexpr double Second = Hour / 3600;
constexpr xls::Color White = 0xFFFFFF, Black = 0, Red = 0xFF0000, Magenta = 0xFF00FF,
                     Blue = 0x0000FF, Teal = 0x008080, Silver = 0xC0C0C0, Green = 0x008000;

// Appends a row of the named fields; the others stay null or at their defaults.
void Add(memtable::TkbmMemTable &t, const std::vector<std::pair<const char *, Value>> &values) {
  t.Append();
  t.FieldByName("GID").SetAsInteger(1);
  for (const auto &[name, value] : values)
    t.FieldByName(name).SetValue(value);
  t.Post();
}

Value S(const char *text) { return std::string(text); }

// The persons table with the one person whose sheet is exported, on that person.
void Persons(memtable::TkbmMemTable &bazen, const testsupport::Row &person) {
  Build(bazen,
        {{"GID", TFieldType::ftInteger},
         {"PR", TFieldType::ftString, 20},
         {"JM", TFieldType::ftString, 20},
         {"TI", TFieldType::ftString, 10},
         {"PID", TFieldType::ftString, 10}},
        {person});
  bazen.First();
}

// One person's evaluated month: ten day rows of every kind, four results, two funds (one with the
// data module's time display), one shift.
struct Month {
  Month() {
    Persons(bazen, {int64_t{1}, S("Dvořák"), S("Jiří"), S("Ing."), S("0042")});
    engine::CreatekTb(kTb);
    // The punch row, an error row, day totals at -2 h and -30 s, a fund, the carry-over, a
    // holiday, an empty weekend day, a bUcet 6 row and a day total last.
    Add(kTb, {{"CISLOVTYDNU", int64_t{4}},
              {"DENVTYDNU", S("po")},
              {"PRICHODS", S("07:00")},
              {"TLD", S("Vrátnice")},
              {"SONDA", S("Vstup")},
              {"eTime", 7 * Hour},
              {"TYPDNE", int64_t{0}},
              {"PRIZNAK", int64_t{0}}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{4}},
              {"DENVTYDNU", S("po")},
              {"SONDA", S("Chybí odchod")},
              {"PRIZNAK", int64_t{4}},
              {"TYPDNE", int64_t{0}},
              {"editoval", S("novak")}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{4}},
              {"DENVTYDNU", S("po")},
              {"bUcet", int64_t{1}},
              {"TYPDNE", int64_t{0}},
              {"soucet_ke_dnu", 6 * Hour},
              {"plan_ke_dnu", 8 * Hour},
              {"saldo_ke_dnu", -2 * Hour},
              {"editoval", S("x")}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{5}},
              {"DENVTYDNU", S("út")},
              {"bUcet", int64_t{1}},
              {"TYPDNE", int64_t{0}},
              {"soucet_ke_dnu", 8 * Hour},
              {"plan_ke_dnu", 8 * Hour},
              {"saldo_ke_dnu", -30 * Second},
              {"editoval", S("y")}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{6}},
              {"DENVTYDNU", S("st")},
              {"bUcet", int64_t{2}},
              {"fondindex", int64_t{21}},
              {"TLD", S("Dovolená")},
              {"TYPDNE", int64_t{0}},
              {"editoval", S("COMPUTER")}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{1}},
              {"DENVTYDNU", S("pá")},
              {"bUcet", int64_t{2}},
              {"fondindex", int64_t{18}},
              {"TLD", S("Převod")},
              {"TYPDNE", int64_t{0}}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{8}},
              {"DENVTYDNU", S("pá")},
              {"PRAZDNYDEN", int64_t{1}},
              {"TYPDNE", int64_t{3}}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{9}},
              {"DENVTYDNU", S("so")},
              {"PRAZDNYDEN", int64_t{1}},
              {"TYPDNE", int64_t{1}}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{10}},
              {"DENVTYDNU", S("ne")},
              {"bUcet", int64_t{6}},
              {"TYPDNE", int64_t{1}},
              {"DENS", S("šest")}});
    Add(kTb, {{"CISLOVTYDNU", int64_t{11}},
              {"DENVTYDNU", S("po")},
              {"bUcet", int64_t{1}},
              {"TYPDNE", int64_t{0}},
              {"soucet_ke_dnu", 8 * Hour},
              {"plan_ke_dnu", 8 * Hour},
              {"saldo_ke_dnu", 0.0}});
    Build(kVysledky,
          {{"Pkey", TFieldType::ftSmallint},
           {"Name", TFieldType::ftString, 40},
           {"Value", TFieldType::ftFloat},
           {"Visible", TFieldType::ftBoolean}},
          {{int64_t{1}, S("Odpracováno"), 160 * Hour, true},
           {int64_t{15}, S("Přesčas"), -1.5 * Hour, true},
           {int64_t{17}, S("Stravenky"), 1e-11, true},
           {int64_t{18}, S("Skryté"), 2 * Hour, false}});
    Build(kVysFon,
          {{"FONDNAME", TFieldType::ftString, 20},
           {"PoPa", TFieldType::ftFloat},
           {"SoNe", TFieldType::ftFloat},
           {"Sv", TFieldType::ftFloat},
           {"foDen", TFieldType::ftFloat},
           {"foPlan", TFieldType::ftFloat}},
          {{S("Dovolená"), 0.5, 0.0, -Hour, 1.0, 0.25}, {S("Lékař"), 0.5, 0.0, -Hour, 1.0, 0.25}});
    // The first fund shows as the data module shows it after an evaluation.
    kVysFon.FieldByName("PoPa").OnGetText = [](memtable::TField &f, std::string &text, bool) {
      text = f.DataSet().FieldByName("FONDNAME").AsString() == "Dovolená"
                 ? core::FloatToTime(f.AsFloat())
                 : f.AsString();
    };
    Build(kSmeny,
          {{"SMS", TFieldType::ftString, 20},
           {"PoPa", TFieldType::ftFloat},
           {"So", TFieldType::ftFloat},
           {"Ne", TFieldType::ftFloat},
           {"Sv", TFieldType::ftFloat},
           {"SmCelkem", TFieldType::ftFloat},
           {"PPoPa", TFieldType::ftFloat},
           {"PSo", TFieldType::ftFloat},
           {"PNe", TFieldType::ftFloat},
           {"PSv", TFieldType::ftFloat},
           {"PrCelkem", TFieldType::ftFloat}},
          {{S("Ranní"), 8 * Hour, 4 * Hour, 0.0, 0.0, 12 * Hour, Hour, 0.0, 0.0, -Hour, 0.0}});
  }

  void Export(bool filtered, bool shift, web::TExportType type = web::TExportType::eOs) {
    web::TXlsExport x(book);
    x.Bazen = &bazen;
    x.kTb = &kTb;
    x.Filtered = filtered;
    x.DatumS = "březen 2024";
    x.kVysledky = &kVysledky;
    x.kVysFond = &kVysFon;
    if (shift) {
      x.kSmeny = &kSmeny;
      x.xExportShift(type);
    } else {
      x.xExport(type);
    }
  }

  xls::Sheet &Sheet() { return book.Sheets(0); }
  std::string Text(int r, int c) { return Sheet().AsString(r, c); }
  xls::Style St(int r, int c) { return Sheet().GetCell(r, c).style; }
  std::vector<std::string> RowTexts(int r, int cols) {
    std::vector<std::string> texts;
    for (int c = 0; c < cols; ++c)
      texts.push_back(Text(r, c));
    return texts;
  }
  bool Merged(int r, int c1, int c2) {
    for (const auto &m : Sheet().Merges())
      if (m.r1 == r && m.r2 == r && m.c1 == c1 && m.c2 == c2)
        return true;
    return false;
  }
  // Every written cell with its text and style, to compare whole sheets.
  std::map<std::pair<int, int>, std::pair<std::string, xls::Style>> Dump() {
    std::map<std::pair<int, int>, std::pair<std::string, xls::Style>> cells;
    for (const auto &[at, cell] : Sheet().Cells())
      cells[at] = {Text(at.first, at.second), cell.style};
    return cells;
  }

  xls::Workbook book;
  memtable::TkbmMemTable bazen{"Bazen"}, kTb{"kTb"}, kVysledky{"kVysledky"}, kVysFon{"kVysFon"},
      kSmeny{"kSmeny"};
};

using Texts = std::vector<std::string>;

TEST(XlsExport, MonthSheetWithAndWithoutThePrintFilter) {
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "all rows");
    Month m;
    m.Export(filtered, false);
    // Title: white bold Arial 16 on teal, three merged boxes; the month without diacritics.
    EXPECT_EQ(m.RowTexts(0, 13), (Texts{"Dvořák", "", "", "", "", "", "Jiří brezen 2024", "", "",
                                        "", "Ing.", "", ""}));
    EXPECT_TRUE(m.Merged(0, 0, 5) && m.Merged(0, 6, 9) && m.Merged(0, 10, 12));
    for (int c : {0, 6, 10}) {
      const xls::Style s = m.St(0, c);
      EXPECT_EQ(s.fontName, "Arial");
      EXPECT_EQ(s.fontSize, 16);
      EXPECT_TRUE(s.bold);
      EXPECT_EQ(s.fontColor, White);
      EXPECT_EQ(s.fillColor, Teal);
    }
    EXPECT_EQ(m.RowTexts(1, 13), (Texts{"c.", "d.", "Pr.", "Od.", "Sc.", "Den", "Brana", "Sonda",
                                        "cas", "Soucet", "Plan", "Saldo", "editoval"}));
    EXPECT_TRUE(m.St(1, 5).bold);
    EXPECT_EQ(m.St(1, 5).fontSize, 12);

    // The sheet rows of the day rows: the print filter leaves out the punch and the error row.
    const int firstDay = filtered ? 0 : 2; // the -2 h day total's sheet row, less 2
    const int minus2h = 2 + firstDay, minus30s = minus2h + 1, fund = minus2h + 2,
              holiday = minus2h + 4, weekend = minus2h + 5, lastTotal = minus2h + 7;
    EXPECT_EQ(m.Text(lastTotal, 0), "11");
    if (!filtered) {
      EXPECT_EQ(m.RowTexts(2, 13), (Texts{"4", "po", "07:00", "", "", "", "Vrátnice", "Vstup",
                                          "07:00", "", "", "", ""}));
      // The error row's probe in bold red.
      EXPECT_EQ(m.Text(3, 7), "Chybí odchod");
      EXPECT_TRUE(m.St(3, 7).bold);
      EXPECT_EQ(m.St(3, 7).fontColor, Red);
      EXPECT_EQ(m.St(3, 12).fontColor, Black);
    }
    // -2 h: a red balance and a red editor; a day total is silver from column 2 only.
    EXPECT_EQ(m.RowTexts(minus2h, 13),
              (Texts{"4", "po", "", "", "", "", "", "", "", "06:00", "08:00", "-02:00", "x"}));
    EXPECT_EQ(m.St(minus2h, 11).fontColor, Red);
    EXPECT_EQ(m.St(minus2h, 12).fontColor, Red);
    EXPECT_EQ(m.St(minus2h, 10).fontColor, Black);
    EXPECT_FALSE(m.St(minus2h, 1).fillColor.has_value());
    for (int c = 2; c <= 12; ++c)
      EXPECT_EQ(m.St(minus2h, c).fillColor, Silver) << c;
    EXPECT_EQ(m.St(minus2h, 2).left, (xls::Border{xls::BorderLine::Thin, Black}));
    // -30 s: no text and no colour; the editor stays black.
    EXPECT_EQ(m.Text(minus30s, 11), "");
    EXPECT_FALSE(m.St(minus30s, 11).fontColor.has_value());
    EXPECT_EQ(m.St(minus30s, 12).fontColor, Black);
    EXPECT_EQ(m.Text(minus30s, 1), "út");
    // A fund row's gate in blue 9-point bold with thin blue borders; not silver.
    EXPECT_EQ(m.Text(fund, 6), "Dovolená");
    EXPECT_EQ(m.St(fund, 6).fontColor, Blue);
    EXPECT_EQ(m.St(fund, 6).fontSize, 9);
    EXPECT_EQ(m.St(fund, 6).top, (xls::Border{xls::BorderLine::Thin, Blue}));
    EXPECT_FALSE(m.St(fund, 6).fillColor.has_value());
    // Holiday magenta, weekend red, with white text.
    EXPECT_EQ(m.St(holiday, 0).fillColor, Magenta);
    EXPECT_EQ(m.St(weekend, 0).fillColor, Red);
    EXPECT_EQ(m.St(weekend, 0).fontColor, White);
    EXPECT_EQ(m.St(holiday - 1, 0).fillColor, std::nullopt);
    EXPECT_EQ(m.St(holiday - 1, 0).right, (xls::Border{xls::BorderLine::Thin, Black}));
    // The last row, a day total, is silver too, with the frame's bottom edge.
    EXPECT_EQ(m.St(lastTotal, 5).fillColor, Silver);
    EXPECT_EQ(m.St(lastTotal, 5).bottom, (xls::Border{xls::BorderLine::Medium, Green}));
    // The frame of the day block: rows 0 to the last day, columns 0 to 12.
    EXPECT_EQ(m.St(0, 0).top, (xls::Border{xls::BorderLine::Medium, Green}));
    EXPECT_EQ(m.St(0, 0).left, (xls::Border{xls::BorderLine::Medium, Green}));
    EXPECT_EQ(m.St(lastTotal, 12).right, (xls::Border{xls::BorderLine::Medium, Green}));

    // The two spacer rows, then the results: every row, also the hidden one; 1e-11 empty.
    const int spacer = lastTotal + 1, results = lastTotal + 3;
    EXPECT_EQ(m.RowTexts(spacer, 13), Texts(13));
    EXPECT_EQ(m.RowTexts(spacer + 1, 13), Texts(13));
    EXPECT_FALSE(m.St(spacer, 5).fillColor.has_value());
    EXPECT_EQ(m.RowTexts(results, 7), (Texts{"", "Položka", "", "", "", "", "Celkem"}));
    EXPECT_TRUE(m.Merged(results, 1, 5));
    EXPECT_EQ(m.RowTexts(results + 1, 7), (Texts{" ", "Odpracováno", "", "", "", "", "160:00"}));
    EXPECT_EQ(m.RowTexts(results + 2, 7), (Texts{" ", "Přesčas", "", "", "", "", "-01:30"}));
    EXPECT_EQ(m.St(results + 2, 6).fontColor, Red);
    EXPECT_TRUE(m.St(results + 2, 6).alignRight);
    EXPECT_EQ(m.RowTexts(results + 3, 7), (Texts{" ", "Stravenky", "", "", "", "", ""}));
    EXPECT_EQ(m.RowTexts(results + 4, 7), (Texts{" ", "Skryté", "", "", "", "", "02:00"}));
    EXPECT_EQ(m.St(results, 0).top, (xls::Border{xls::BorderLine::Medium, Green}));
    EXPECT_EQ(m.St(results + 4, 6).right, (xls::Border{xls::BorderLine::Medium, Green}));
    EXPECT_EQ(m.St(results + 4, 6).bottom, (xls::Border{xls::BorderLine::Medium, Green}));
    EXPECT_EQ(m.St(results + 4, 7).left, (xls::Border{}));

    // The funds: PoPa shows the display text where the fund has one, else the plain number.
    const int funds = results + 7;
    EXPECT_EQ(m.RowTexts(results + 5, 11), Texts(11));
    EXPECT_EQ(m.RowTexts(funds, 11),
              (Texts{"", "Fond", "", "", "", "", "PoPá", "SoNe", "Svátek", "+Den", "-Plán"}));
    EXPECT_EQ(m.RowTexts(funds + 1, 11),
              (Texts{" ", "Dovolená", "", "", "", "", "12:00", "", "-01:00", "1", "0,25"}));
    EXPECT_EQ(m.RowTexts(funds + 2, 11),
              (Texts{" ", "Lékař", "", "", "", "", "0,5", "", "-01:00", "1", "0,25"}));
    EXPECT_EQ(m.St(funds + 2, 10).right, (xls::Border{xls::BorderLine::Medium, Green}));
    EXPECT_EQ(m.Sheet().Cells().rbegin()->first.first, funds + 2);

    // Fixed widths; the editor's column fits its longest text plus four.
    const auto &w = m.Sheet().ColumnWidths();
    EXPECT_EQ(w.at(0), 1040);
    EXPECT_EQ(w.at(1), 1300);
    EXPECT_EQ(w.at(8), 1300);
    EXPECT_EQ(w.at(9), 1820);
    // The -30 s balance leaves its column at the automatic width of its raw text,
    // "-0,000347222222222222", as no later balance over a minute sets the fixed width again.
    EXPECT_EQ(w.at(11), 21 * 260);
    EXPECT_EQ(w.at(10), 1820);
    EXPECT_EQ(w.at(12), (8 + 4) * 260);

    // kTb stays under the print filter as Filtered says.
    EXPECT_EQ(m.kTb.Filtered(), filtered);
    EXPECT_EQ(m.kTb.Filter(), "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)");
    // Setting the filtered state again after the walk puts the table on its first row.
    EXPECT_EQ(m.kTb.RecNo(), 1);

    // The bands give kTb its field visibility back; the results' fields stay hidden.
    EXPECT_TRUE(m.kTb.FieldByName("vliv").Visible);
    EXPECT_FALSE(m.kVysledky.FieldByName("Name").Visible);

    // A second download of the same evaluation writes the same workbook.
    const auto first = m.Dump();
    m.Export(filtered, false);
    EXPECT_EQ(m.Dump(), first);
  }
}

TEST(XlsExport, ShiftSheetKeepsTheDayRowsForTheNextDownload) {
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "all rows");
    Month m;
    m.Export(filtered, true);
    EXPECT_EQ(m.Text(0, 0), "Dvorak");
    EXPECT_EQ(m.Text(0, 6), "Jiri brezen 2024");
    EXPECT_EQ(m.RowTexts(1, 15),
              (Texts{"c.", "d.", "Pr.", "Od.", "Sc.", "Den", "Pr.", "Brána", "Sonda", "cas",
                     "Soucet", "Plán", "Saldo", "editoval", "Smena"}));
    const int days = filtered ? 8 : 10, last = 1 + days;
    EXPECT_EQ(m.Text(last, 0), "11");
    // The day rows have no frame.
    EXPECT_EQ(m.St(0, 0).top, (xls::Border{}));
    // Results: columns 2 to 9 merged, the value in column 10, texts without diacritics.
    const int results = last + 3;
    EXPECT_EQ(m.RowTexts(results, 11),
              (Texts{"", "", "Položka", "", "", "", "", "", "", "", "Celkem"}));
    EXPECT_TRUE(m.Merged(results, 2, 9));
    EXPECT_EQ(m.RowTexts(results + 2, 11),
              (Texts{"", " ", "Prescas", "", "", "", "", "", "", "", "-01:30"}));
    EXPECT_EQ(m.St(results + 4, 10).right, (xls::Border{xls::BorderLine::Medium, Green}));
    const int funds = results + 7;
    EXPECT_EQ(m.RowTexts(funds, 11),
              (Texts{"", "Fond", "", "PoPá", "Víkend", "Svátek", "+Den", "Plán", "", "", ""}));
    EXPECT_TRUE(m.Merged(funds, 1, 2) && m.Merged(funds, 8, 10));
    EXPECT_EQ(m.RowTexts(funds + 2, 11),
              (Texts{" ", "Lekar", "", "0,5", "", "-01:00", "1", "0,25", "", "", ""}));
    // The shifts: every amount as a time, kept as decided.
    const int shifts = funds + 5;
    EXPECT_EQ(m.RowTexts(shifts, 11),
              (Texts{"", "Směna", "", "PoPá", "So.", "Ne.", "Sv.", "Celkem", "", "", ""}));
    EXPECT_EQ(m.RowTexts(shifts + 1, 11),
              (Texts{" ", "Ranni", "", "08:00", "04:00", "", "", "12:00", "", "", ""}));
    const int overtime = shifts + 4;
    EXPECT_EQ(m.RowTexts(overtime, 11),
              (Texts{"", "Přesčas", "", "PoPá", "So.", "Ne.", "Sv.", "Celkem", "", "", ""}));
    EXPECT_EQ(m.RowTexts(overtime + 1, 11),
              (Texts{" ", "Ranni", "", "01:00", "", "", "-01:00", "", "", "", ""}));
    EXPECT_EQ(m.St(overtime + 1, 10).right, (xls::Border{xls::BorderLine::Medium, Green}));

    // kTb keeps its rows, unfiltered, on its first row.
    EXPECT_FALSE(m.kTb.Filtered());
    EXPECT_EQ(m.kTb.RecordCount(), 10);
    EXPECT_EQ(m.kTb.RecNo(), 1);
    // A second download gives the same cells, day rows included.
    const auto first = m.Dump();
    m.Export(filtered, true);
    EXPECT_EQ(m.Dump(), first);
  }
}

TEST(XlsExport, Failures) {
  {
    Month m;
    web::TXlsExport x(m.book);
    x.kTb = &m.kTb;
    try {
      x.xExport(web::TExportType::eOs);
      ADD_FAILURE() << "no error";
    } catch (const rtl::Exception &e) {
      EXPECT_STREQ(e.what(), "Nastavte seznam osob (property Bazen)");
    }
  }
  // The per-person layout switches to a sheet that is not there.
  for (bool shift : {false, true}) {
    Month m;
    EXPECT_THROW(m.Export(false, shift, web::TExportType::eSk), xls::EXlsError);
  }
  // A day-row table without a field that a callback reads fails with the table's error.
  for (const char *missing : {"priznak", "bUcet"}) {
    Month m;
    memtable::TkbmMemTable t{"kTb"};
    std::vector<testsupport::Column> columns;
    for (const char *name : {"CISLOVTYDNU", "DENVTYDNU", "PRICHODS", "ODCHODS", "SOUCETS", "DENS",
                             "TLD", "SONDA", "editoval", "bUcet", "TYPDNE", "fondindex", "priznak"})
      if (std::string(name) != missing)
        columns.push_back({name, TFieldType::ftInteger});
    for (const char *name : {"eTime", "soucet_ke_dnu", "plan_ke_dnu", "saldo_ke_dnu"})
      columns.push_back({name, TFieldType::ftFloat});
    Build(t, columns, {{int64_t{1}}});
    web::TXlsExport x(m.book);
    x.Bazen = &m.bazen;
    x.kTb = &t;
    try {
      x.xExport(web::TExportType::eOs);
      ADD_FAILURE() << "no error";
    } catch (const memtable::EDatabaseError &e) {
      EXPECT_EQ(e.what(), "kTb: Field '" + std::string(missing) + "' not found");
    }
  }
}

// A shift worker's punches at 05:59:50 and 14:00:50 are exported at their minute, 05:59 and 14:00,
// as an office worker's are; the time column rounds a time with seconds to the nearest minute.
class XlsExportShift : public engine::shifttest::ShiftRun {};

TEST_F(XlsExportShift, APunchIsExportedAtItsMinute) {
  const double fiftySeconds = 50 * Second;
  Run(engine::shifttest::TriSmeny, {},
      {engine::shifttest::In(At(1, 5, 59) + fiftySeconds),
       engine::shifttest::Out(At(1, 14, 0) + fiftySeconds)});
  memtable::TkbmMemTable bazen{"Bazen"};
  Persons(bazen, {int64_t{5}, S("Nováková"), S("Jana"), S(""), S("105")});
  xls::Workbook book;
  web::TXlsExport x(book);
  x.Bazen = &bazen;
  x.kTb = &kTb;
  x.xExportShift(web::TExportType::eOs);
  // Column 9 ("cas") below the header: only the two punch rows have a time.
  std::vector<std::string> times;
  for (const auto &[at, cell] : book.Sheets(0).Cells())
    if (at.second == 9 && at.first > 1 && !book.Sheets(0).AsString(at.first, 9).empty())
      times.push_back(book.Sheets(0).AsString(at.first, 9));
  EXPECT_EQ(times, (Texts{"05:59", "14:00"}));
}

// A text that looks like a formula stays a text.
TEST(XlsExport, FormulaLikeTextStaysText) {
  Month m;
  m.kTb.First();
  m.kTb.Edit();
  m.kTb.FieldByName("SONDA").SetAsString("=1+1");
  m.kTb.Post();
  m.Export(false, false);
  const xls::Cell cell = m.Sheet().GetCell(2, 7);
  ASSERT_TRUE(std::holds_alternative<std::string>(cell.value));
  EXPECT_EQ(std::get<std::string>(cell.value), "=1+1");
}

} // namespace
