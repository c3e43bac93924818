// Small text helpers of the run-time library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The text without leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

// The number of characters of a UTF-8 text.
size_t Utf8Length(std::string_view text);
// The first `count` characters of a UTF-8 text; the whole text when it is shorter.
std::string Utf8Left(std::string_view text, size_t count);

// The small and the capital letter of a Latin letter of ASCII, Latin-1 and Latin Extended-A,
// where the Czech and the other Central European letters live; any other character as it is.
inline char32_t LowerLetter(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return c + 32;
  if (c == 0x178) // Ÿ, whose small letter is in Latin-1
    return 0xFF;
  // Latin Extended-A pairs its letters as capital and small; three runs start on an odd capital.
  const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F)
    return (c % 2 == (oddCapitals ? 1u : 0u)) ? c + 1 : c;
  return c;
}

inline char32_t UpperLetter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
    return c - 0x20;
  if (c == 0xFF)
    return 0x178;
  const bool oddIsLower = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool evenIsLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((oddIsLower && c % 2 == 1) || (evenIsLower && c % 2 == 0))
    return c - 1;
  return c;
}

// The UTF-8 text in lower case: the letters of the Latin alphabets of the regional code page
// (ASCII, Latin-1 and Latin Extended-A, which hold the Czech letters); other characters stay.
std::string AnsiLowerCase(std::string_view text);

// The items of a text separated by `delimiter`, each as it stands, empty ones included ("a;;b;"
// has four). An empty text has no items at all.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter);

} // namespace rtl
