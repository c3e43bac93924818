// The attendance sheet export: band layout of the two sheets and the cell formats of the writer's
// callbacks.
#include "web/aExport.h"

#include <cmath>
#include <string_view>

#include "core/oc.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace web {

namespace {

// Colours are written as 0xRRGGBB, which the names bear out: kRed sets only the high byte and
// kBlue only the low one.
constexpr xls::Color kWhite = 0xFFFFFF;
constexpr xls::Color kBlack = 0x000000;
constexpr xls::Color kRed = 0xFF0000;
constexpr xls::Color kMagenta = 0xFF00FF;
constexpr xls::Color kBlue = 0x0000FF;
constexpr xls::Color kTeal = 0x008080;
constexpr xls::Color kSilver = 0xC0C0C0;
constexpr xls::Color kGreen = 0x008000;

// A column of a text of n characters is n * 260 wide, in 1/256 of a character.
constexpr int kWidthPerChar = 260;
// All three widths use the same unit as kWidthPerChar: 1300 is 5 characters at 260, 1040 is 4 and
// 1820 is 7.
constexpr int kDayWidth = 1300;
constexpr int kDayNumberWidth = 1040;
constexpr int kTotalWidth = 1820;

// Day types of TYPDNE that colour the day number.
constexpr int64_t kWeekend = 1;
// Other TYPDNE values give a black day number with a black border and no fill.
constexpr int64_t kHoliday = 3;

// Rows are kept when bUcet is 1, 2, 5 or 6, or when PrazdnyDen is positive. Run sets this filter
// on kTb, but it takes effect only while Filtered is true.
constexpr std::string_view kPrintFilter =
    "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)";

// The only kTb fields the day-row band shows. SetEnabledHeader hides every other field for as long
// as the band lives.
constexpr std::string_view kDetailFields =
    "CISLOVTYDNU;DENVTYDNU;PRICHODS;ODCHODS;SOUCETS;DENS;TLD;SONDA;eTime;soucet_ke_dnu;"
    "plan_ke_dnu;saldo_ke_dnu;editoval";

// At most one minute counts as nothing.
bool AtMostAMinute(double value) { return std::fabs(value * 1440) <= 1; }

// Draws thin lines in one colour on the outer edge and on every inner edge of the range the format
// is later applied to.
void AddBorders(xls::Format &format, xls::Color color) {
  format.Borders(xls::BorderEdges::Outline, xls::BorderLine::Thin, color)
      .Borders(xls::BorderEdges::Inside, xls::BorderLine::Thin, color);
}

// Returns 0 for a column with no width set yet, so any positive width is larger and gets set.
int ColumnWidth(xls::Sheet &sheet, int col) {
  const auto &widths = sheet.ColumnWidths();
  const auto it = widths.find(col);
  return it == widths.end() ? 0 : it->second;
}

} // namespace

// The exporter owns the table writer. The writer writes into the caller's workbook.
TXlsExport::TXlsExport(xls::Workbook &workbook)
    : eXls(std::make_unique<TBXLSCustomTable>(workbook)) {}

TXlsExport::~TXlsExport() = default;

// The missing-table check comes before any state is set, so a failed call leaves the writer as it
// was. The callbacks capture this, and they live no longer than the writer the exporter owns.
void TXlsExport::PrepareWriter(bool shift) {
  if (Bazen == nullptr)
    throw rtl::Exception("Nastavte seznam osob (property Bazen)");
  fShiftBands = shift;
  eXls->setDataSet(Bazen);
  eXls->OnData = [this](memtable::TField &Field, xls::Workbook &Xwr, int Sheet, int ACol,
                        int ARow) { DoXlsData(Field, Xwr, Sheet, ACol, ARow); };
  eXls->OnRow = [this](const RXlsData &AValue) { DoNextRow(AValue); };
  // The shift sheet's field texts lose their diacritics.
  eXls->ReplaceCzech = shift;
}

