#include "platform/memtable/textcase.h"

#include <cstdint>

#include "platform/rtl/strutils.h"

namespace memtable {

namespace {

// Marks a byte that is not part of a valid sequence; no letter case applies to it.
constexpr char32_t StrayByte = 0x80000000;

// Decodes the UTF-8 sequence at text[i], advancing i past it.
char32_t NextCodePoint(std::string_view text, size_t &i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead >= 0xF8 || (lead >= 0x80 && lead < 0xC0))
    return StrayByte | lead;
  const int length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t cp = length == 0 ? lead : lead & (0x3F >> length);
  for (int k = 0; k < length; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      return StrayByte | lead;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}

void AppendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

} // namespace

std::string UpperCaseText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t cp = NextCodePoint(text, i);
    const char32_t upper = rtl::UpperLetter(cp);
    if (upper == cp)
      out.append(text.substr(start, i - start));
    else
      AppendUtf8(out, upper);
  }
  return out;
}

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
  // Compares the upper-case forms character by character, without building them.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Names and most texts are ASCII, which needs no decoding.
    const auto p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[j]);
    if (p < 0x80 && q < 0x80) {
      const char32_t x = rtl::UpperLetter(p), y = rtl::UpperLetter(q);
      if (x != y)
        return x < y ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const char32_t x = rtl::UpperLetter(NextCodePoint(a, i));
    const char32_t y = rtl::UpperLetter(NextCodePoint(b, j));
    if (x != y) {
      // A stray byte orders by its value, as it stands in the text.
      const char32_t kx = x & StrayByte ? x & 0xFF : x;
      const char32_t ky = y & StrayByte ? y & 0xFF : y;
      if (kx != ky)
        return kx < ky ? -1 : 1;
      return (x & StrayByte) ? 1 : -1;
    }
  }
  if (i < a.size())
    return 1;
  return j < b.size() ? -1 : 0;
}

size_t HashTextIgnoringCase(std::string_view text) {
  // Only ASCII characters, in upper case, enter the hash. Case folding never takes a character
  // into or out of ASCII, so texts that differ only in case have the same ASCII characters.
  uint64_t hash = 14695981039346656037u; // FNV-1a
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      continue;
    hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    hash *= 1099511628211u;
  }
  return static_cast<size_t>(hash);
}

} // namespace memtable
