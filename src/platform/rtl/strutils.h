// Small text helpers of the run-time library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The text without leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

// A character of a UTF-8 text and the bytes it takes.
struct TUtf8Char {
  char32_t Code = 0;
  size_t Length = 0; // 0: no valid character
};

// The character at the start of a UTF-8 text; Length 0 when the text starts with none: a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, or a code beyond
// U+10FFFF (or an empty text).
constexpr TUtf8Char DecodeUtf8(std::string_view text) {
  if (text.empty())
    return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length == 0 || lead > 0xF4 || length > text.size())
    return {};
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80)
      return {};
    code = code << 6 | (next & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
    return {};
  return {code, length};
}

// The text with each byte that is no part of a valid UTF-8 character replaced by U+FFFD: what
// comes from outside, made safe to count, cut and show, and never equal to a valid text that
// differs from it.
std::string ValidUtf8(std::string_view text);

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