// NewBand's getDataSet asserts a non-null table, so kTb must be set before this call.
// SetEnabledHeader needs the band's dataset already in place, because it saves and changes that
// table's field visibility.
std::unique_ptr<TBand> TXlsExport::NewDetail(const std::string &translation,
                                             const std::string &line) {
  auto band = NewBand(kTb, translation, line);
  band->SetEnabledHeader(kDetailFields);
  band->OnData = [this](memtable::TField &Field, const std::string &Msg) { OnData(Field, Msg); };
  return band;
}

// The order matters. getTable first takes the writer's dataset, getDataSet then replaces it with
// this band's table, and only then does getTranslate relabel the fields of the right table.
std::unique_ptr<TBand> TXlsExport::NewBand(memtable::TkbmMemTable *dataSet,
                                           const std::string &translation,
                                           const std::string &line) {
  auto band = std::make_unique<TBand>();
  band->getTable(eXls.get());
  band->getDataSet(dataSet);
  band->getTranslate(translation);
  band->LI = {line};
  return band;
}

// A null result means the band is left out. Every caller checks for it, and Run skips null bands.
std::unique_ptr<TBand> TXlsExport::NewResultBand(memtable::TkbmMemTable *dataSet,
                                                 const std::string &translation,
                                                 const std::string &line) {
  if (dataSet == nullptr)
    return nullptr;
  auto band = NewBand(dataSet, translation, line);
  band->AutoSize = false;
  band->OnBeforeHeader = [this](TBCustomTable &KT, memtable::TkbmMemTable &fds) {
    OnBeforeVysledky(KT, fds);
  };
  band->onEof = [this](TBand &b, TBCustomTable &KT, memtable::TkbmMemTable &fds) {
    OnEof(b, KT, fds);
  };
  return band;
}

// The diacritics are removed from DatumS in place, so a second call finds nothing left to change.
// In the title line, each run of "-" cells becomes a merged range ahead of the next cell. Only the
// per-person layout gets a page switch before each title.
void TXlsExport::NewMaster(Bands &b, TExportType exType, const std::string &translation) {
  b.Master = NewBand(Bazen, translation, "");
  b.Master->SetEnabledHeader("PR;JM;TI");
  DatumS = rtl::RemoveCzechDiacritics(DatumS);
  b.Master->LI = {rtl::Format("-;-;-;-;-;[PR];-;-;-;[JM] %s;-;-;[TI]", {DatumS})};
  b.Master->AutoSize = false;
  switch (exType) {
  case TExportType::eOs:
    break;
  case TExportType::eSk:
    b.Master->OnBeforeHeader = [this](TBCustomTable &KT, memtable::TkbmMemTable &fds) {
      onBeforeHeader(KT, fds);
    };
    break;
  }
}

// The detail band is always first and is added without a null check. The optional bands follow in
// a fixed order: results, funds, shifts, overtime. The filter is set before anything is written,
// so the day rows written are the filtered ones.
void TXlsExport::Run(Bands &b, TExportType exType) {
  std::vector<TBand *> data{b.Detail.get()};
  for (TBand *band : {b.DFooter.get(), b.Fondy.get(), b.Smeny.get(), b.SmenyPR.get()})
    if (band != nullptr)
      data.push_back(band);
  b.triD = std::make_unique<TTriBand>();
  for (TBand *band : data)
    b.triD->AddData(band);
  kTb->SetFilter(kPrintFilter);
  kTb->SetFiltered(Filtered);
  switch (exType) {
  case TExportType::eOs:
    b.triD->Header = b.Master.get();
    b.triD->Prep2();
    break;
  case TExportType::eSk:
    b.triM = std::make_unique<TTriBand>();
    b.triM->AddData(b.Master.get());
    Bazen->First();
    b.triM->Child = b.triD.get();
    b.triM->Prep2();
    break;
  }
}

