// A field value of a memory table: null, an integer, a float, a boolean or a text. Date-times are
// floats (days since 30 December 1899) and currency is a float rounded to four decimals.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace memtable {

using Value = std::variant<std::monostate, int64_t, double, bool, std::string>;

inline bool IsNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// Orders two values of one field for an index: null first, numbers (and booleans as 0 and 1) by
// value, texts in Czech alphabetical order (letter case counting last, or not at all with
// caseInsensitive). Two texts compare equal only when they are the same, or differ only in letter
// case under caseInsensitive. The result is negative, zero or positive.
int CompareValues(const Value &a, const Value &b, bool caseInsensitive);

} // namespace memtable
