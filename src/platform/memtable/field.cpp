/*
 * Gives a memory table's fields their typed reading and writing. Every reader fetches the current
 * row's value through the table by the field's index and coerces whichever alternative of Value it
 * finds. Every writer passes through Convert before the table stores the value. KindOf reduces the
 * many field types to a few kinds, and that kind alone picks the parser on writing and the text
 * form on reading. DisplayText puts the OnGetText handler and DisplayFormat in front of AsString.
 */
#include "platform/memtable/field.h"

#include <cmath>

#include "platform/memtable/memtable.h"
#include "platform/memtable/textcase.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace memtable {

namespace {

enum class Kind { Text, Integer, Float, Boolean, Date, Time, DateTime };

// Every named field type has a case, so the fallback after the switch is reached only by a
// TFieldType holding a number the enum does not name, and it gives Text.
Kind KindOf(TFieldType type) {
  switch (type) {
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftWord:
  case TFieldType::ftAutoInc:
  case TFieldType::ftLargeint:
    return Kind::Integer;
  case TFieldType::ftFloat:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
  case TFieldType::ftFMTBcd:
    return Kind::Float;
  case TFieldType::ftBoolean:
    return Kind::Boolean;
  case TFieldType::ftDate:
    return Kind::Date;
  case TFieldType::ftTime:
    return Kind::Time;
  case TFieldType::ftDateTime:
  case TFieldType::ftTimeStamp:
    return Kind::DateTime;
  case TFieldType::ftUnknown:
  case TFieldType::ftString:
  case TFieldType::ftWideString:
  case TFieldType::ftBytes:
    return Kind::Text;
  }
  return Kind::Text;
}

// The first `size` characters of a UTF-8 text; no limit for a size of 0.
std::string CutToSize(std::string text, int size) {
  // A negative size also means no limit; with a size of 3, "abcdef" keeps "abc".
  return size <= 0 ? text : rtl::Utf8Left(text, static_cast<size_t>(size));
}

bool TextToBoolean(std::string_view text) {
  // Any non-empty prefix of "true" or "false", in any case, is accepted, so "T" and "fal" both
  // read. A longer text such as "trueish" does not match, because the substr then yields all of
  // "true" against seven characters.
  if (!text.empty() && SameText(text, std::string_view("true").substr(0, text.size())))
    return true;
  if (!text.empty() && SameText(text, std::string_view("false").substr(0, text.size())))
    return false;
  throw rtl::EConvertError(rtl::Format("'%s' is not a valid boolean value", {text}));
}

double TextToDateTime(std::string_view text, Kind kind) {
  rtl::TDateTime value = 0;
  // A kind that is neither Time nor Date, DateTime included, goes to the combined date-and-time
  // parser.
  const bool ok = kind == Kind::Time   ? rtl::TryStrToTime(text, value)
                  : kind == Kind::Date ? rtl::TryStrToDate(text, value)
                                       : rtl::TryStrToDateTime(text, value);
  if (!ok)
    throw rtl::EConvertError(rtl::Format("'%s' is not a valid date and time", {text}));
  return value;
}

// The text of a value read from a field of the given kind; dates with the regional formats,
// numbers with the regional decimal separator.
std::string TextOf(const Value &value, Kind kind) {
  // The kind matters only for a double. A double in a date field shows as a date, while an integer
  // in that field shows as plain digits. A value of none of the listed alternatives gives "".
  if (const auto *text = std::get_if<std::string>(&value))
    return *text;
  if (const auto *number = std::get_if<int64_t>(&value))
    return rtl::IntToStr(*number);
  if (const auto *flag = std::get_if<bool>(&value))
    return *flag ? "True" : "False";
  if (const auto *number = std::get_if<double>(&value)) {
    switch (kind) {
    case Kind::Date:
      return rtl::DateToStr(*number);
    case Kind::Time:
      return rtl::TimeToStr(*number);
    case Kind::DateTime:
      return rtl::DateTimeToStr(*number);
    case Kind::Text:
    case Kind::Integer:
    case Kind::Float:
    case Kind::Boolean:
      return rtl::FloatToStr(*number);
    }
  }
  return "";
}

} // namespace

// The display properties are copied out of the definition, so changing them on the field later
// leaves the definition as it was, and the reverse.
TField::TField(TkbmMemTable &table, int index, const TFieldDef &def)
    : Visible(def.Visible), DisplayLabel(def.DisplayLabel), DisplayFormat(def.DisplayFormat),
      Tag(def.Tag), table_(table), index_(index), name_(def.Name), type_(def.DataType),
      size_(def.Size), kind_(def.Kind), required_(def.Required) {}

const Value &TField::AsValue() const { return table_.Read(index_); }

bool TField::IsNull() const { return memtable::IsNull(AsValue()); }

std::string TField::AsString() const { return TextOf(AsValue(), KindOf(type_)); }

