/*
 * Fills web grids from data module tables: a presence-test grid of five text columns, and a
 * 16-column attendance grid. In the attendance grid, row 0 holds the captions and each accepted
 * record becomes one row, coloured by its flag fields. MamTisknout decides which records are
 * accepted. The parameterless CopyAttendGrid takes the day-row table and both filters from the
 * data module and the session. Vrat_Zac_Kon_Mes gives the time span of a month.
 */
#include "web/iwRelated.h"

#include "core/oc.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/strutils.h"

namespace web {

// The row count is set from RecordCount before the walk, and the table's cursor is left at its
// end.
int copyGridPrit(memtable::TkbmMemTable &ADataSet, iw::TIWGrid &AGrid) {
  AGrid.Clear();
  AGrid.SetRowCount(ADataSet.RecordCount());
  AGrid.SetColumnCount(5);
  int r = 0;
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next(), ++r) {
    AGrid.Cell(r, 0).Text = ADataSet.FieldByName("PR").AsString();
    AGrid.Cell(r, 1).Text = ADataSet.FieldByName("JM").AsString();
    AGrid.Cell(r, 2).Text = ADataSet.FieldByName("BRANA").AsString();
    AGrid.Cell(r, 3).Text = ADataSet.FieldByName("SONDA").AsString();
    const memtable::TField &datim = ADataSet.FieldByName("DATIM");
    // A null DATIM gives an empty cell instead of a converted date.
    AGrid.Cell(r, 4).Text = datim.IsNull() ? "" : rtl::DateTimeToStr(datim.AsDateTime());
  }
  return AGrid.RowCount();
}

} // namespace web

