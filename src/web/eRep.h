// Report bands: a band binds a dataset to row templates and writes, through a table writer, a
// header row of the labels of the fields its templates name and a data row for the dataset's
// current record.
//
// A template line is split at ";" into cells, empty cells included. A cell "-" is a merge marker:
// a run of k markers merges k + 1 columns, and the next cell is written into the first of them. A
// cell "~" is an empty header cell and a data cell of one blank. Elsewhere "[NAME]" stands for the
// text of the dataset's field NAME, and "[=FUNC(NAME)]" for a function of that field (a sum, a
// date or a time); every other character is written as it stands.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/memtable.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "web/eXlsCustomTable.h"

namespace web {

// A template cell that does not parse.
class ERegException : public rtl::Exception {
  using Exception::Exception;
};

// An unknown function, or a field type a sum cannot be written for.
class EReportException : public rtl::Exception {
  using Exception::Exception;
};

class TBand;

// After each data cell that refers to a field: the field and the cell's text (at most 255
// characters).
using TNotifyDataMessage = std::function<void(memtable::TField &Field, const std::string &Msg)>;
// Before and after a header row.
using TNotifyHeader = std::function<void(TBCustomTable &KT, memtable::TkbmMemTable &fds)>;
// After a data band's last record.
using TNotifyAfterEof =
    std::function<void(TBand &band, TBCustomTable &KT, memtable::TkbmMemTable &fds)>;

class TBand : public rtl::TObject {
public:
  TBand() = default;
  // Restores the dataset's field visibility as it was when EnabledFields was set; a band whose
  // EnabledFields was never set leaves every field of its dataset hidden.
  ~TBand() override;

  // The writer; the band takes the writer's dataset too.
  void getTable(TBCustomTable *Value);
  TBCustomTable *KT() const { return fKT; }
  // The band's dataset; an assertion failure for none.
  void getDataSet(memtable::TkbmMemTable *Value);
  memtable::TkbmMemTable *DataSet() const { return fDS; }
  // The dataset, for walking it; rtl::Exception " Dataset je prázdný..." when there is none.
  memtable::TkbmMemTable &Ds() const;
  // The translation items name=label, applied to the dataset's labels now and before every row.
  void getTranslate(std::string_view Value);
  // Shows only the fields of the ";" list, remembering which were shown before.
  void SetEnabledHeader(std::string_view Value);

  void SaveFields();
  void loadFields();
  void setState(bool Value);
  void SetFields(bool Value, const std::vector<std::string> &list);

  // The header row of every template line: each cell's label or text.
  void WriteDataHeader();
  // The data row of every template line for the dataset's current record.
  void writeRow();
  // Writes one cell of a data row. Raises ERegException for a misplaced bracket or a cell that
  // ends inside a reference.
  void ParsujRadek(const std::string &cell);
  std::string FindTrans(const memtable::TField &Field) const;
  // The number of "-" cells up to and including the first cell holding "[".
  int FindStartCol(const std::vector<std::string> &cells) const;
  void NextRow();
  bool Eof() const;
  void DoEof();
  // Hands the writer the box from FirstRow to the writer's last row.
  void FormatBox(int FirstRow, xls::Color color);
  // The field's value summed over every record of the dataset's view; the current record stays.
  double Sum(memtable::TField &field);
  // The text of a function reference such as "=SUMA(X)"; EReportException "Neznámá funkce %s" for
  // an unknown function.
  std::string Func(const std::string &name);
  // The text of a sum by the field's type; EReportException for a type it cannot show.
  std::string FormatResult(memtable::TField &field, double x);

  // The writer's field-list header, then every record.
  void WriteAll();
  void WriteAllDAta();
  // A header cell for every template cell naming a field of the dataset, from column 2.
  void WriteDataHeader2();

  int RowCount() const { return fColCount; }
  int AColMax() const { return fColMax; }
  int StartCol() const { return fStartCol; }
  void setStartCol(int Value) { fStartCol = Value; }

  // The template lines; each becomes one row of the sheet.
  std::vector<std::string> LI;
  TNotifyDataMessage OnData;
  TNotifyHeader OnBeforeHeader;
  TNotifyHeader OnAfterHeader;
  TNotifyAfterEof onEof;
  // Handed to the writer's AutoSize before each row.
  bool AutoSize = true;

private:
  // Gives the table's fields this band's labels.
  void Relabel(memtable::TkbmMemTable &ds);
  void PrepareMerged(const std::function<void(const std::string &)> &write);
  TBXLSCustomTable &XlsWriter() const;
  memtable::TkbmMemTable &CheckedDataSet(int line) const;
  TBCustomTable &Kt() const;

  memtable::TkbmMemTable *fDS = nullptr;
  TBCustomTable *fKT = nullptr;
  int fColCount = 0;
  std::vector<std::string> fTranslate;
  // The labels of fTranslate for the fields of fLabelled, worked out once per table.
  std::vector<std::string> fLabels;
  const memtable::TkbmMemTable *fLabelled = nullptr;
  std::vector<std::string> fEnabledFields;
  std::vector<std::string> fSaveEnabledFields;
  int fStartCol = 0;
  int fColMax = 0;
  TReportState sMachineState = TReportState::stNone;
};

} // namespace web