// The bands in b are freed when this call ends, which puts back the visibility of kTb's and
// Bazen's fields. kTb and the results table are moved to their first row before Run, so the bands
// start at the top.
void TXlsExport::xExport(TExportType exType) {
  PrepareWriter(false);
  Bands b;
  NewMaster(b, exType, rtl::RemoveCzechDiacritics("PR=Příjmení;JM=Jméno;TI=Titul"));
  b.Detail = NewDetail(
      rtl::RemoveCzechDiacritics("CISLOVTYDNU=č.;DENVTYDNU=d.;PRICHODS=Př.;ODCHODS=Od.;SOUCETS=Sč.;"
                                 "DENS=Den;TLD=Brána;SONDA=Sonda;eTIME=čas;SOUCET_KE_DNU=Součet;"
                                 "PLAN_KE_DNU=Plán;SALDO_KE_DNU=Saldo"),
      "[CISLOVTYDNU];[DENVTYDNU];[PRICHODS];[ODCHODS];[SOUCETS];[DENS];[TLD];"
      "[SONDA];[eTIME];[SOUCET_KE_DNU];[PLAN_KE_DNU];[SALDO_KE_DNU];[EDITOVAL]");
  b.Detail->onEof = [this](TBand &band, TBCustomTable &KT, memtable::TkbmMemTable &fds) {
    OnEof(band, KT, fds);
  };
  kTb->First();
  b.DFooter = NewResultBand(kVysledky, "NAME=Položka;Value=Celkem", "~;-;-;-;-;[NAME];-[VALUE]");
  if (b.DFooter) {
    b.DFooter->setStartCol(0);
    kVysledky->First();
  }
  b.Fondy = NewResultBand(kVysFond, "FONDNAME=Fond;PoPa=PoPá;Sv=Svátek;foDen=+Den;foPlan=-Plán",
                          "~;-;-;-;-;[FONDNAME];[PoPa];[SoNe];[Sv];[foDen];[foPlan]");
  if (b.Fondy)
    kVysFond->First();
  Run(b, exType);
  switch (exType) {
  case TExportType::eOs:
    break;
  case TExportType::eSk:
    XWr().Clear();
    break;
  }
  kTb->SetFiltered(Filtered);
}

// The shift variant has extra day columns, and the results by shift appear twice from kSmeny: once
// with the shift fields and once with the overtime fields. ReplaceCzech is on, so those field
// texts lose their diacritics.
void TXlsExport::xExportShift(TExportType exType) {
  PrepareWriter(true);
  {
    Bands b;
    NewMaster(b, exType, "PR=Přijímení;JM=Jméno;TI=Titul");
    b.Detail =
        NewDetail("CISLOVTYDNU=c.;DENVTYDNU=d.;PRICHODS=Pr.;ODCHODS=Od.;SOUCETS=Sc.;DENS=Den;"
                  "TLD=Brána;SONDA=Sonda;eTIME=cas;SMENAS=Smena;PRESCASS=Pr.;"
                  "SOUCET_KE_DNU=Soucet;PLAN_KE_DNU=Plán;SALDO_KE_DNU=Saldo",
                  "[CISLOVTYDNU];[DENVTYDNU];[PRICHODS];[ODCHODS];[SOUCETS];[DENS];[PRESCASS];"
                  "[TLD];[SONDA];[eTIME];[SOUCET_KE_DNU];[PLAN_KE_DNU];[SALDO_KE_DNU];"
                  "[EDITOVAL];[SMENAS]");
    b.DFooter =
        NewResultBand(kVysledky, "NAME=Položka;Value=Celkem", ";~;-;-;-;-;-;-;-;[NAME];[VALUE]");
    b.Fondy = NewResultBand(
        kVysFond, "~;-;FONDNAME=Fond;PoPa=PoPá;SoNe=Víkend;Sv=Svátek;foDen=+Den;foPlan=Plán;-;-",
        "~;-;[FONDNAME];[PoPa];[SoNe];[Sv];[foDen];[foPlan];-;-");
    b.Smeny =
        NewResultBand(kSmeny, "~;-;SMS=Směna;PoPa=PoPá;So=So.;Ne=Ne.;Sv=Sv.;SmCelkem=Celkem;-;-",
                      "~;-;[SMS];[PoPa];[So];[Ne];[Sv];[smCelkem];-;-");
    b.SmenyPR = NewResultBand(
        kSmeny, "~;-;SMS=Přesčas;PPoPa=PoPá;PSo=So.;PNe=Ne.;PSv=Sv.;PrCelkem=Celkem;-;-",
        "~;-;[SMS];[PPoPa];[PSo];[PNe];[PSv];[PrCelkem];-;-;");
    Run(b, exType);
    kTb->SetFiltered(false);
  }
  // The day rows stay: the page still shows them, and a second download must write them again.
  kTb->First();
  for (memtable::TkbmMemTable *table : {kVysledky, kVysFond})
    if (table != nullptr)
      table->First();
}

