/*
 * Report bands write one dataset through a table writer using template lines in LI. Each line is
 * split at ";". A run of "-" cells merges that many cells. Every other cell is parsed as literal
 * text, "[field]" references, or "[=function(field)]" calls, and the result goes to one of the
 * writer's AddData overloads. A band keeps its table's field visibility from SetEnabledHeader
 * until its destructor and caches its translated labels per table. The header, the data rows and
 * the end-of-data callback are driven by the caller through WriteDataHeader, writeRow and DoEof.
 */
#include "web/eRep.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/FieldLabels.h"
#include "core/aFdt.h"
#include "core/oc.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace web {

namespace {

constexpr const char *kUnit = "eRep";
constexpr const char *kNoDataSet = " Dataset je prázdný. Nastavte property DATASET";
// The data callback's message is cut to this many UTF-8 characters.
constexpr size_t kMaxMessage = 255;

std::string UpperAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The text between the first `open` and the next `close`; empty when there is no such pair.
std::string Between(const std::string &text, char open, char close) {
  const size_t begin = text.find(open);
  if (begin == std::string::npos)
    return "";
  // The search for close starts after open. So "()" gives an empty text, and "a(b" with no ")"
  // gives empty too. For example, "=SUMA(x)" gives "x".
  const size_t end = text.find(close, begin + 1);
  return end == std::string::npos ? "" : text.substr(begin + 1, end - begin - 1);
}

// Restores the dataset's current record and its controls however the walk ends.
class KeepPosition {
public:
  // The bookmark is taken before the controls are disabled. The destructor returns to it and then
  // turns the controls back on.
  explicit KeepPosition(memtable::TkbmMemTable &ds) : ds_(ds), mark_(ds.GetBookmark()) {
    ds_.DisableControls();
  }
  KeepPosition(const KeepPosition &) = delete;
  KeepPosition &operator=(const KeepPosition &) = delete;
  ~KeepPosition() {
    ds_.GotoBookmark(mark_);
    ds_.EnableControls();
  }

private:
  memtable::TkbmMemTable &ds_;
  memtable::TBookmark mark_;
};

} // namespace

TBand::~TBand() {
  // Restores the visibility saved by SetEnabledHeader: every field is hidden, then the saved names
  // are shown again.
  if (fDS != nullptr)
    loadFields();
}

void TBand::getTable(TBCustomTable *Value) {
  fKT = Value;
  // Until getDataSet is called, the band's dataset is the writer's.
  fDS = Value != nullptr ? Value->dataSet() : nullptr;
}

void TBand::getDataSet(memtable::TkbmMemTable *Value) {
  rtl::Assert(Value != nullptr, " Pro Band nesmi byt prirazen prazdny dataset", kUnit, 617);
  fDS = Value;
}

void TBand::getTranslate(std::string_view Value) {
  fTranslate = rtl::SplitDelimited(Value, ';');
  // Resetting the cache makes Relabel recompute the labels from the new items.
  fLabelled = nullptr;
  if (fDS != nullptr)
    Relabel(*fDS);
}

void TBand::Relabel(memtable::TkbmMemTable &ds) {
  // The labels are recomputed only for a different table or a changed field count. The cached
  // labels are put back on the table every time.
  if (fLabelled != &ds || fLabels.size() != static_cast<size_t>(ds.FieldCount())) {
    fLabels = core::TranslationLabels(ds, fTranslate);
    fLabelled = &ds;
  }
  core::SetLabels(ds, fLabels);
}

void TBand::SetEnabledHeader(std::string_view Value) {
  fEnabledFields = rtl::SplitDelimited(Value, ';');
  // The current visible fields must be saved before setState hides them all, or the destructor
  // would have nothing to restore.
  SaveFields();
  setState(false);
  SetFields(true, fEnabledFields);
}

void TBand::SaveFields() {
  fSaveEnabledFields.clear();
  for (int i = 0; fDS != nullptr && i < fDS->FieldCount(); ++i)
    if (fDS->Fields(i).Visible)
      fSaveEnabledFields.push_back(fDS->Fields(i).FieldName());
}

