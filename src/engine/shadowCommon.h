// Helpers shared by the source files of the month evaluator: the small durations it measures
// with, the fund keys and texts it writes, and the writer of the current row of a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memtable/memtable.h"

namespace engine::shadowcommon {

inline constexpr long double Zero = 1e-11L;
inline constexpr long double Minute = 1.0L / 1440;
inline constexpr long double Second = 1.0L / 86400;
// The fund key of paid-out overtime, and of the balance carried in.
inline constexpr int PaidOutFund = 19;
inline constexpr int CarryOverFund = 18;

inline const char *const Holiday = "Svátek";
inline const char *const Computer = "COMPUTER";

// The rows of the current evaluation are written through this: one table, many fields by name.
class Row {
public:
  explicit Row(memtable::TkbmMemTable &table) : table_(table) {}
  void Set(std::string_view field, const memtable::Value &value) {
    table_.FieldByName(field).SetValue(value);
  }
  void Set(std::string_view field, int64_t value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, int value) { Set(field, memtable::Value(int64_t{value})); }
  void Set(std::string_view field, double value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, long double value) { Set(field, static_cast<double>(value)); }
  void Set(std::string_view field, bool value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, const std::string &value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, const char *value) { Set(field, std::string(value)); }
  int64_t Int(std::string_view field) const { return table_.FieldByName(field).AsInteger(); }
  double Float(std::string_view field) const { return table_.FieldByName(field).AsFloat(); }
  std::string Text(std::string_view field) const { return table_.FieldByName(field).AsString(); }
  bool IsNull(std::string_view field) const { return table_.FieldByName(field).IsNull(); }

private:
  memtable::TkbmMemTable &table_;
};

} // namespace engine::shadowcommon
