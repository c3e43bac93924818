/*
 * Strips Czech marks by passing the text through code page 1250, where each accented letter is one
 * byte. A 256-entry table, built once, maps those bytes to base letters.
 */
#include "platform/rtl/diacritics.h"

#include <array>

#include "platform/rtl/codepage.h"

namespace rtl {

namespace {

// The Czech replacement table, as code page 1250 bytes and their base letters.
constexpr std::string_view Accented = "áčďĎéěíňóřšťúůýžÁČÉĚÍŇÓŘŠŤÚŮÝŽüä";
constexpr std::string_view Plain = "acdDeeinorstuuyzACEEINORSTUUYZua";

std::array<char, 256> BuildTable() {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<char>(i);
  // Each accented letter becomes one byte, so byte i of the converted text lines up with Plain[i].
  // Every other byte keeps mapping to itself.
  const std::string accented = Utf8ToCp1250(Accented);
  for (size_t i = 0; i < accented.size(); ++i)
    table[static_cast<unsigned char>(accented[i])] = Plain[i];
  return table;
}

} // namespace

std::string RemoveCzechDiacritics(std::string_view text) {
  static const std::array<char, 256> table = BuildTable();
  std::string bytes = Utf8ToCp1250(text);
  for (char &c : bytes)
    c = table[static_cast<unsigned char>(c)];
  return Cp1250ToUtf8(bytes);
}

} // namespace rtl