// Value, Ne, SoNe and Sv count as times in any table. The other amount names count only in the
// shift export, and only for kSmeny's fields. For example, PoPa is a time in kSmeny but not in
// kVysFond.
bool TXlsExport::IsResultTime(const memtable::TField &Field) const {
  const std::string &name = Field.FieldName();
  if (name == "Value" || name == "Ne" || name == "SoNe" || name == "Sv")
    return true;
  // The shift bands show every amount as a time, not only Ne and Sv.
  if (!fShiftBands || kSmeny == nullptr || &Field.DataSet() != kSmeny)
    return false;
  for (const char *amount : {"PoPa", "So", "SmCelkem", "PPoPa", "PSo", "PNe", "PSv", "PrCelkem"})
    if (name == amount)
      return true;
  return false;
}

// Called for each cell after the writer has written it, and it styles that cell by field name. The
// workbook has one shared format editor, so every branch clears it before setting its own style.
// Fnt carries a colour between cells: SONDA resets it to black, each total over a minute sets it,
// and editoval uses it. With the day line's order, editoval therefore takes the colour of the last
// total that exceeded a minute.
void TXlsExport::DoXlsData(memtable::TField &Field, xls::Workbook &Xwr, int Sheet, int ACol,
                           int ARow) {
  const std::string &name = Field.FieldName();
  xls::Sheet &sheet = Xwr.Sheets(Sheet);
  xls::FormatEditor &fmt = Xwr.CmdFormat();
  memtable::TkbmMemTable &row = Field.DataSet();
  if (name == "PR" || name == "JM" || name == "TI") {
    fmt.Clear().FontName("Arial").FontSize(16).Bold().FontColor(kWhite).Fill(kTeal);
    fmt.Apply(ARow, ACol);
  } else if (name == "SONDA") {
    // A priznak above 3 makes the probe cell bold and red.
    if (row.FieldByName("priznak").AsInteger() > 3) {
      Fnt = kRed;
      fmt.Clear().Bold().FontColor(kRed);
      fmt.Apply(ARow, ACol);
    }
    Fnt = kBlack;
  } else if (name == "DENVTYDNU") {
    fmt.Clear();
    // The width is set again on every row, so the column keeps this constant width.
    sheet.SetColumnWidth(ACol, kDayWidth);
    fmt.Apply(ARow, ACol);
  } else if (name == "CISLOVTYDNU") {
    fmt.Clear().FontColor(kBlack);
    xls::Color border = kBlack;
    const int64_t dayType = row.FieldByName("TYPDNE").AsInteger();
    // Weekends get a red fill and holidays a magenta fill, both with white text, and the border
    // matches the fill.
    if (dayType == kWeekend || dayType == kHoliday) {
      border = dayType == kWeekend ? kRed : kMagenta;
      fmt.FontColor(kWhite).Fill(border);
    }
    sheet.SetColumnWidth(ACol, kDayNumberWidth);
    AddBorders(fmt, border);
    fmt.Apply(ARow, ACol);
  } else if (name == "eTime") {
    // The cell is overwritten with the value as hours:minutes text.
    sheet.SetValue(ARow, ACol, core::FloatToTime(Field.AsFloat()));
    sheet.SetColumnWidth(ACol, kDayWidth);
  } else if (name == "TLD") {
    // A non-negative fondindex marks the gate cell with small bold blue text inside a blue frame.
    if (row.FieldByName("fondindex").AsInteger() >= 0) {
      fmt.Clear().FontSize(9).Bold().FontColor(kBlue);
      AddBorders(fmt, kBlue);
      fmt.Apply(ARow, ACol);
    }
  } else if (name == "soucet_ke_dnu" || name == "plan_ke_dnu" || name == "saldo_ke_dnu") {
    const double value = Field.AsFloat();
    // Values within a minute either way keep the default format and leave the column width alone.
    // For example, 0.0005 of a day is 0.72 minutes and stays plain. The time text is written in
    // both cases.
    if (!AtMostAMinute(value)) {
      Fnt = value < 0 ? kRed : kBlack;
      fmt.Clear().FontColor(Fnt);
      fmt.Apply(ARow, ACol);
      sheet.SetColumnWidth(ACol, kTotalWidth);
    }
    sheet.SetValue(ARow, ACol, core::FloatToTime(value));
  } else if (name == "editoval") {
    fmt.Clear().FontColor(Fnt);
    fmt.Apply(ARow, ACol);
    // Utf8Length counts characters, not bytes. For example, 10 characters give (10 + 4) * 260 =
    // 3640. The width only ever grows, so the column fits the longest editor name.
    const int width = static_cast<int>(rtl::Utf8Length(Field.AsString()) + 4) * kWidthPerChar;
    if (width > ColumnWidth(sheet, ACol))
      sheet.SetColumnWidth(ACol, width);
  } else if (IsResultTime(Field)) {
    const double value = Field.AsFloat();
    // A result within a minute becomes an empty cell. A larger one becomes right-aligned time
    // text, red when negative.
    if (AtMostAMinute(value)) {
      sheet.SetValue(ARow, ACol, std::string());
    } else {
      fmt.Clear().Bold(false).FontColor(value < 0 ? kRed : kBlack).AlignRight();
      fmt.Apply(ARow, ACol);
      sheet.SetValue(ARow, ACol, core::FloatToTime(value));
    }
    Fnt = kBlack;
  }
  fSheet = Sheet;
}

