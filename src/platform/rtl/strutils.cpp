/*
 * Byte-level helpers for UTF-8 text: trimming, replacing invalid bytes through the header's
 * DecodeUtf8, counting and cutting by characters, lowering Latin letters through LowerLetter, and
 * splitting on a delimiter. Each function takes a string_view, returns new strings and keeps no
 * state.
 */
#include "platform/rtl/strutils.h"

namespace rtl {

std::string Trim(std::string_view text) {
  // Every byte up to 0x20 counts as blank, so tabs, line breaks and other control bytes go too.
  // Bytes from 0x80 up are kept, which leaves UTF-8 sequences whole.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin]))
    ++begin;
  while (end > begin && blank(text[end - 1]))
    --end;
  return std::string(text.substr(begin, end - begin));
}

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const TUtf8Char c = DecodeUtf8(text.substr(i));
    if (c.Length == 0) {
      valid += "\xEF\xBF\xBD"; // U+FFFD
      // One byte is replaced per failed decode. A cut-short "\xE2\x82" becomes two U+FFFD, because
      // its stray continuation byte fails on its own as well.
      ++i;
    } else {
      valid.append(text.substr(i, c.Length));
      i += c.Length;
    }
  }
  return valid;
}

namespace {
// A byte starts a character unless it has the continuation form 10xxxxxx.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
} // namespace

size_t Utf8Length(std::string_view text) {
  size_t chars = 0;
  for (char c : text)
    chars += StartsCharacter(c);
  return chars;
}

std::string Utf8Left(std::string_view text, size_t count) {
  size_t chars = 0;
  // This stops at the lead byte of the character with 0-based index count. For "aé" with count 1,
  // the cut falls at i=1 and gives "a".
  for (size_t i = 0; i < text.size(); ++i)
    if (StartsCharacter(text[i]) && chars++ == count)
      return std::string(text.substr(0, i));
  return std::string(text);
}

std::string AnsiLowerCase(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      lower += static_cast<char>(LowerLetter(b));
      ++i;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size()) {
      const char32_t c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      const char32_t l = LowerLetter(c);
      lower += static_cast<char>(0xC0 | (l >> 6));
      lower += static_cast<char>(0x80 | (l & 0x3F));
      i += 2;
    } else {
      lower += text[i++];
    }
  }
  return lower;
}

std::vector<std::string> SplitDelimited(std::string_view text, char delimiter) {
  std::vector<std::string> items;
  // An empty text gives no items, while ";" gives two empty ones.
  if (text.empty())
    return items;
  size_t start = 0;
  for (size_t found; (found = text.find(delimiter, start)) != std::string_view::npos;
       start = found + 1)
    items.emplace_back(text.substr(start, found - start));
  items.emplace_back(text.substr(start));
  return items;
}

} // namespace rtl
