// Report bands: template lines into cells and merges, the cell automaton and its functions, the
// translations, the field lists and the tri-band walk.
#include "web/eRep.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/memtable/memtable.h"
#include "support/memtable_rows.h"
#include "web/eRepTriBand.h"

namespace {

using memtable::TFieldType;
using testsupport::Build;

// A band writing through its own writer into its own workbook.
struct Fixture {
  // The writer is built from the workbook, and its constructor clears that workbook to one empty
  // sheet; the band then writes through this writer, whose dataset is the fixture's table.
  Fixture() : kt(book) {
    kt.setDataSet(&table);
    band.getTable(&kt);
  }
  xls::Sheet &Sheet() { return book.Sheets(0); }
  // The texts of one row's written cells by column.
  std::map<int, std::string> RowTexts(int row) {
    std::map<int, std::string> texts;
    // Cells that hold only a style have a std::monostate value and are skipped, so the map holds
    // just the texts that were written.
    for (const auto &[address, cell] : Sheet().Cells())
      if (address.first == row && !std::holds_alternative<std::monostate>(cell.value))
        texts[address.second] = Sheet().AsString(row, address.second);
    return texts;
  }
  // Each merge is flattened to its row and column corners, in the order r1, c1, r2, c2, so cases
  // can list it as four numbers.
  std::vector<std::vector<int>> Merges() {
    std::vector<std::vector<int>> merges;
    for (const xls::Sheet::Range &r : Sheet().Merges())
      merges.push_back({r.r1, r.c1, r.r2, r.c2});
    return merges;
  }