void TBand::loadFields() {
  setState(false);
  SetFields(true, fSaveEnabledFields);
}

void TBand::setState(bool Value) {
  for (int i = 0; fDS != nullptr && i < fDS->FieldCount(); ++i)
    fDS->Fields(i).Visible = Value;
}

void TBand::SetFields(bool Value, const std::vector<std::string> &list) {
  if (fDS != nullptr)
    core::SetFieldsVisible(*fDS, list, Value);
}

std::string TBand::FindTrans(const memtable::TField &Field) const {
  return core::FindTrans(fTranslate, Field.FieldName());
}

// Counts the "-" cells before the first cell that holds "[". For example, "-;-;-;-;-;[PR]" gives
// 5, and "~;-;-;[NAME]" gives 2, because "~" is not counted.
int TBand::FindStartCol(const std::vector<std::string> &cells) const {
  int markers = 0;
  for (const std::string &cell : cells) {
    markers += cell == "-";
    if (cell.find('[') != std::string::npos)
      break;
  }
  return markers;
}

TBXLSCustomTable &TBand::XlsWriter() const {
  auto *writer = dynamic_cast<TBXLSCustomTable *>(&Kt());
  if (writer == nullptr)
    throw rtl::EInvalidCast();
  return *writer;
}

memtable::TkbmMemTable &TBand::CheckedDataSet(int line) const {
  // CheckedDataSet fails through rtl::Assert with the given line, while Ds raises rtl::Exception.
  // Both report the same text.
  rtl::Assert(fDS != nullptr, kNoDataSet, kUnit, line);
  return *fDS;
}

memtable::TkbmMemTable &TBand::Ds() const {
  if (fDS == nullptr)
    throw rtl::Exception(kNoDataSet);
  return *fDS;
}

TBCustomTable &TBand::Kt() const {
  if (fKT == nullptr)
    throw rtl::Exception("The band has no table writer");
  return *fKT;
}

// Traced on "~;-;-;-;-;[NAME];-[VALUE]", where n is 7. At s 0, "~" is written and the column
// becomes 1. At s 1, four "-" cells are merged from column 1, "[NAME]" is written, and the column
// becomes 6. At s 6, "-[VALUE]" is not a bare "-", so it is written as a cell and the column
// becomes 7. The cursor is set explicitly after each cell, whatever the writer did with it.
void TBand::PrepareMerged(const std::function<void(const std::string &)> &write) {
  memtable::TkbmMemTable &ds = Ds();
  // Other bands over the same table label its fields their own way, so each row labels them again.
  Relabel(ds);
  fColCount = 0;
  TBXLSCustomTable &kt = XlsWriter();
  std::vector<std::string> cells;
  for (const std::string &line : LI) {
    cells = rtl::SplitDelimited(line, ';');
    const size_t n = cells.size();
    fStartCol = 0;
    for (size_t s = 0; s < n;) {
      size_t k = 0;
      while (s + k < n && cells[s + k] == "-")
        ++k;
      const size_t j = s + k;
      if (k > 0)
        kt.MergeCells(static_cast<int>(s), static_cast<int>(k));
      if (j < n) {
        kt.setDataSet(&ds);
        write(cells[j]);
      }
      fColCount = std::max(fColCount, static_cast<int>(n));
      kt.setCol(static_cast<int>(s + k + 1));
      s = j + 1;
    }
    // The band's state reaches the writer before NextRow, so the row callback can tell header rows
    // from data rows.
    kt.MachineState = sMachineState;
    kt.NextRow();
  }
  fColMax = kt.Col();
  // fStartCol is reset for each line and raised by "~" cells. Without any "~", it is taken from
  // the last line's leading "-" cells.
  if (fStartCol == 0 && !cells.empty())
    fStartCol = FindStartCol(cells);
}

