// The attendance grid filled from a day-row table of twelve rows, one for each kind of row and
// colour rule (the day of the month in column 0 names the row); the month bounds of an evaluation;
// the month arrows at the ends of the listed years.
#include "web/iwRelated.h"

#include <gtest/gtest.h>

#include "engine/aTableTypes.h"
#include "platform/rtl/formatdatetime.h"
#include "web/topFrame.h"

namespace web {
namespace {

using memtable::Value;

const double Day = rtl::EncodeDate(2024, 3, 4);

class AttendGrid : public ::testing::Test {
protected:
  AttendGrid() {
    engine::CreatekTb(kTb);
    kTb.Open();
    // Each row: its number and the fields that make it what it is; every row has a terminal.
    const std::vector<std::vector<std::pair<const char *, Value>>> rows = {
        {{"bUcet", int64_t{1}}, {"TYPDNE", int64_t{1}}, {"SALDO_KE_DNU", -0.5}},
        {{"bUcet", int64_t{2}}, {"TYPDNE", int64_t{3}}, {"SALDO_KE_DNU", 0.25}},
        {{"bUcet", int64_t{5}}, {"TYPDNE", int64_t{2}}},
        {{"PRAZDNYDEN", int64_t{1}}},
        {{"bEdit", int64_t{4}}},
        {{"bUcet", int64_t{3}}, {"PRIZNAK", int64_t{1}}},
        {{"PRICHOD", 0.3}, {"DT", Day + 0.3}, {"PRICHODS", "07:12"}},
        {{"ODCHOD", 0.6}, {"DT", Day + 15.0 / 86400}},
        {{"fondindex", int64_t{21}},
         {"TID", int64_t{0}},
         {"OBED", 0.5 / 24},
         {"OBEDi", int64_t{1}}},
        {{"DT", Day + 16.0 / 86400},
         {"PRESCAS", -0.01},
         {"OBED", 0.5 / 24},
         {"OBEDi", int64_t{0}},
         {"editoval", "ŽÁK Petr"},
         {"poznamka", "  "}},
        {{"bUcet", int64_t{3}}, {"poznamka", "<b>x</b> & \"Y\""}},
        {{"DT", Day}},
    };
    int n = 0;
    for (const auto &row : rows) {
      kTb.Append();
      kTb.FieldByName("CISLOVTYDNU").SetAsInteger(++n);
      kTb.FieldByName("GID").SetAsInteger(101);
      kTb.FieldByName("TID").SetAsInteger(1);
      for (const auto &[field, value] : row)
        kTb.FieldByName(field).SetValue(value);
      kTb.Post();
    }
  }

  // The rows shown, by their day-of-month cell.
  std::string Shown(bool jenVysledky, bool jenPrichodOdchod) {
    CopyAttendGrid(kTb, jenVysledky, jenPrichodOdchod, grid);
    std::string shown;
    for (int r = 1; r < grid.RowCount(); ++r)
      shown += (r > 1 ? "," : "") + grid.Cell(r, 0).Text;
    return shown;
  }

  // A cell's look: background, text colour, "b" for bold, the size when set.
  std::string Look(int row, int column) {
    const iw::TIWGridCell &cell = grid.Cell(row, column);
    return cell.BGColor + "/" + cell.Font.Color + (cell.Font.Bold ? "/b" : "") +
           (cell.Font.Size ? "/" + std::to_string(cell.Font.Size) : "");
  }

