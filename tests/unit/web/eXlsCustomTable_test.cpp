// The spreadsheet table writer: typed, formatted, plain and header cells, column widths, merges
// and the two callbacks.
#include "web/eXlsCustomTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "support/memtable_rows.h"

namespace {

using memtable::TFieldType;
using memtable::Value;
using testsupport::Build;

// One field of the given type holding one value, in a table of its own.
struct OneField {
  // Every case gets one field F declared with size 40; First makes the single record current for
  // the writer to read.
  OneField(TFieldType type, Value value) {
    Build(table, {{"F", type, 40}}, {{std::move(value)}});
    table.First();
  }
  memtable::TField &Field() { return table.Fields(0); }
  memtable::TkbmMemTable table;
};

struct Writer {
  // The writer's constructor clears book to a single empty sheet, as ConstructionClearsTheWorkbook
  // checks.
  Writer() : kt(book) {}
  xls::Sheet &Sheet() { return book.Sheets(0); }
  xls::Workbook book;
  web::TBXLSCustomTable kt;
};

// The cell's value, or none when nothing was written into it.
std::optional<xls::CellValue> ValueAt(xls::Sheet &sheet, int row, int col) {
  // A cell holding only a style has a monostate value and counts as none, the same as a missing
  // cell.
  const auto found = sheet.Cells().find({row, col});
  if (found == sheet.Cells().end() || std::holds_alternative<std::monostate>(found->second.value))
    return std::nullopt;
  return found->second.value;
}

// Turns an expected or actual value into text, so values of different alternatives still compare
// and a mismatch prints both sides readably.
std::string Describe(const std::optional<xls::CellValue> &value) {
  if (!value)
    return "(no cell)";
  struct Text {
    std::string operator()(std::monostate) const { return "(empty)"; }
    std::string operator()(const std::string &s) const { return "text '" + s + "'"; }
    std::string operator()(double d) const { return "number " + std::to_string(d); }
    std::string operator()(xls::DateTime) const { return "date"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
  };
  return std::visit(Text{}, *value);
}

// 15 March 2023 is day 45000.
constexpr double kDay = 45000;

TEST(XlsTableWriter, TypedCellByFieldType) {
  struct Case {
    TFieldType type;
    Value value;
    bool replaceCzech;
    std::optional<xls::CellValue> cell; // none: no cell written
    const char *error;                  // the exception's text, or null
  };
  const std::string noDiacritics = "Zlutoucky kun";
  // Integer types become numbers and a boolean a bool. Dates and date-times become text, and a
  // time becomes its absolute value as a number, so -0.25 gives 0.25. A date of 1.0 and a
  // date-time of 0.75 write no cell, and kDay + 0.75 keeps only its time, 18:00. Currency, wide
  // string and large integer throw.
  const Case cases[] = {
      {TFieldType::ftString, std::string("Žluťoučký kůň"), false, std::string("Žluťoučký kůň"),
       nullptr},
      {TFieldType::ftString, std::string("Žluťoučký kůň"), true, noDiacritics, nullptr},
      {TFieldType::ftSmallint, int64_t{-3}, false, -3.0, nullptr},
      {TFieldType::ftInteger, int64_t{42}, false, 42.0, nullptr},
      {TFieldType::ftAutoInc, int64_t{7}, false, 7.0, nullptr},
      {TFieldType::ftBoolean, true, false, true, nullptr},
      {TFieldType::ftFloat, 1.25, false, 1.25, nullptr},
      {TFieldType::ftDate, kDay, false, std::string("15.03.2023"), nullptr},
      {TFieldType::ftDate, 1.0, false, std::nullopt, nullptr},
      {TFieldType::ftTime, -0.25, false, 0.25, nullptr},
      {TFieldType::ftDateTime, kDay + 0.75, false, std::string("18:00"), nullptr},
      {TFieldType::ftDateTime, 0.75, false, std::nullopt, nullptr},
      {TFieldType::ftCurrency, 2.5, false, std::nullopt, "Neimplementovany datovy typ ord=7"},
      {TFieldType::ftWideString, std::string("x"), false, std::nullopt,
       "Neimplementovany datovy typ ord=24"},
      {TFieldType::ftLargeint, int64_t{1}, false, std::nullopt,
       "Neimplementovany datovy typ ord=25"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    OneField f(c.type, c.value);
    Writer w;
    w.kt.ReplaceCzech = c.replaceCzech;
    std::vector<int> calledAt;
    // Records the column of every data callback; each successful case expects one call at column
    // 2, even where no cell is written.
    w.kt.OnData = [&](memtable::TField &, xls::Workbook &, int, int col, int) {
      calledAt.push_back(col);
    };
    // Starting at column 2 shows that the value lands at the current column and that the column
    // then moves on by one.
    w.kt.setCol(2);
    if (c.error) {
      try {
        w.kt.AddData(f.Field());
        ADD_FAILURE() << "no exception";
      } catch (const web::EXLSTableException &e) {
        EXPECT_EQ(e.Message(), c.error);
      }
      // A refused type leaves the sheet without a single cell.
      EXPECT_TRUE(w.Sheet().Cells().empty());
      continue;
    }
    w.kt.AddData(f.Field());
    EXPECT_EQ(Describe(ValueAt(w.Sheet(), 0, 2)), Describe(c.cell));
    EXPECT_EQ(calledAt, std::vector<int>{2});
    EXPECT_EQ(w.kt.Col(), 3);
  }
}

TEST(XlsTableWriter, FormattedCellText) {
  struct Case {
    const char *name;
    TFieldType type;
    Value value;
    std::string format;
    bool handler; // the field has a display handler giving "<shown>"
    bool replaceCzech;
    std::optional<std::string> cell; // none: no cell written
  };
  // Only the first [x] in the format is replaced by the field's text. A float uses the decimal
  // comma (1.5 gives "1,5"), and a negative time shows its absolute value ("0,25"). A date-time
  // shows date and time: kDay + 0.75 gives 15.03.2023 18:00, and a packed decimal of kDay + 0.5
  // gives 12:00. ReplaceCzech strips diacritics from the field's text, not from the format.
  const Case cases[] = {
      {"field text in place of [x]", TFieldType::ftString, std::string("8:00"), "[x] h", false,
       false, "8:00 h"},
      {"minus sign before the text", TFieldType::ftString, std::string("2:30"), "-[x]", false,
       false, "-2:30"},
      {"empty text gives an empty cell, not a lone minus", TFieldType::ftString, std::string(""),
       "-[x]", false, false, ""},
      {"only the first [x] is replaced", TFieldType::ftInteger, int64_t{5}, "[x]/[x]", false, false,
       "5/[x]"},
      {"float with the decimal comma", TFieldType::ftFloat, 1.5, "[x]", false, false, "1,5"},
      {"diacritics removed from the field text only", TFieldType::ftString, std::string("Příjezd"),
       "Č [x]", false, true, "Č Prijezd"},
      {"display handler replaces the format", TFieldType::ftString, std::string("x"), "-[x]", true,
       false, "<shown>"},
      {"display handler not asked for an empty text", TFieldType::ftString, std::string(""), "[x]",
       true, false, ""},
      {"date", TFieldType::ftDate, kDay, "[x]", false, false, "15.03.2023"},
      {"date 0 writes no cell", TFieldType::ftDate, 0.0, "[x]", false, false, std::nullopt},
      {"negative time as its absolute value", TFieldType::ftTime, -0.25, "[x]", false, false,
       "0,25"},
      {"date-time", TFieldType::ftDateTime, kDay + 0.75, "[x]", false, false, "15.03.2023 18:00"},
      {"date-time below 1 writes no cell", TFieldType::ftDateTime, 0.5, "[x]", false, false,
       std::nullopt},
      {"packed decimal as a date-time", TFieldType::ftFMTBcd, kDay + 0.5, "[x]", false, false,
       "15.03.2023 12:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OneField f(c.type, c.value);
    if (c.handler)
      f.Field().OnGetText = [](memtable::TField &, std::string &text, bool) { text = "<shown>"; };
    Writer w;
    w.kt.ReplaceCzech = c.replaceCzech;
    int calls = 0;
    w.kt.OnData = [&](memtable::TField &, xls::Workbook &, int, int, int) { ++calls; };
    w.kt.AddData(c.format, f.Field());
    if (c.cell)
      EXPECT_EQ(w.Sheet().AsString(0, 0), *c.cell);
    else
      EXPECT_FALSE(ValueAt(w.Sheet(), 0, 0).has_value());
    EXPECT_EQ(calls, 1) << "the data callback runs even without a cell";
    // The column moves on by one whether or not a cell was written.
    EXPECT_EQ(w.kt.Col(), 1);
  }
}

TEST(XlsTableWriter, FormattedCellRefusesTypesItCannotShow) {
  // A boolean, which the typed AddData writes, is refused once a format is given; each message
  // carries the number paired with its type here.
  for (const auto &[type, ordinal] : {std::pair{TFieldType::ftBoolean, 5},
                                      {TFieldType::ftCurrency, 7},
                                      {TFieldType::ftLargeint, 25}}) {
    OneField f(type, int64_t{1});
    Writer w;
    try {
      w.kt.AddData("[x]", f.Field());
      ADD_FAILURE() << "no exception for " << ordinal;
    } catch (const web::EXLSTableException &e) {
      EXPECT_EQ(e.Message(), "Neimplementovany datovy typ ord=" + std::to_string(ordinal));
    }
  }
}

TEST(XlsTableWriter, HeaderCells) {
  struct Case {
    std::string text;
    std::optional<std::string> cell; // none: nothing written
  };
  // "~" and an empty text each write an empty cell. A field reference shows the field's
  // DisplayLabel, or its name when none is set, and drops the text around it. An unknown field or
  // a function writes nothing.
  const Case cases[] = {
      {"Datum", "Datum"},
      {"~", ""},
      {"", ""},
      {"[PR] a dalsi text", "Příjmení"},
      {"[JM]", "JM"}, // a field without a label shows its name
      {"[ZZ] neni", std::nullopt},
      {"[=SUMA(PR)]", std::nullopt},
  };
  memtable::TkbmMemTable persons;
  Build(persons, {{"PR", TFieldType::ftString, 20}, {"JM", TFieldType::ftString, 20}}, {});
  persons.FieldByName("PR").DisplayLabel = "Příjmení";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Writer w;
    w.kt.setDataSet(&persons);
    w.kt.setCol(1);
    w.kt.AddColumnName(c.text);
    EXPECT_EQ(ValueAt(w.Sheet(), 0, 1).has_value(), c.cell.has_value());
    EXPECT_EQ(w.Sheet().AsString(0, 1), c.cell.value_or(""));
    // The style is checked in every case, so bold 12-point is set on the cell even where no value
    // is written.
    const xls::Style style = w.Sheet().GetCell(0, 1).style;
    EXPECT_TRUE(style.bold);
    EXPECT_EQ(style.fontSize, 12);
    // The column advances by one in every case, including those that write nothing.
    EXPECT_EQ(w.kt.Col(), 2);
  }
}

// Widths follow the longest text since the last reset, 260 per character, and only grow.
TEST(XlsTableWriter, AutoWidths) {
  memtable::TkbmMemTable t;
  Build(t, {{"S", TFieldType::ftString, 40}, {"N", TFieldType::ftInteger}},
        {{std::string("desetznaku"), int64_t{12345}},
         {std::string("čtyř"), int64_t{1}},
         {std::string("dvanáctznaků"), int64_t{1}}});
  Writer w;
  // Writes the chosen record's S through the formatted path and N through the typed path, then
  // ends the row, so both columns are measured.
  const auto cell = [&](int record) {
    t.First();
    for (int i = 0; i < record; ++i)
      t.Next();
    w.kt.AddData("[x]", t.FieldByName("S"));
    w.kt.AddData(t.FieldByName("N"));
    w.kt.NextRow();
  };
  const auto width = [&](int col) {
    const auto &widths = w.Sheet().ColumnWidths();
    const auto found = widths.find(col);
    return found == widths.end() ? -1 : found->second;
  };
  cell(0);
  // "desetznaku" has 10 characters, so 10 × 260 = 2600.
  EXPECT_EQ(width(0), 2600);
  // 12345 has 5 characters, so 5 × 260 = 1300.
  EXPECT_EQ(width(1), 1300) << "a number's text counts";
  cell(1);
  EXPECT_EQ(width(0), 2600) << "a shorter text keeps the width";
  cell(2);
  // "dvanáctznaků" has 12 characters, so 12 × 260 = 3120, though its UTF-8 bytes number more.
  EXPECT_EQ(width(0), 3120) << "characters, not bytes";
  w.kt.ClearColMax();
  cell(1);
  // "čtyř" has 4 characters, so 4 × 260 = 1040.
  EXPECT_EQ(width(0), 1040) << "after a reset the next text sets the width again";
  w.kt.AutoSize = false;
  // With AutoSize off, the 12-character text leaves the width at 1040.
  cell(2);
  EXPECT_EQ(width(0), 1040);
  // Sizing leaves the pending format as Arial 8 bold, to be applied by the caller.
  w.kt.AutoSize = true;
  cell(0);
  // Applying the pending format to an untouched cell shows what sizing left set.
  w.book.CmdFormat().Apply(9, 9);
  EXPECT_EQ(w.Sheet().GetCell(9, 9).style.fontName, "Arial");
  EXPECT_EQ(w.Sheet().GetCell(9, 9).style.fontSize, 8);
}

// Widths are kept for columns 0 to 30. With AutoSize on, a write in column 31 throws a range
// error, while with it off a far column still takes its value.
TEST(XlsTableWriter, OnlyThirtyOneColumnsAreSized) {
  Writer w;
  w.kt.setCol(30);
  w.kt.AddData(std::string("poslední"));
  // "poslední" has 8 characters.
  EXPECT_EQ(w.Sheet().ColumnWidths().at(30), 8 * 260);
  EXPECT_THROW(w.kt.AddData(std::string("mimo")), rtl::ERangeError);
  w.kt.AutoSize = false;
  w.kt.setCol(40);
  w.kt.AddData(std::string("bez šířky"));
  EXPECT_EQ(w.Sheet().AsString(0, 40), "bez šířky");
}

TEST(XlsTableWriter, MergeSpansCountPlusOneCellsOfTheRow) {
  Writer w;
  w.kt.setRow(3);
  // At row 3, a start column of 1 and a count of 2 cover columns 1 to 3.
  w.kt.MergeCells(1, 2);
  ASSERT_EQ(w.Sheet().Merges().size(), 1u);
  const xls::Sheet::Range r = w.Sheet().Merges()[0];
  EXPECT_EQ((std::vector<int>{r.r1, r.c1, r.r2, r.c2}), (std::vector<int>{3, 1, 3, 3}));
}

TEST(XlsTableWriter, RowCallbackSeesTheEndOfTheRow) {
  memtable::TkbmMemTable t;
  Build(t, {{"S", TFieldType::ftString, 10}}, {{std::string("a")}});
  Writer w;
  std::vector<web::RXlsData> rows;
  w.kt.OnRow = [&](const web::RXlsData &d) { rows.push_back(d); };
  w.kt.setDataSet(&t);
  w.kt.MachineState = web::TReportState::stWriteData;
  w.kt.AddData(std::string("a"));
  w.kt.AddData(std::string("b"));
  // NextRow fires OnRow once with the dataset, the workbook, the row just ended, the column after
  // its last cell (two writes give 2) and the machine state, then moves to column 0 of the next
  // row.
  w.kt.NextRow();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].fds, &t);
  EXPECT_EQ(rows[0].xWr, &w.book);
  EXPECT_EQ(rows[0].ACol, 2);
  EXPECT_EQ(rows[0].ARow, 0);
  EXPECT_EQ(rows[0].MachineState, web::TReportState::stWriteData);
  EXPECT_EQ(w.kt.Col(), 0);
  EXPECT_EQ(w.kt.Row(), 1);
}

// The field-list header and rows: disabled fields left out, labels from the translation.
TEST(XlsTableWriter, WholeTableWithTranslationAndDisabledFields) {
  memtable::TkbmMemTable t;
  Build(
      t,
      {{"A", TFieldType::ftString, 10}, {"B", TFieldType::ftInteger}, {"C", TFieldType::ftInteger}},
      {{std::string("x"), int64_t{1}, int64_t{2}}, {std::string("y"), int64_t{3}, int64_t{4}}});
  Writer w;
  w.kt.setDataSet(&t);
  // Names in the translation and in the disabled list match fields without regard to case.
  w.kt.setTrans("a=Alfa;C=Cé");
  w.kt.setDisabledFields("b");
  w.kt.WriteDataHeader();
  w.kt.WriteData();
  const std::vector<std::vector<std::string>> expected = {{"Alfa", "Cé"}, {"x", "2"}, {"y", "4"}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 2; ++col)
      EXPECT_EQ(w.Sheet().AsString(row, col), expected[row][col]) << row << "," << col;
  // B is left out rather than blanked: C's values move to column 1 and column 2 stays empty.
  EXPECT_EQ(w.Sheet().AsString(1, 2), "");
}

TEST(XlsTableWriter, ConstructionClearsTheWorkbook) {
  xls::Workbook book;
  book.AddSheet("stary").SetValue(0, 0, 1.0);
  book.AddSheet("druhy");
  // Two sheets, one holding a value, are expected to become a single empty sheet.
  web::TBXLSCustomTable kt(book);
  ASSERT_EQ(book.SheetCount(), 1);
  EXPECT_TRUE(book.Sheets(0).Cells().empty());
}

// The page switch renames the last sheet and adds none, so writing goes on only once the caller
// has added the next sheet.
TEST(XlsTableWriter, NewPageRenamesAndMovesOn) {
  Writer w;
  w.kt.AddData(std::string("a"));
  w.kt.NewPage("Novák 12");
  EXPECT_EQ(w.book.Sheets(0).Name(), "Novák 12");
  EXPECT_EQ(w.kt.Sheet(), 1);
  EXPECT_EQ(w.kt.Row(), 0);
  EXPECT_EQ(w.kt.Col(), 0);
  // Sheet index 1 does not exist until the caller adds it, so this write throws EXlsError.
  EXPECT_THROW(w.kt.AddData(std::string("b")), xls::EXlsError);
  w.book.AddSheet("dalsi");
  w.kt.AddData(std::string("b"));
  EXPECT_EQ(w.book.Sheets(1).AsString(0, 0), "b");
}

// A writer that provides no cell operation of its own.
class Bare : public web::TBCustomTable {};

TEST(TableWriterBase, OperationsAWriterLacksAreAbstract) {
  Bare bare;
  memtable::TkbmMemTable t;
  Build(t, {{"S", TFieldType::ftString, 10}}, {{std::string("a")}});
  const std::vector<std::function<void()>> calls = {
      [&] { bare.SaveToFile("x.xlsx"); },        [&] { bare.AddColumn(t.Fields(0)); },
      [&] { bare.AddColumnName("x"); },          [&] { bare.AddData(t.Fields(0)); },
      [&] { bare.AddData("[x]", t.Fields(0)); }, [&] { bare.AddData(std::string("x")); },
      [&] { bare.FormatBox(0, 0, 1, 1, 0); },    [&] { bare.NextRow(); },
  };
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_THROW(calls[i](), rtl::EAbstractError) << i;
}

} // namespace