void TXlsExport::DoNextRow(const RXlsData &AValue) {
  // AColE is taken from every row, before the checks below, so OnEof's frame ends at the cursor
  // column of the last row.
  AColE = AValue.ACol;
  memtable::TField *kind = AValue.fds != nullptr ? AValue.fds->FindField("bUcet") : nullptr;
  // Only data rows whose bUcet is 1 are shaded. Header rows and rows of tables without bUcet
  // return here.
  if (kind == nullptr || kind->AsInteger() != 1 || AValue.MachineState != TReportState::stWriteData)
    return;
  xls::FormatEditor &fmt = AValue.xWr->CmdFormat();
  fmt.Clear().Fill(kSilver);
  AddBorders(fmt, kBlack);
  // The silver fill runs from column 2 to the column before the cursor, and only when that range
  // has at least one column.
  if (AValue.ACol - 1 >= 2)
    fmt.ApplyRow(AValue.ARow, 2, AValue.ACol - 1);
  // The format is cleared again so that later cells do not inherit the fill.
  fmt.Clear();
}

void TXlsExport::OnBeforeVysledky(TBCustomTable &KT, memtable::TkbmMemTable &) {
  KT.NextRow();
  KT.NextRow();
  // ARowS is the header's row, after the two empty rows.
  ARowS = KT.Row();
}

void TXlsExport::OnEof(TBand &, TBCustomTable &KT, memtable::TkbmMemTable &) {
  // The row before the cursor is the band's last written row. For example, a header at row 40 with
  // three data rows leaves the cursor at 44, so ARowE is 43. The box spans columns AColS through
  // AColE - 1.
  ARowE = KT.Row() - 1;
  xls::FormatEditor &fmt = XWr().CmdFormat();
  fmt.Clear().Borders(xls::BorderEdges::Outline, xls::BorderLine::Medium, kGreen);
  fmt.ApplyBox(ARowS, AColS, ARowE, AColE - 1);
}

void TXlsExport::OnData(memtable::TField &Field, const std::string &) {
  Field.DataSet().FieldByName("bUcet").AsInteger();
}

void TXlsExport::onBeforeHeader(TBCustomTable &, memtable::TkbmMemTable &fds) {
  // The new page is named by the person's PR value, a space, and the PID value.
  eXls->NewPage(fds.FieldByName("PR").AsString() + " " + fds.FieldByName("PID").AsString());
}

} // namespace web
