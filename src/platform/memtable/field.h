// Fields of a memory table: their definitions, and the field objects through which a table's
// current row is read and written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/memtable/value.h"

namespace memtable {

class TkbmMemTable;

// Field types, numbered as the dataset framework numbers them: the numbers show in error texts.
enum class TFieldType : int {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftAutoInc = 14,
  ftWideString = 24,
  ftLargeint = 25,
  ftTimeStamp = 36,
  ftFMTBcd = 37,
};

enum class TFieldKind { fkData, fkCalculated };

// The definition of one field, with the display properties that a copy "with properties" carries.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0; // characters of a text field; a longer text is cut
  bool Required = false;
  TFieldKind Kind = TFieldKind::fkData;
  Value Default; // the value of the field in a new row
  bool Visible = true;
  std::string DisplayLabel;
  std::string DisplayFormat;
  int Tag = 0;
};

// One field of a table, reading and writing the table's current row: the row being edited or
// inserted, else the row at the cursor. A null reads as 0, "" or false.
class TField {
public:
  TField(TkbmMemTable &table, int index, const TFieldDef &def);

  const std::string &FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  TFieldKind FieldKind() const { return kind_; }
  bool Required() const { return required_; }
  int Index() const { return index_; }
  TkbmMemTable &DataSet() const { return table_; }

  // The label, or the field name when the label is empty.
  std::string DisplayName() const { return DisplayLabel.empty() ? name_ : DisplayLabel; }
  // The text the OnGetText handler gives. Without one, a date or time that has a DisplayFormat
  // shows by it (FormatDateTime), any other value as AsString; a null shows "".
  std::string DisplayText() const;

  bool IsNull() const;
  const Value &AsValue() const;
  std::string AsString() const; // floats with the regional decimal separator, dates as text
  int64_t AsInteger() const;    // floats rounded half to even
  double AsFloat() const;
  bool AsBoolean() const;
  double AsDateTime() const { return AsFloat(); }
  double AsCurrency() const { return AsFloat(); }

  // Writing converts to the field's type: a text is parsed for a number field ("hh:mm" for a
  // time field, where an empty text is null) and cut to the size of a text field; a currency
  // keeps four decimals. A table in browse state enters edit state first. A text that does not
  // convert raises rtl::EConvertError.
  void SetValue(const Value &value);
  void SetAsString(std::string_view value);
  void SetAsInteger(int64_t value) { SetValue(value); }
  void SetAsFloat(double value) { SetValue(value); }
  void SetAsBoolean(bool value) { SetValue(value); }
  void SetAsDateTime(double value) { SetValue(value); }
  void SetAsCurrency(double value) { SetValue(value); }
  void Clear() { SetValue(Value()); }

  // The value converted to this field's type, as it would be stored.
  Value Convert(const Value &value) const;

  // Display properties.
  bool Visible = true;
  std::string DisplayLabel;
  std::string DisplayFormat;
  int Tag = 0;
  // Gives the text shown for the field; `displayText` is true for display, false for editing.
  std::function<void(TField &sender, std::string &text, bool displayText)> OnGetText;

private:
  TkbmMemTable &table_;
  int index_;
  std::string name_;
  TFieldType type_;
  int size_;
  TFieldKind kind_;
  bool required_;
};

} // namespace memtable
