// The table writer on a workbook: writes typed, formatted and plain cells into one sheet, widens
// the columns to their longest text, merges cells of the current row, and calls back after every
// data cell and at the end of every row, where the export formats what was just written.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/rtl/exceptions.h"
#include "web/eCustomTable.h"

namespace web {

// A field of a type that a data cell cannot write.
class EXLSTableException : public rtl::Exception {
  using Exception::Exception;
};

// What the row callback is told at the end of a row; ACol is the column after the row's last cell.
struct RXlsData {
  memtable::TkbmMemTable *fds;
  xls::Workbook *xWr;
  int Sheet;
  int ACol;
  int ARow;
  TReportState MachineState;
};

// After a data cell is written; ACol and ARow address that cell.
using TBXOnDataField =
    std::function<void(memtable::TField &Field, xls::Workbook &Xwr, int Sheet, int ACol, int ARow)>;
// At every end of row, before the cursor moves to the next row.
using TBXOnNextRowR = std::function<void(const RXlsData &AValue)>;

class TBXLSCustomTable : public TBCustomTable {
public:
  // Writes into `xWr`, which the caller owns (the data module's workbook): clears it to a single
  // sheet and opens its format editor on sheet 0, where every format applied later goes.
  explicit TBXLSCustomTable(xls::Workbook &xWr);

  // Writes the workbook into the file.
  void SaveToFile(const std::string &FileName) override;
  void AddColumn(memtable::TField &Field) override;
  // A bold 12-point header cell: the label of the field named between the first "[" and the next
  // "]" (nothing when the dataset has no such field), else the text itself, where "~" is empty.
  void AddColumnName(const std::string &FieldName) override;
  // Raises EXLSTableException "Neimplementovany datovy typ ord=%d" for a type it cannot write.
  void AddData(memtable::TField &Field) override;
  // An empty field text gives an empty cell, whatever fmtData holds; a field with a display
  // handler gives the handler's text instead. Raises EXLSTableException like the typed cell.
  void AddData(const std::string &fmtData, memtable::TField &Field) override;
  void AddData(const std::string &PlaneData) override;
  // Does nothing: the export frames its boxes itself.
  void FormatBox(int ACol, int ARow, int BCol, int BRow, xls::Color Color) override;
  void NextRow() override;

  // Back to the first row and column, with the column widths starting over.
  void Odradkuj();
  void ClearColMax();
  // Renames the last sheet and moves the writing to the sheet after it, from its first row. No
  // sheet is added, so the following cells fail with xls::EXlsError until the caller adds one.
  void NewPage(const std::string &Name);
  void SetSheet(int Value) { fSheet = Value; }
  int Sheet() const { return fSheet; }
  // The header row of the dataset's visible fields, then the first column of the next row.
  void WriteDataHeader();
  // Merges the cells of the current row from column AColStart to AColStart + Count.
  void MergeCells(int AColStart, int Count);
  // Calls OnData for the cell just written.
  void DoResolveData(memtable::TField &Field);

  xls::Workbook &xWr() const { return fxWr; }

  // The column advance after a typed cell.
  int ColStep = 1;
  TBXOnDataField OnData;
  TBXOnNextRowR OnRow;
  // Widen the columns to their texts. Only columns 0 to 30 are tracked; writing further right
  // with AutoSize on raises rtl::ERangeError.
  bool AutoSize = true;
  // Remove Czech diacritics from the field texts of formatted cells.
  bool ReplaceCzech = false;

private:
  void SetAutoWidth();
  xls::Sheet &CurrentSheet() const;

  xls::Workbook &fxWr;
  int fSheet = 0;
  // The widest text seen per column since the last reset, in 1/256 of a character.
  std::array<int, 31> colMaxWidth{};
};

} // namespace web