  // Declared before kt, so it is already constructed when kt's initializer takes it.
  xls::Workbook book;
  memtable::TkbmMemTable table{"t"};
  web::TBXLSCustomTable kt;
  web::TBand band;
};

// One person with a result row: texts with diacritics, a number and a time.
void Person(memtable::TkbmMemTable &t) {
  // T holds 1.5/24 of a day, which FLOATTOTIME shows as 01:30; First makes this single record
  // current before any row is written.
  Build(t,
        {{"PR", TFieldType::ftString, 20},
         {"NAME", TFieldType::ftString, 20},
         {"VALUE", TFieldType::ftString, 20},
         {"T", TFieldType::ftFloat}},
        {{std::string("Novák"), std::string("Přesčas"), std::string("2:30"), 1.5 / 24}});
  t.First();
}

// Each case lists a template line, the cells it writes by column, its merges as four numbers, the
// column OnRow reports at the row's end and the band's StartCol afterwards.
TEST(BandTemplate, DataRowCellsMergesAndWidth) {
  struct Case {
    std::string line;
    std::map<int, std::string> cells;
    std::vector<std::vector<int>> merges;
    int endCol; // the column after the row's last cell, as the row callback sees it
    // The value the band reports after the row, not the column of the first cell: 2 for
    // "-;-;[PR]", whose text lands in column 0, and 1 for the line that starts "~;-".
    int startCol;
  };
  // In these cases a "-" part writes no text but appears in a merge: "-;-;[PR]" merges columns 0
  // to 2 around its text, while "[PR];-;-" merges columns 1 to 3 beside it. "~" writes a blank,
  // empty parts still take a column (so "a;;b;" ends at 4), and text next to a field joins it in
  // one cell.
  const Case cases[] = {
      {"-;-;[PR]", {{0, "Novák"}}, {{0, 0, 0, 2}}, 3, 2},
      {"[PR];-;-", {{0, "Novák"}}, {{0, 1, 0, 3}}, 4, 0},
      {"~;-;-;-;-;[NAME];-[VALUE]", {{0, " "}, {1, "Přesčas"}, {6, "-2:30"}}, {{0, 1, 0, 5}}, 7, 1},
      {"[PR] a syn", {{0, "Novák a syn"}}, {}, 1, 0},
      {"[PR][NAME]", {{0, "NovákPřesčas"}}, {}, 1, 0},
      {"[=FLOATTOTIME(T)]", {{0, "01:30"}}, {}, 1, 0},
      {"a;;b;", {{0, "a"}, {2, "b"}}, {}, 4, 0},
      {"Jméno:;[PR]", {{0, "Jméno:"}, {1, "Novák"}}, {}, 2, 0},
      {"", {}, {}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Fixture f;
    Person(f.table);
    // The value -1 shows whether OnRow ran at all; even the empty line is expected to report 0.
    int endCol = -1;
    f.kt.OnRow = [&](const web::RXlsData &d) { endCol = d.ACol; };
    f.band.LI = {c.line};
    f.band.writeRow();
    EXPECT_EQ(f.RowTexts(0), c.cells);
    EXPECT_EQ(f.Merges(), c.merges);
    EXPECT_EQ(endCol, c.endCol);
    EXPECT_EQ(f.band.StartCol(), c.startCol);
    // Every line, the empty one included, is expected to advance the writer by exactly one row.
    EXPECT_EQ(f.kt.Row(), 1);
  }
}

TEST(BandTemplate, HeaderRowShowsLabels) {
  struct Case {
    std::string line;
    std::map<int, std::string> cells; // "" is an empty bold cell
  };
  // Labels come from the translation and are matched without regard to case ("Value" labels
  // VALUE). A field without a translation ("[T]") shows its name, text after a field is dropped,
  // "~" and an empty part give an empty cell, and an unknown field writes no cell.
  const Case cases[] = {
      {"~;-;-;-;-;[NAME];-[VALUE]", {{0, ""}, {1, "Položka"}, {6, "Celkem"}}},
      {"[PR] a syn;[T]", {{0, "Příjmení"}, {1, "T"}}},
      {";Text;[CHYBI]", {{0, ""}, {1, "Text"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Fixture f;
    Person(f.table);
    f.band.getTranslate("PR=Příjmení;NAME=Položka;Value=Celkem");
    f.band.LI = {c.line};
    f.band.WriteDataHeader();
    std::map<int, std::string> texts;
    for (const auto &[address, cell] : f.Sheet().Cells())
      if (address.first == 0 && !std::holds_alternative<std::monostate>(cell.value)) {
        texts[address.second] = f.Sheet().AsString(0, address.second);
        // Every written header cell is bold, the empty ones included.
        EXPECT_TRUE(cell.style.bold) << address.second;
      }
    EXPECT_EQ(texts, c.cells);
  }
}

TEST(BandTemplate, MalformedCellsAndUnknownNames) {
  struct Case {
    std::string cell;
    std::string message;
  };
  // A closing bracket with no opening one, or an opening one inside a field, is refused. A cell
  // that ends inside a field reports the unfinished cell's text. Function names are upper-cased,
  // so "suma" passes and the unknown one is reported as SOUCET. An unknown field fails at the
  // table, whether it stands alone or sits inside a function.
  const Case cases[] = {
      {"a]b", "Zavorka ] na nespravnem miste"},
      {"[PR[x]]", "Zavorka [ na nespravnem miste"},
      {"x;Jméno [PR", "Automat nebyl radne ukoncen \r\n(radek Jméno [PR )"},
      {"[=suma(T)];[=Soucet(T)]", "Neznámá funkce =SOUCET(T)"},
      {"[CHYBI]", "t: Field 'CHYBI' not found"},
      {"[=SUMA(CHYBI)]", "t: Field 'CHYBI' not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cell);
    Fixture f;
    Person(f.table);
    f.band.LI = {c.cell};
    try {
      f.band.writeRow();
      // Reached only when writeRow returns without throwing.
      ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception &e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(BandTemplate, ErrorsHaveTheirClasses) {
  Fixture f;
  Person(f.table);
  f.band.LI = {"]"};
  // A bracket error and an unknown function throw different exception classes, so the two can be
  // caught apart.
  EXPECT_THROW(f.band.writeRow(), web::ERegException);
  f.band.LI = {"[=NIC(T)]"};
  EXPECT_THROW(f.band.writeRow(), web::EReportException);
}

// Three records 1.5, 2 and 0.25 hours in F, and the counts 1, 2, 3 in N.
void Amounts(memtable::TkbmMemTable &t) {
  // Each row gives F, N, S and D in field order; D's 45000.75 is what the date functions below
  // format, and the last D is 0.
  Build(t,
        {{"F", TFieldType::ftFloat},
         {"N", TFieldType::ftInteger},
         {"S", TFieldType::ftString, 10},
         {"D", TFieldType::ftDateTime}},
        {{1.5, int64_t{1}, std::string("a"), 45000.75},
         {2.0, int64_t{2}, std::string("b"), 45001.0},
         {0.25, int64_t{3}, std::string("c"), 0.0}});
  t.First();
}

TEST(BandFunctions, ResultTexts) {
  struct Case {
    std::string cell;
    std::string text;
  };
  // Sums run over all three records: F gives 1.5 + 2 + 0.25 = 3.75 with a decimal comma, N gives
  // 6, and SUMTIME shows 3.75 days as 90:00. FLOATTOTIME reads only the current first record, 1.5
  // days = 36:00. FloatToDate keeps a trailing blank, FLOATTODATETIME drops the year, and text
  // around a function stays in the cell.
  const Case cases[] = {
      {"[=SUMA(F)]", "3,75"},
      {"[=Suma(F)]", "3,75"},
      {"[=suma(N)]", "6"},
      {"[=SUMTIME(F)]", "90:00"},
      {"[=FLOATTOTIME(F)]", "36:00"},
      {"[=FloatToDate(D)]", "15.03.2023 "},
      {"[=FLOATTODATETIME(D)]", "15.03  18:00"},
      {"Celkem [=SUMA(N)] h", "Celkem 6 h"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cell);
    Fixture f;
    Amounts(f.table);
    f.band.LI = {c.cell};
    f.band.writeRow();
    EXPECT_EQ(f.Sheet().AsString(0, 0), c.text);
  }
}

TEST(BandFunctions, SumCountsTheFilteredViewAndKeepsTheRecord) {
  Fixture f;
  Amounts(f.table);
  f.table.SetFilter("N<>2");
  f.table.SetFiltered(true);
  f.table.First();
  // The filter leaves N = 1 and N = 3, so Sum sees 1.5 + 0.25 = 1.75; standing on the second
  // visible record then checks that Sum leaves the cursor where it was.
  f.table.Next(); // N = 3
  EXPECT_EQ(f.band.Sum(f.table.FieldByName("F")), 1.75);
  EXPECT_EQ(f.table.FieldByName("N").AsInteger(), 3);
}

// A text field is summed by its values as numbers, but a sum has no text of that type.
TEST(BandFunctions, SumOfATypeWithoutAResultTextIsRefused) {
  Fixture f;
  Build(f.table, {{"S", TFieldType::ftString, 10}}, {{std::string("1")}, {std::string("2")}});
  f.table.First();
  // The failure comes from writing the result, so it surfaces from writeRow as an
  // EReportException.
  f.band.LI = {"[=SUMA(S)]"};
  try {
    f.band.writeRow();
    ADD_FAILURE() << "no exception";
  } catch (const web::EReportException &e) {
    EXPECT_EQ(e.Message(), "Neimplementovany datovy typ ord=1");
  }
}

TEST(BandEvents, DataCallbackPerReferencingCell) {
  Fixture f;
  Amounts(f.table);
  std::vector<std::string> calls;
  // OnData gets the referenced field and the cell's text. Plain text and "~" give no call, and a
  // function cell gives its source, "=" and the result. A cell with two fields gives one call
  // naming S, and a message is cut to 255 characters.
  f.band.OnData = [&](memtable::TField &field, const std::string &msg) {
    calls.push_back(field.FieldName() + "|" + msg);
  };
  // The last part is 300 "z" plus S's "a", 301 characters in all, which the message cuts to 255
  // "z".
  f.band.LI = {"[S] x;pevny text;[=SUMA(F)];[N][S];~;" + std::string(300, 'z') + "[S]"};
  f.band.writeRow();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "S|a x");
  EXPECT_EQ(calls[1], "F|[=SUMA(F)]= 3,75");
  EXPECT_EQ(calls[2], "S|1a");
  EXPECT_EQ(calls[3], "S|" + std::string(255, 'z')) << "a message holds 255 characters";
}

// Each band labels the shared dataset with its own translation before every row.
TEST(BandTranslation, EachBandAppliesItsOwnBeforeEveryRow) {
  xls::Workbook book;
  memtable::TkbmMemTable shifts("shifts");
  Build(shifts, {{"SMS", TFieldType::ftString, 10}, {"Ne", TFieldType::ftFloat}}, {});
  web::TBXLSCustomTable kt(book);
  kt.setDataSet(&shifts);
  // Both bands write through one writer over one shared dataset, each with a translation of its
  // own.
  web::TBand first, second;
  for (auto [band, trans] : {std::pair{&first, "~;-;SMS=Směna"}, {&second, " SMS=Přesčas"}}) {
    band->getTable(&kt);
    band->getTranslate(trans);
    band->LI = {"[SMS];[Ne]"};
  }
  // Each header takes its own row: the first band's goes to row 0, the second band's to row 1.
  first.WriteDataHeader();
  second.WriteDataHeader();
  EXPECT_EQ(book.Sheets(0).AsString(0, 0), "Směna");
  EXPECT_EQ(book.Sheets(0).AsString(1, 0), "SMS") << "a name with a blank matches no field";
  EXPECT_EQ(book.Sheets(0).AsString(1, 1), "Ne");
}

TEST(BandFields, EnabledFieldsAndTheirRestoring) {
  memtable::TkbmMemTable t("t");
  Build(t,
        {{"A", TFieldType::ftString, 5},
         {"B", TFieldType::ftString, 5},
         {"C", TFieldType::ftString, 5}},
        {});
  // C starts hidden, so a restore can be told apart from showing every field.
  t.FieldByName("C").Visible = false;
  const auto visible = [&] {
    std::string shown;
    for (int i = 0; i < t.FieldCount(); ++i)
      if (t.Fields(i).Visible)
        shown += t.Fields(i).FieldName();
    return shown;
  };
  {
    web::TBand band;
    band.getDataSet(&t);
    // Names match without regard to case or order, so the list shows B and C and hides A;
    // visible() reports them in field order.
    band.SetEnabledHeader("c;B");
    EXPECT_EQ(visible(), "BC");
  }
  EXPECT_EQ(visible(), "AB") << "freeing the band restores what was shown";
  {
    web::TBand band;
    band.getDataSet(&t);
  }
  EXPECT_EQ(visible(), "") << "a band never given a field list leaves every field hidden";
}

TEST(BandFields, ADataSetIsRequired) {
  web::TBand band;
  try {
    // A null dataset fails an assertion at once, and writing everything with no dataset fails
    // another.
    band.getDataSet(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const rtl::EAssertionFailed &e) {
    EXPECT_NE(e.Message().find(" Pro Band nesmi byt prirazen prazdny dataset"), std::string::npos);
  }
  try {
    band.WriteAllDAta();
    ADD_FAILURE() << "no exception";
  } catch (const rtl::EAssertionFailed &e) {
    EXPECT_NE(e.Message().find("Nastavte property DATASET"), std::string::npos);
  }
}

// What the walk writes, row by row: "h:" header rows, "d:" data rows, "-" empty rows, and where a
// band's onEof came.
struct Walk {
  explicit Walk(web::TBXLSCustomTable &kt) {
    kt.OnRow = [this](const web::RXlsData &d) {
      // An ACol of 0 means the row ended with no cell written, so it is logged as an empty row.
      if (d.ACol == 0) {
        log.push_back("-");
        return;
      }
      // The writer's state at the row's end tells a header row from a data row, and the row's
      // first cell gives the logged text.
      const char *kind = d.MachineState == web::TReportState::stWriteHeader ? "h:" : "d:";
      log.push_back(kind + d.xWr->Sheets(0).AsString(d.ARow, 0));
    };
  }
  void Eof(web::TBand &band) {
    // Only the third argument, the table, is used; these entries go into the same log as the rows,
    // which shows where each onEof falls between them.
    band.onEof = [this](auto &, auto &, auto &t) { log.push_back("eof " + t.Name); };
  }
  std::vector<std::string> log;
};

// A band over `table` with the template "[X]" and the translation X=<label>.
std::unique_ptr<web::TBand> BandOver(web::TBXLSCustomTable &kt, memtable::TkbmMemTable &table,
                                     const std::string &label) {
  auto band = std::make_unique<web::TBand>();
  band->getTable(&kt);
  band->getDataSet(&table);
  band->getTranslate("X=" + label);
  band->SetEnabledHeader("X");
  band->LI = {"[X]"};
  return band;
}

// One string field X with one record per value; an empty list gives a table with no records.
void Texts(memtable::TkbmMemTable &t, const std::vector<std::string> &values) {
  std::vector<testsupport::Row> rows;
  for (const std::string &v : values)
    rows.push_back({v});
  Build(t, {{"X", TFieldType::ftString, 10}}, rows);
}

TEST(TriBand, HeaderBandThenEachDataBandWithItsHeader) {
  xls::Workbook book;
  web::TBXLSCustomTable kt(book);
  memtable::TkbmMemTable title("title"), days("days"), results("results"), empty("empty");
  Texts(title, {"Novák"});
  Texts(days, {"po", "út"});
  Texts(results, {"Saldo"});
  Texts(empty, {});
  // The header band is expected to write title's current record as a single data row, with no
  // header row of its own.
  title.First();
  Walk walk(kt);
  auto header = BandOver(kt, title, "Titul");
  auto d1 = BandOver(kt, days, "Den");
  auto d2 = BandOver(kt, results, "Položka");
  auto d3 = BandOver(kt, empty, "Nic");
  for (auto *band : {d1.get(), d2.get(), d3.get()})
    walk.Eof(*band);
  web::TTriBand tri;
  tri.Header = header.get();
  tri.AddData(d1.get());
  tri.AddData(d2.get());
  tri.AddData(d3.get());
  // Prep2 reports success. Each data band writes its header, its records and then its onEof, and
  // the empty band gives a header and onEof only. A closing empty row ends the walk.
  EXPECT_TRUE(tri.Prep2());
  EXPECT_EQ(walk.log,
            (std::vector<std::string>{"d:Novák", "h:Den", "d:po", "d:út", "eof days", "h:Položka",
                                      "d:Saldo", "eof results", "h:Nic", "eof empty", "-"}));
  // The rows d:Novák, h:Den, d:po, d:út, h:Položka, d:Saldo and h:Nic, plus the empty row, make 8;
  // eof entries write no row.
  EXPECT_EQ(kt.Row(), 8);
}

// With a child, each record of a data band gets a header of its own and then the child's walk.
TEST(TriBand, ChildWalkedForEveryRecord) {
  xls::Workbook book;
  web::TBXLSCustomTable kt(book);
  memtable::TkbmMemTable persons("persons"), days("days");
  Texts(persons, {"Novák", "Svoboda"});
  Texts(days, {"po"});
  Walk walk(kt);
  auto master = BandOver(kt, persons, "Osoba");
  auto detail = BandOver(kt, days, "Den");
  web::TTriBand child;
  child.AddData(detail.get());
  web::TTriBand tri;
  tri.AddData(master.get());
  // With the child attached, each master record is followed by the child's whole walk, closed by
  // its own empty row, and one more empty row ends everything.
  tri.Child = &child;
  tri.Prep2();
  EXPECT_EQ(walk.log,
            (std::vector<std::string>{"h:Osoba", "d:Novák", "h:Den", "d:po", "-", "h:Osoba",
                                      "d:Svoboda", "h:Den", "d:po", "-", "-"}));
}

TEST(TriBand, FooterRowAfterTheDataBands) {
  xls::Workbook book;
  web::TBXLSCustomTable kt(book);
  memtable::TkbmMemTable days("days"), sums("sums");
  Texts(days, {"po"});
  Texts(sums, {"Celkem"});
  sums.First();
  Walk walk(kt);
  auto data = BandOver(kt, days, "Den");
  auto footer = BandOver(kt, sums, "Součet");
  web::TTriBand tri;
  tri.AddData(data.get());
  // The footer band writes its record as a data row with no header, after the data bands and
  // before the closing empty row.
  tri.Footer = footer.get();
  tri.Prep2();
  EXPECT_EQ(walk.log, (std::vector<std::string>{"h:Den", "d:po", "d:Celkem", "-"}));
}

TEST(TriBand, SingleBandWalkStartsAtTheCurrentRecord) {
  xls::Workbook book;
  web::TBXLSCustomTable kt(book);
  memtable::TkbmMemTable days("days");
  Texts(days, {"po", "út", "st"});
  days.First();
  // The cursor is left on the second record, "út".
  days.Next();
  Walk walk(kt);
  auto data = BandOver(kt, days, "Den");
  walk.Eof(*data);
  web::TTriBand tri;
  tri.Data = data.get();
  // Prep walks the single Data band from the current record to the end; the expected log has no
  // eof entry although onEof is set.
  tri.Prep();
  EXPECT_EQ(walk.log, (std::vector<std::string>{"h:Den", "d:út", "d:st", "-"}));
}

} // namespace
