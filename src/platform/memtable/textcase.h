// Comparing texts without regard to letter case, for field names, index names and
// case-insensitive keys. Czech letters are folded too (č and Č are one letter).
#pragma once

#include <string>
#include <string_view>

namespace memtable {

// The text in upper case: ASCII letters and the Latin letters of code page 1250.
std::string UpperCaseText(std::string_view text);

// Negative, zero or positive as a orders before, with or after b when case is ignored.
int CompareTextIgnoringCase(std::string_view a, std::string_view b);

inline bool SameText(std::string_view a, std::string_view b) {
  return CompareTextIgnoringCase(a, b) == 0;
}

} // namespace memtable