namespace web {

namespace {

// Both Zahlavi_Texty and the texts array in Radek are indexed by this count, so their column
// orders must match.
constexpr int AttendColumns = 16;
// Captions of the 16 columns; the middle ones padded to seven characters.
const char *const Zahlavi_Texty[AttendColumns] = {
    "",        "",        "Příchod", "Odchod ", "Součet ", "Oběd   ", "Den    ",  "Přesčas",
    "Brána  ", "Sonda  ", "Celkem ", "Plán   ", "Saldo  ", "Čas    ", "Editoval", "Poznamky"};

constexpr const char *LightGray = "#D3D3D3";
constexpr const char *Red = "#FF0000";
constexpr const char *DeepPink = "#FF1493";
constexpr const char *RoyalBlue = "#4169E1";
constexpr const char *Blue = "#0000FF";
constexpr const char *Green = "#008000";
constexpr const char *Maroon = "#800000";
constexpr const char *Indigo = "#4B0082";

int64_t Int(memtable::TkbmMemTable &kTb, const char *field) {
  return kTb.FieldByName(field).AsInteger();
}
double Num(memtable::TkbmMemTable &kTb, const char *field) {
  return kTb.FieldByName(field).AsFloat();
}
std::string Text(memtable::TkbmMemTable &kTb, const char *field) {
  return kTb.FieldByName(field).AsString();
}

// True for an empty text as well as for one of spaces, tabs and line breaks only.
bool Blank(const std::string &text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

void Zahlavi(iw::TIWGrid &AGrid) {
  for (int c = 0; c < AttendColumns; ++c) {
    iw::TIWGridCell &cell = AGrid.Cell(0, c);
    cell.Text = Zahlavi_Texty[c];
    cell.Font.Bold = true;
    cell.Font.Color = Indigo;
  }
}

// Overwrites the background of all 16 cells, so a later call or a later per-cell background wins.
void setRowColor(iw::TIWGrid &AGrid, int r, const char *AColor) {
  for (int c = 0; c < AttendColumns; ++c)
    AGrid.Cell(r, c).BGColor = AColor;
}

// The time of a punch when it has one: a time within 15 seconds after midnight is a day's mark.
std::string Cas(double dt) {
  // For example, 0.25 of a day gives "06:00", while a value lying exactly on midnight gives "".
  return rtl::Frac(dt) > 15.0 / 86400 ? rtl::FormatDateTime("hh:mm", dt) : "";
}

void Radek(memtable::TkbmMemTable &kTb, iw::TIWGrid &AGrid, int r) {
  const std::string texts[AttendColumns] = {
      Text(kTb, "CISLOVTYDNU"),
      Text(kTb, "DENVTYDNU"),
      Text(kTb, "PRICHODS"),
      Text(kTb, "ODCHODS"),
      Text(kTb, "SOUCETS"),
      core::FloatToTime(Num(kTb, "OBED")),
      Text(kTb, "DENS"),
      Text(kTb, "PRESCASS"),
      Text(kTb, "TLD"),
      Text(kTb, "SONDA"),
      core::FloatToTime(Num(kTb, "SOUCET_KE_DNU")),
      core::FloatToTime(Num(kTb, "PLAN_KE_DNU")),
      core::FloatToTime(Num(kTb, "SALDO_KE_DNU")),
      Cas(Num(kTb, "DT")),
      rtl::AnsiLowerCase(Text(kTb, "editoval")),
      rtl::AnsiLowerCase(Text(kTb, "poznamka")),
  };
  for (int c = 0; c < AttendColumns; ++c)
    AGrid.Cell(r, c).Text = texts[c];

  // The rules run in order, and later ones override earlier ones. A flagged row is red even when
  // bUcet would grey it, and the cell colours below replace the row background where they set one.
  if (Int(kTb, "bUcet") > 0)
    setRowColor(AGrid, r, LightGray);
  if (Int(kTb, "PRIZNAK") > 0)
    setRowColor(AGrid, r, Red);
  // Only day types 1 and 3 are marked: red or deep pink on the day number's font and on the
  // weekday's background.
  if (const int64_t typDne = Int(kTb, "TYPDNE"); typDne == 1 || typDne == 3) {
    const char *color = typDne == 1 ? Red : DeepPink;
    AGrid.Cell(r, 0).Font.Color = color;
    AGrid.Cell(r, 1).BGColor = color;
  }
  if (Int(kTb, "fondindex") > 0) {
    for (int c : {2, 3, 4, 6, 8})
      AGrid.Cell(r, c).Font.Color = RoyalBlue;
    AGrid.Cell(r, 8).Font.Bold = true;
  }
  if (Num(kTb, "obed") > 0) {
    // An obedi of 1 paints the lunch cell blue and 0 paints it red. Any other value keeps the
    // row's background.
    if (const int64_t obedi = Int(kTb, "obedi"); obedi == 0 || obedi == 1)
      AGrid.Cell(r, 5).BGColor = obedi == 1 ? Blue : Red;
  }
  if (Num(kTb, "prescas") < 0)
    AGrid.Cell(r, 7).Font.Color = Red;
  if (Int(kTb, "TID") == 0) {
    AGrid.Cell(r, 9).Font.Color = Blue;
    AGrid.Cell(r, 9).Font.Bold = true;
  }
  if (Num(kTb, "SALDO_KE_DNU") < 0)
    AGrid.Cell(r, 12).Font.Color = Red;
  AGrid.Cell(r, 13).Font.Size = 10;
  AGrid.Cell(r, 13).Font.Color = Green;
  // Only non-blank editor and note texts turn maroon.
  for (int c : {14, 15})
    if (!Blank(texts[c]))
      AGrid.Cell(r, c).Font.Color = Maroon;
}

} // namespace

bool MamTisknout(memtable::TkbmMemTable &kTb, bool AJenVysledky, bool AJenPrichodOdchod) {
  if (!AJenVysledky && !AJenPrichodOdchod)
    return true;
  if (AJenVysledky) {
    const int64_t bUcet = Int(kTb, "bUcet");
    // Among bUcet values, only 1, 2 and 5 pass this test by themselves.
    if (bUcet == 1 || bUcet == 2 || bUcet == 5 || Int(kTb, "prazdnyden") > 0 ||
        Int(kTb, "bEdit") == 4 || Int(kTb, "priznak") > 0)
      return true;
  }
  return AJenPrichodOdchod && (Num(kTb, "Prichod") > 0 || Num(kTb, "Odchod") > 0);
}

void CopyAttendGrid(memtable::TkbmMemTable &kTb, bool AJenVysledky, bool AJenPrichodOdchod,
                    iw::TIWGrid &AGrid) {
  // The header row stays even for an empty table. The grid is sized for every record, then cut to
  // the rows written: 30 records with 12 accepted leave 13 rows.
  AGrid.Clear();
  AGrid.SetColumnCount(AttendColumns);
  AGrid.SetRowCount(1);
  AGrid.UseHeaderRow = true;
  Zahlavi(AGrid);
  if (kTb.RecordCount() == 0)
    return;
  kTb.First();
  AGrid.SetRowCount(kTb.RecordCount() + 1);
  int r = 1;
  for (; !kTb.Eof(); kTb.Next())
    if (MamTisknout(kTb, AJenVysledky, AJenPrichodOdchod))
      Radek(kTb, AGrid, r++);
  AGrid.SetRowCount(r);
}

void CopyAttendGrid(iw::TIWGrid &AGrid) {
  // The filters come from the session, so the grid follows the choices stored there.
  const TIWUserSession &session = UserSession();
  CopyAttendGrid(Dmd().kTb, session.f_jen_vysledky, session.f_jen_prichod_odchod, AGrid);
}

void Vrat_Zac_Kon_Mes(uint16_t ARok, uint16_t AMesic, rtl::TDateTime &AZac, rtl::TDateTime &AKon) {
  // AZac lies 1e-11 of a day after the first midnight. AKon is 0.9999 of a day into the last day,
  // and DaysInAMonth gives 29 for a leap February.
  AZac = rtl::EncodeDate(ARok, AMesic, 1) + 1e-11;
  AKon = rtl::EncodeDate(ARok, AMesic, rtl::DaysInAMonth(ARok, AMesic)) + 0.9999;
}

} // namespace web