int64_t TField::AsInteger() const {
  const Value &value = AsValue();
  if (const auto *number = std::get_if<int64_t>(&value))
    return *number;
  if (const auto *number = std::get_if<double>(&value))
    return static_cast<int64_t>(std::nearbyint(*number));
  if (const auto *flag = std::get_if<bool>(&value))
    return *flag ? 1 : 0;
  if (const auto *text = std::get_if<std::string>(&value))
    return text->empty() ? 0 : rtl::StrToInt(*text);
  return 0;
}

double TField::AsFloat() const {
  const Value &value = AsValue();
  if (const auto *number = std::get_if<double>(&value))
    return *number;
  if (const auto *number = std::get_if<int64_t>(&value))
    return static_cast<double>(*number);
  if (const auto *flag = std::get_if<bool>(&value))
    return *flag ? 1 : 0;
  if (const auto *text = std::get_if<std::string>(&value))
    return text->empty() ? 0 : static_cast<double>(rtl::StrToFloat(*text));
  return 0;
}

// A text must read as a boolean word, so "1" or "yes" raises rtl::EConvertError instead of
// counting as true. Only the empty text gives false quietly.
bool TField::AsBoolean() const {
  const Value &value = AsValue();
  if (const auto *flag = std::get_if<bool>(&value))
    return *flag;
  if (const auto *number = std::get_if<int64_t>(&value))
    return *number != 0;
  if (const auto *number = std::get_if<double>(&value))
    return *number != 0;
  if (const auto *text = std::get_if<std::string>(&value))
    return !text->empty() && TextToBoolean(*text);
  return false;
}

std::string TField::DisplayText() const {
  // The handler starts from an empty text and decides the result even for a null. The const_cast
  // is needed because the handler takes the field as non-const.
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField &>(*this), text, true);
    return text;
  }
  // A null skips the format, so a date field with a DisplayFormat still shows its null through
  // AsString.
  if (DisplayFormat.empty() || IsNull())
    return AsString();
  switch (KindOf(type_)) {
  case Kind::Date:
  case Kind::Time:
  case Kind::DateTime:
    return rtl::FormatDateTime(DisplayFormat, AsDateTime());
  case Kind::Text:
  case Kind::Integer:
  case Kind::Float:
  case Kind::Boolean:
    // No number format is declared anywhere; a number shows as it reads.
    break;
  }
  return AsString();
}

// A text is parsed by the field's kind. An empty text becomes an empty Value for every kind except
// Text, where it stays "". The Float case recurses with the parsed double, so the currency
// rounding below also applies to parsed text.
Value TField::Convert(const Value &value) const {
  if (memtable::IsNull(value))
    return value;
  const Kind kind = KindOf(type_);
  if (const auto *text = std::get_if<std::string>(&value)) {
    switch (kind) {
    case Kind::Text:
      return CutToSize(*text, size_);
    case Kind::Integer:
      return text->empty() ? Value() : Value(int64_t{rtl::StrToInt(*text)});
    case Kind::Float:
      return text->empty() ? Value() : Convert(static_cast<double>(rtl::StrToFloat(*text)));
    case Kind::Boolean:
      return text->empty() ? Value() : Value(TextToBoolean(*text));
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime:
      return text->empty() ? Value() : Value(TextToDateTime(*text, kind));
    }
  }
  switch (kind) {
  case Kind::Text: // a number or flag written into a text field is its text
    // This uses the Float text form, so the integer 12345 written into a field of size 3 stores
    // "123".
    return CutToSize(TextOf(value, Kind::Float), size_);
  case Kind::Integer:
    if (const auto *number = std::get_if<double>(&value))
      return static_cast<int64_t>(std::nearbyint(*number));
    if (const auto *flag = std::get_if<bool>(&value))
      return int64_t{*flag ? 1 : 0};
    return value;
  case Kind::Float:
  case Kind::Date:
  case Kind::Time:
  case Kind::DateTime: {
    double number = 0;
    if (const auto *integer = std::get_if<int64_t>(&value))
      number = static_cast<double>(*integer);
    else if (const auto *flag = std::get_if<bool>(&value))
      number = *flag ? 1 : 0;
    else
      number = std::get<double>(value);
    // Currency keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346, and stores 1.2346.
    if (type_ == TFieldType::ftCurrency)
      number = std::round(number * 10000) / 10000;
    return number;
  }
  case Kind::Boolean:
    // Any non-zero number is true, so 0.5 stores true; a bool passes through unchanged.
    if (const auto *number = std::get_if<int64_t>(&value))
      return *number != 0;
    if (const auto *number = std::get_if<double>(&value))
      return *number != 0;
    return value;
  }
  return value;
}

// Convert runs before Write, so a text that does not convert raises before the table is touched.
void TField::SetValue(const Value &value) { table_.Write(index_, Convert(value)); }

void TField::SetAsString(std::string_view value) { SetValue(std::string(value)); }

} // namespace memtable