// AutoSize is passed only to a spreadsheet writer. Header cells get the raw template text through
// AddColumnName. The state is back to stNone when the header ends.
void TBand::WriteDataHeader() {
  sMachineState = TReportState::stWriteHeader;
  TBCustomTable &kt = Kt();
  auto *xls = dynamic_cast<TBXLSCustomTable *>(&kt);
  if (xls != nullptr)
    xls->AutoSize = AutoSize;
  if (OnBeforeHeader)
    OnBeforeHeader(kt, Ds());
  PrepareMerged([&kt](const std::string &cell) { kt.AddColumnName(cell); });
  if (OnAfterHeader)
    OnAfterHeader(kt, Ds());
  if (xls != nullptr)
    xls->ClearColMax();
  sMachineState = TReportState::stNone;
}

void TBand::writeRow() {
  sMachineState = TReportState::stWriteData;
  // XlsWriter raises EInvalidCast when the writer is not a spreadsheet writer, so data rows need
  // one.
  XlsWriter().AutoSize = AutoSize;
  PrepareMerged([this](const std::string &cell) { ParsujRadek(cell); });
  sMachineState = TReportState::stNone;
}

// Builds two texts. value has each reference replaced by its content. format keeps "[x]" in place
// of each field reference, while a "[=...]" call adds its result to value only. For example, "[JM]
// brezen" gives format "[x] brezen" and one reference. A stray bracket, or a "[" left unclosed,
// raises ERegException.
void TBand::ParsujRadek(const std::string &cell) {
  memtable::TkbmMemTable &ds = Ds();
  std::string value, format, name, lastRef, lastField;
  int references = 0;
  bool inside = false;
  for (const char c : cell) {
    if (!inside) {
      if (c == '[') {
        name.clear();
        inside = true;
      } else if (c == ']') {
        throw ERegException("Zavorka ] na nespravnem miste");
      } else {
        value += c;
        format += c;
      }
    } else if (c == ']') {
      inside = false;
      lastRef = name;
      if (name.starts_with('=')) {
        value += Func(name);
      } else {
        value += ds.FieldByName(name).AsString();
        format += "[x]";
        lastField = name;
        ++references;
      }
    } else if (c == '[') {
      throw ERegException("Zavorka [ na nespravnem miste");
    } else {
      name += c;
    }
  }
  if (inside)
    throw ERegException(rtl::Format("Automat nebyl radne ukoncen \r\n(radek %s )", {cell}));

  // One field reference lets the writer type the cell from the field. Two or more write the joined
  // text. A cell without references writes its literal, with "~" writing a space and moving the
  // start column. An empty cell writes nothing.
  if (references == 1) {
    Kt().AddData(format, ds.FieldByName(lastField));
  } else if (references >= 2) {
    Kt().AddData(value);
  } else if (!value.empty() || !format.empty()) {
    if (value == "~") {
      ++fStartCol;
      Kt().AddData(std::string(" "));
    } else {
      Kt().AddData(value);
    }
  }

  if (!OnData || lastRef.empty())
    return;
  // When the last bracket names no field but holds "=", the callback gets the field inside its
  // parentheses and a "[ref]= value" message.
  if (memtable::TField *field = ds.FindField(lastRef)) {
    OnData(*field, rtl::Utf8Left(value, kMaxMessage));
  } else if (lastRef.find('=') != std::string::npos) {
    OnData(ds.FieldByName(Between(lastRef, '(', ')')),
           rtl::Utf8Left("[" + lastRef + "]= " + value, kMaxMessage));
  }
}

