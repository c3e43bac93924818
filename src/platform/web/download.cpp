// Naming a downloaded file safely in its response header.
#include "platform/web/download.h"

#include "platform/rtl/diacritics.h"

namespace iw {

namespace {

// Compares against ASCII ranges only, so no byte of a UTF-8 sequence (128 and above) ever passes,
// whatever the locale.
bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string AsciiFileName(std::string_view fileName) {
  std::string ascii;
  for (const char c : rtl::RemoveCzechDiacritics(fileName)) {
    const auto u = static_cast<unsigned char>(c);
    // A UTF-8 continuation byte has the top bits 10, so only the lead byte of a sequence adds "_".
    // For example "é" (C3 A9), if it is still there after diacritic removal, becomes a single "_".
    if (IsAsciiLetterOrDigit(u) || c == ' ' || c == '.' || c == '_' || c == '-' || c == '(' ||
        c == ')')
      ascii += c;
    else if ((u & 0xC0) != 0x80) // one "_" for a whole UTF-8 sequence
      ascii += '_';
  }
  // An empty name, or one made only of stray continuation bytes, gets a fixed name rather than
  // filename="".
  return ascii.empty() ? "download" : ascii;
}

// Every byte outside ASCII letters, digits and . _ - ~ becomes %XX in upper-case hex, so "é" (C3
// A9) becomes "%C3%A9" and a space becomes "%20".
std::string PercentEncoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (IsAsciiLetterOrDigit(u) || c == '.' || c == '_' || c == '-' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hex[u >> 4];
      encoded += hex[u & 0xF];
    }
  }
  return encoded;
}

} // namespace

std::string ContentDisposition(std::string_view fileName) {
  return "attachment; filename=\"" + AsciiFileName(fileName) + "\"; filename*=UTF-8''" +
         PercentEncoded(fileName);
}

} // namespace iw