  memtable::TkbmMemTable kTb{"kTb"};
  iw::TIWAppForm form{"test"};
  iw::TIWGrid grid{form, "iwGR"};
};

TEST_F(AttendGrid, TheFiltersChooseTheRows) {
  const struct {
    bool vysledky, prichodOdchod;
    const char *rows;
  } cases[] = {
      {false, false, "1,2,3,4,5,6,7,8,9,10,11,12"},
      {true, false, "1,2,3,4,5,6"},
      {false, true, "7,8"},
      {true, true, "1,2,3,4,5,6,7,8"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Shown(c.vysledky, c.prichodOdchod), c.rows) << c.vysledky << c.prichodOdchod;
}

TEST_F(AttendGrid, HeaderTextsAndCells) {
  Shown(false, false);
  ASSERT_EQ(grid.ColumnCount(), 16);
  ASSERT_EQ(grid.RowCount(), 13);
  const char *header[] = {"",        "",        "Příchod",  "Odchod ", "Součet ", "Oběd   ",
                          "Den    ", "Přesčas", "Brána  ",  "Sonda  ", "Celkem ", "Plán   ",
                          "Saldo  ", "Čas    ", "Editoval", "Poznamky"};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(grid.Cell(0, c).Text, header[c]) << c;
    EXPECT_EQ(Look(0, c), "/#4B0082/b") << c;
  }
  const struct {
    int row, column;
    const char *text;
  } cells[] = {
      {7, 2, "07:12"},
      {7, 13, "07:12"},  // an arrival at 7:12
      {8, 13, ""},       // 15 seconds after midnight: a day's mark
      {10, 13, "00:00"}, // 16 seconds after midnight: a punch
      {12, 13, ""},      // midnight
      {1, 12, "-12:00"},
      {2, 12, "06:00"},
      {9, 5, "00:30"},
      {10, 14, "žák petr"},
      {11, 15, "<b>x</b> & \"y\""},
  };
  for (const auto &c : cells)
    EXPECT_EQ(grid.Cell(c.row, c.column).Text, c.text) << c.row << "/" << c.column;
}

TEST_F(AttendGrid, ColoursFollowTheRowsKinds) {
  Shown(false, false);
  const struct {
    int row, column;
    const char *look;
  } cells[] = {
      {1, 0, "#D3D3D3/#FF0000"},  // a total on a holiday: grey row, day in red
      {1, 1, "#FF0000/"},         // the holiday's day name on red
      {1, 12, "#D3D3D3/#FF0000"}, // a negative balance in red
      {2, 0, "#D3D3D3/#FF1493"},  // day type 3 in deep pink
      {2, 1, "#FF1493/"},
      {2, 12, "#D3D3D3/"},
      {3, 0, "#D3D3D3/"}, // day type 2 has no colour
      {3, 1, "#D3D3D3/"},
      {6, 4, "#FF0000/"}, // a flagged row is red all over, over the grey
      {6, 15, "#FF0000/"},
      {7, 2, "/"},
      {9, 2, "/#4169E1"}, // a fund row: royal blue, the fund in bold
      {9, 8, "/#4169E1/b"},
      {9, 9, "/#0000FF/b"}, // terminal 0
      {9, 5, "#0000FF/"},   // lunch with entitlement
      {10, 5, "#FF0000/"},  // lunch without
      {10, 7, "/#FF0000"},  // negative overtime
      {10, 14, "/#800000"}, // an editor
      {10, 15, "/"},        // a blank note
      {11, 15, "#D3D3D3/#800000"},
      {12, 13, "/#008000/10"}, // the time column always
      {4, 0, "/"},
  };
  for (const auto &c : cells)
    EXPECT_EQ(Look(c.row, c.column), c.look) << c.row << "/" << c.column;
}

TEST_F(AttendGrid, AnEmptyTableLeavesTheHeaderOnly) {
  kTb.EmptyTable();
  EXPECT_EQ(Shown(true, true), "");
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.Cell(0, 2).Text, "Příchod");
}

TEST(MonthBounds, FromJustAfterMidnightToTheLastDaysEnd) {
  const struct {
    uint16_t year, month;
    const char *start, *end;
  } cases[] = {
      {2024, 2, "1.2.2024 00:00:00.000", "29.2.2024 23:59:51.360"},
      {2023, 12, "1.12.2023 00:00:00.000", "31.12.2023 23:59:51.360"},
  };
  for (const auto &c : cases) {
    rtl::TDateTime start = 0, end = 0;
    Vrat_Zac_Kon_Mes(c.year, c.month, start, end);
    EXPECT_EQ(rtl::FormatDateTime("d.m.yyyy hh:nn:ss.zzz", start), c.start);
    EXPECT_EQ(rtl::FormatDateTime("d.m.yyyy hh:nn:ss.zzz", end), c.end);
    EXPECT_GT(start, rtl::EncodeDate(c.year, c.month, 1));
  }
}

TEST(MonthArrows, StopAtTheEndsOfTheListedYears) {
  iw::TIWAppForm form("test");
  iw::TIWComboBox rok(form, "iwRok"), mesic(form, "iwMesic");
  for (int y = 2020; y <= 2026; ++y)
    rok.Add(std::to_string(y), y);
  for (int m = 1; m <= 12; ++m)
    mesic.Add(std::to_string(m), m);
  const struct {
    int year, month;
    bool forward;
    int toYear, toMonth;
  } cases[] = {
      {0, 0, false, 0, 0},  {0, 1, false, 0, 0}, {1, 0, false, 0, 11},
      {6, 11, true, 6, 11}, {5, 11, true, 6, 0}, {3, 4, true, 3, 5},
  };
  for (const auto &c : cases) {
    rok.ItemIndex = c.year;
    mesic.ItemIndex = c.month;
    if (c.forward)
      MonthForward(rok, mesic);
    else
      MonthBack(rok, mesic);
    EXPECT_EQ(rok.ItemIndex, c.toYear) << c.year << "/" << c.month;
    EXPECT_EQ(mesic.ItemIndex, c.toMonth) << c.year << "/" << c.month;
  }
}

} // namespace
} // namespace web