// Names are matched by containment, ignoring letter case through the ASCII upper-casing. The field
// is still taken from the parentheses of the name as written. An unmatched name raises
// EReportException.
std::string TBand::Func(const std::string &name) {
  const std::string upper = UpperAscii(name);
  const auto field = [&]() -> memtable::TField & {
    return Ds().FieldByName(Between(name, '(', ')'));
  };
  // Tested by containment, the longer names first, so that FLOATTODATETIME is never taken for
  // FLOATTODATE.
  if (upper.find("FLOATTODATETIME") != std::string::npos)
    return core::formatDateTime2("d.mm  HH:mm", field().AsFloat());
  if (upper.find("FLOATTODATE") != std::string::npos)
    return core::formatDateTime2("dd.mm.YYYY ", field().AsFloat());
  if (upper.find("SUMA") != std::string::npos) {
    memtable::TField &f = field();
    return FormatResult(f, Sum(f));
  }
  if (upper.find("SUMTIME") != std::string::npos)
    return core::FloatToTime(Sum(field()));
  if (upper.find("FLOATTOTIME") != std::string::npos)
    return core::FloatToTime(field().AsFloat());
  throw EReportException(rtl::Format("Neznámá funkce %s", {upper}));
}

// Reads the field on every record from the first one. KeepPosition puts the dataset back on its
// record even when a read throws.
double TBand::Sum(memtable::TField &field) {
  memtable::TkbmMemTable &ds = field.DataSet();
  const KeepPosition keep(ds);
  double sum = 0;
  for (ds.First(); !ds.Eof(); ds.Next())
    sum += field.AsFloat();
  return sum;
}

std::string TBand::FormatResult(memtable::TField &field, double x) {
  using memtable::TFieldType;
  switch (field.DataType()) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftAutoInc:
    // Integer types truncate toward zero, so -2.7 gives -2.
    return rtl::Format("%d", {static_cast<int64_t>(std::trunc(x))});
  case TFieldType::ftFloat:
    return rtl::Format("%f", {x});
  case TFieldType::ftDate:
    // Date and datetime results come out empty when the field's current value is at most 1,
    // whatever the sum is. Time results are the sum's absolute value as a plain number.
    return field.AsFloat() > 1 ? core::formatDateTime2("dd.mm.yyyy", x) : "";
  case TFieldType::ftTime:
    return rtl::FloatToStr(std::fabs(x));
  case TFieldType::ftDateTime:
    return field.AsFloat() > 1 ? core::formatDateTime2("dd.mm.yyyy hh:mm", x) : "";
  case TFieldType::ftWideString:
    return field.AsString();
  case TFieldType::ftUnknown:
  case TFieldType::ftString:
  case TFieldType::ftWord:
  case TFieldType::ftBoolean:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
  case TFieldType::ftBytes:
  case TFieldType::ftLargeint:
  case TFieldType::ftTimeStamp:
  case TFieldType::ftFMTBcd:
    break;
  }
  // Types without a case above raise an exception whose text holds the type's number.
  throw EReportException(UnknownTypeText(field));
}

void TBand::NextRow() { Kt().NextRow(); }

bool TBand::Eof() const { return Ds().Eof(); }

void TBand::DoEof() {
  if (onEof)
    onEof(*this, Kt(), Ds());
}

void TBand::FormatBox(int FirstRow, xls::Color color) {
  // Frames columns 0 through fColCount - 1, from FirstRow to the row before the cursor.
  Kt().FormatBox(0, FirstRow, fColCount - 1, Kt().Row() - 1, color);
}

void TBand::WriteAll() {
  CheckedDataSet(597);
  // The header comes from the writer's own field columns, while the rows come from the band's
  // template, one row per record.
  Kt().writeDataHeader();
  Kt().NextRow();
  WriteAllDAta();
}

void TBand::WriteAllDAta() {
  memtable::TkbmMemTable &ds = CheckedDataSet(583);
  for (ds.First(); !ds.Eof(); ds.Next())
    writeRow();
}

void TBand::WriteDataHeader2() {
  TBCustomTable &kt = Kt();
  // Header cells start at column 2. Only the first "[name]" of each template cell is looked at,
  // and cells without one, or naming no field of the dataset, add no column.
  kt.setCol(2);
  for (const std::string &line : LI)
    for (const std::string &cell : rtl::SplitDelimited(line, ';')) {
      const std::string name = Between(cell, '[', ']');
      if (memtable::TField *field = Ds().FindField(name); field != nullptr && !name.empty())
        kt.AddColumn(*field);
    }
  kt.NextRow();
}

} // namespace web
