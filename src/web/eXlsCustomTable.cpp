/*
 * Writes field values into the current sheet at the cursor ARow/ACol. There are three ways to
 * write a cell: typed cells through TypedValue, formatted cells whose field text replaces "[x]"
 * through FieldText, and plain text. After a cell, AutoSize may widen its column. Field cells then
 * call OnData, and the cursor advances. NextRow calls OnRow with the position at the end of the
 * row, then moves to the next row. Every format goes through the workbook's single format editor,
 * so each writer clears it before setting its own properties.
 */
#include "web/eXlsCustomTable.h"

#include <cmath>
#include <optional>

#include "platform/rtl/diacritics.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace web {

namespace {

using memtable::TFieldType;

// A column of a text of n characters is n * 260 wide, in 1/256 of a character.
constexpr int kWidthPerChar = 260;

// Any type for which a switch below reaches its end, rather than returning, raises this.
EXLSTableException UnknownType(const memtable::TField &Field) {
  return EXLSTableException(UnknownTypeText(Field));
}

// The text of `format` for a date or date-time above 1; none for 1 and below, which stand for
// "no date".
std::optional<std::string> DateText(const char *format, double value) {
  if (value > 1)
    return rtl::FormatDateTime(format, value);
  return std::nullopt;
}

// The field's text as a formatted cell shows it; none where no cell is written.
std::optional<std::string> FieldText(const memtable::TField &Field) {
  // ftTime is shown as the absolute number of days, not as a clock time. ftFMTBcd is shown as a
  // date-time. ftBoolean and ftCurrency raise here, although a typed cell writes booleans.
  switch (Field.DataType()) {
  case TFieldType::ftString:
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftAutoInc:
  case TFieldType::ftFloat:
  case TFieldType::ftWideString:
    return Field.AsString();
  case TFieldType::ftDate:
    return DateText("dd.mm.yyyy", Field.AsFloat());
  case TFieldType::ftTime:
    return rtl::FloatToStr(std::fabs(Field.AsFloat()));
  case TFieldType::ftDateTime:
  case TFieldType::ftFMTBcd:
    return DateText("dd.mm.yyyy hh:mm", Field.AsFloat());
  case TFieldType::ftUnknown:
  case TFieldType::ftWord:
  case TFieldType::ftBoolean:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
  case TFieldType::ftBytes:
  case TFieldType::ftLargeint:
  case TFieldType::ftTimeStamp:
    break;
  }
  throw UnknownType(Field);
}

// The value a typed cell holds; none where no cell is written.
std::optional<xls::CellValue> TypedValue(const memtable::TField &Field, bool replaceCzech) {
  // Integers become doubles. A date becomes "dd.mm.yyyy" text, not a date value. A date-time keeps
  // only its "hh:mm". ftWideString raises here, although FieldText accepts it.
  switch (Field.DataType()) {
  case TFieldType::ftString:
    return replaceCzech ? rtl::RemoveCzechDiacritics(Field.AsString()) : Field.AsString();
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftAutoInc:
    return static_cast<double>(Field.AsInteger());
  case TFieldType::ftBoolean:
    return Field.AsBoolean();
  case TFieldType::ftFloat:
    return Field.AsFloat();
  case TFieldType::ftDate: {
    const auto text = DateText("dd.mm.yyyy", Field.AsFloat());
    // A date of 1 or below gives no value, so the cell keeps whatever it held.
    return text ? std::optional<xls::CellValue>(*text) : std::nullopt;
  }
  case TFieldType::ftTime:
    return std::fabs(Field.AsFloat());
  case TFieldType::ftDateTime: {
    const auto text = DateText("hh:mm", Field.AsFloat());
    return text ? std::optional<xls::CellValue>(*text) : std::nullopt;
  }
  case TFieldType::ftUnknown:
  case TFieldType::ftWord:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
  case TFieldType::ftBytes:
  case TFieldType::ftWideString:
  case TFieldType::ftLargeint:
  case TFieldType::ftTimeStamp:
  case TFieldType::ftFMTBcd:
    break;
  }
  throw UnknownType(Field);
}

} // namespace

TBXLSCustomTable::TBXLSCustomTable(xls::Workbook &xWr) : fxWr(xWr) {
  fxWr.Clear();
  // Puts the cursor on StartROW/StartCOL and starts the column widths from zero.
  Odradkuj();
  fxWr.CmdFormat().BeginEdit(0);
}

void TBXLSCustomTable::SaveToFile(const std::string &FileName) { fxWr.SaveToFile(FileName); }

void TBXLSCustomTable::Odradkuj() {
  ARow = StartROW;
  ACol = StartCOL;
  ColStep = 1;
  ClearColMax();
}

void TBXLSCustomTable::ClearColMax() { colMaxWidth.fill(0); }

void TBXLSCustomTable::NewPage(const std::string &Name) {
  // The sheet renamed is the last one by count, which need not be the sheet fSheet points at.
  fxWr.Sheets(fxWr.SheetCount() - 1).SetName(Name);
  ++fSheet;
  Odradkuj();
}

void TBXLSCustomTable::WriteDataHeader() {
  writeDataHeader();
  ACol = 0;
  ++ARow;
}

