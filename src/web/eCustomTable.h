// The abstract table writer: writes the cells of a table row by row over a dataset, with a cursor
// (column ACol, row ARow, both from 0) that only moves forward. The spreadsheet writer implements
// the cell operations; the report bands drive them cell by cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"
#include "platform/xls/workbook.h"

namespace web {

// "Neimplementovany datovy typ ord=N": the text of a cell or a sum that has no form for the field's
// type, with the type's number.
std::string UnknownTypeText(const memtable::TField &Field);

// What a band is writing; the writer hands it to its row callback.
enum class TReportState { stNone, stWriteHeader, stWriteData };

class TBCustomTable : public rtl::TObject {
public:
  // The cell operations a writer provides. Each raises rtl::EAbstractError here, for a writer
  // that does not provide it.
  virtual void SaveToFile(const std::string &FileName);
  // A header cell with the field's display name.
  virtual void AddColumn(memtable::TField &Field);
  virtual void AddColumnName(const std::string &FieldName);
  // A data cell from the field's value, typed by the field's type.
  virtual void AddData(memtable::TField &Field);
  // A data cell of text: the field's text put in place of "[x]" in fmtData.
  virtual void AddData(const std::string &fmtData, memtable::TField &Field);
  // A data cell holding the text as it stands.
  virtual void AddData(const std::string &PlaneData);
  virtual void FormatBox(int ACol, int ARow, int BCol, int BRow, xls::Color Color);
  // Ends the row: the next cell goes to column 0 of the next row.
  virtual void NextRow();

  // The translation items name=label: the list overload takes the given list in place of its
  // own, the text overload splits the text at ";".
  void setTrans(std::vector<std::string> Value) { fTrans = std::move(Value); }
  void setTrans(std::string_view Value);
  // The names of the fields the header and the data rows leave out.
  void setDisabledFields(std::vector<std::string> Value) { fDisabledFields = std::move(Value); }
  void setDisabledFields(std::string_view Value);

  // Hides every field of the dataset named in the disabled fields.
  void DisableFields();
  // The label of the translation item named like the field; empty when there is none.
  std::string FindTrans(const memtable::TField &Field) const;
  // A header cell for each visible field of the dataset, labelled by the translation.
  void writeDataHeader();
  // One row per record of the dataset from its first, a cell for each visible field.
  void WriteData();

  memtable::TkbmMemTable *dataSet() const { return fDs; }
  void setDataSet(memtable::TkbmMemTable *Value) { fDs = Value; }
  int Row() const { return ARow; }
  void setRow(int Value) { ARow = Value; }
  int Col() const { return ACol; }
  void setCol(int Value) { ACol = Value; }

  // Set by the bands before each end of row.
  TReportState MachineState = TReportState::stNone;
  int StartROW = 0;
  int StartCOL = 0;

protected:
  std::vector<std::string> fTrans;
  std::vector<std::string> fDisabledFields;
  // The dataset whose fields the cells refer to; not owned, and none until a band sets it.
  memtable::TkbmMemTable *fDs = nullptr;
  int ARow = 0;
  int ACol = 0;
};

} // namespace web
