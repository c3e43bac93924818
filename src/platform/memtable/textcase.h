// Comparing texts without regard to letter case, for field names, index names and
// case-insensitive keys. Czech letters are folded too (č and Č are one letter).
#pragma once

#include <cstddef>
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

// A hash that gives texts that are the same to SameText the same value.
size_t HashTextIgnoringCase(std::string_view text);

// Hash and equality of a lookup by name without regard to case, taking a std::string_view probe.
struct TextIgnoringCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return HashTextIgnoringCase(text); }
};
struct SameTextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

} // namespace memtable