xls::Sheet &TBXLSCustomTable::CurrentSheet() const { return fxWr.Sheets(fSheet); }

void TBXLSCustomTable::MergeCells(int AColStart, int Count) {
  // The merge covers Count + 1 columns. For example, AColStart 2 with Count 1 merges columns 2 and
  // 3, matching a run of one "-" marker.
  CurrentSheet().Merge(ARow, AColStart, ARow, AColStart + Count);
}

void TBXLSCustomTable::DoResolveData(memtable::TField &Field) {
  if (OnData)
    OnData(Field, fxWr, fSheet, ACol, ARow);
}

void TBXLSCustomTable::AddColumn(memtable::TField &Field) { AddColumnName(Field.DisplayName()); }

void TBXLSCustomTable::AddColumnName(const std::string &FieldName) {
  // "[X]" or "a[X]b" gives the name X. "[]" or a "[" with no later "]" leaves the name empty, so
  // the whole text is written as it stands.
  std::string name;
  if (const size_t open = FieldName.find('['); open != std::string::npos)
    if (const size_t close = FieldName.find(']', open + 1); close != std::string::npos)
      name = FieldName.substr(open + 1, close - open - 1);
  if (!name.empty()) {
    // A name that is not a field leaves the cell unwritten. The bold format is still applied, and
    // the column still advances.
    if (memtable::TField *field = fDs != nullptr ? fDs->FindField(name) : nullptr)
      CurrentSheet().SetValue(ARow, ACol, field->DisplayName());
  } else {
    CurrentSheet().SetValue(ARow, ACol, FieldName == "~" ? std::string() : FieldName);
  }
  // Clear drops what the editor held from earlier cells, such as the Arial 8 bold that
  // SetAutoWidth leaves there.
  fxWr.CmdFormat().Clear().FontSize(12).Bold();
  fxWr.CmdFormat().Apply(ARow, ACol);
  ACol += ColStep;
}

void TBXLSCustomTable::AddData(memtable::TField &Field) {
  // With no value the cell is left alone, but the callback still runs and the cursor still moves
  // by ColStep.
  if (auto value = TypedValue(Field, ReplaceCzech))
    CurrentSheet().SetValue(ARow, ACol, std::move(*value));
  if (AutoSize)
    SetAutoWidth();
  DoResolveData(Field);
  ACol += ColStep;
}

void TBXLSCustomTable::AddData(const std::string &fmtData, memtable::TField &Field) {
  if (std::optional<std::string> text = FieldText(Field)) {
    std::string cell;
    if (!text->empty()) {
      if (Field.OnGetText) {
        cell = Field.DisplayText();
      } else {
        cell = fmtData;
        const std::string fieldText = ReplaceCzech ? rtl::RemoveCzechDiacritics(*text) : *text;
        // Only the first "[x]" is replaced, and a fmtData without it is written verbatim. For
        // example, "Sum: [x] h" with text 7.5 becomes "Sum: 7.5 h". A display handler's text skips
        // the diacritics removal.
        if (const size_t x = cell.find("[x]"); x != std::string::npos)
          cell.replace(x, 3, fieldText);
      }
    }
    CurrentSheet().SetValue(ARow, ACol, std::move(cell));
  }
  fxWr.CmdFormat().Clear();
  if (AutoSize)
    SetAutoWidth();
  DoResolveData(Field);
  // A formatted cell always advances by one column, whatever ColStep holds.
  ++ACol;
}

void TBXLSCustomTable::AddData(const std::string &PlaneData) {
  CurrentSheet().SetValue(ARow, ACol, PlaneData);
  if (AutoSize)
    SetAutoWidth();
  // A plain cell calls no OnData.
  ++ACol;
}

void TBXLSCustomTable::SetAutoWidth() {
  // The check guards the 31-entry width array before it is indexed with the cursor's column.
  if (ACol < 0 || ACol >= static_cast<int>(colMaxWidth.size()))
    throw rtl::ERangeError(rtl::Format("Sloupec %d je mimo sledovane sirky sloupcu 0 az %d",
                                       {ACol, static_cast<int>(colMaxWidth.size()) - 1}));
  // The width is the number of UTF-8 characters times 260. For example, "Příchod" has 7
  // characters, giving 1820.
  const int w =
      static_cast<int>(rtl::Utf8Length(CurrentSheet().AsString(ARow, ACol))) * kWidthPerChar;
  // Columns only grow. A shorter text never narrows a column until ClearColMax or Odradkuj resets
  // the widths.
  if (colMaxWidth[ACol] < w) {
    colMaxWidth[ACol] = w;
    CurrentSheet().SetColumnWidth(ACol, w);
  }
  fxWr.CmdFormat().Clear().FontName("Arial").FontSize(8).Bold();
}

void TBXLSCustomTable::FormatBox(int, int, int, int, xls::Color) {}

void TBXLSCustomTable::NextRow() {
  // The callback sees ACol just past the row's last cell, before the cursor moves on.
  if (OnRow)
    OnRow(RXlsData{fDs, &fxWr, fSheet, ACol, ARow, MachineState});
  ACol = StartROW;
  ++ARow;
}

} // namespace web
