/*
 * Checks the bytes that VersionBlockBytes writes against the documented version-information
 * layout, by reading fields at fixed offsets. It also checks that the compile-time
 * VersionBlockArray yields the same bytes. Utf8ToUtf16 is tested on valid sequences and on broken
 * ones, each broken one giving U+FFFD per bad byte.
 */
#include "platform/rtl/versionresource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/versionblock.h"

namespace rtl {
namespace {

constexpr VersionString Strings[] = {{"ProductName", "ravk"}};
constexpr VersionTranslation Translations[] = {{0x0405, 0x04E2}};
constexpr VersionResource Resource{
    .Version = {1, 0, 0, 0},
    .StringTable = "040504E2",
    .Strings = Strings,
    .Translations = Translations,
};

// Reads size bytes little-endian, from the highest down: bytes 34 12 with size 2 give 0x12 and
// then 0x12 << 8 | 0x34 = 0x1234.
uint32_t LittleEndianAt(std::span<const uint8_t> bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;)
    value = value << 8 | bytes[offset + i];
  return value;
}

// The layout that the version-information format documents, walked by hand, so that a writer and
// a reader that agree on a wrong layout do not pass. Every node starts on a 32-bit boundary.
TEST(VersionBlockBytes, FollowsTheDocumentedLayout) {
  // The offsets follow from the sizes. The key runs to 38 and is padded to 40, where the 52-byte
  // fixed part starts, ending at 92 with StringFileInfo. Its key of 15 units ends at 128, where
  // table 040504E2 starts. That key of 9 units ends at 152, where ProductName starts. Its 24-byte
  // key ends at 182 and is padded to 184, and "ravk" with its zero ends at 194, so the node is 42
  // bytes long. VarFileInfo then starts at the next 32-bit boundary, 196.
  const std::vector<uint8_t> block = VersionBlockBytes(Resource);
  const struct {
    const char *What;
    size_t Offset;
    size_t Size;
    uint32_t Value;
  } words[] = {
      {"root wLength", 0, 2, static_cast<uint32_t>(block.size())},
      {"root wValueLength: sizeof(VS_FIXEDFILEINFO)", 2, 2, 52},
      {"root wType: binary", 4, 2, 0},
      {"padding after the key", 38, 2, 0},
      {"fixed part: signature", 40, 4, 0xFEEF04BD},
      {"fixed part: file version 1.0", 48, 4, 0x00010000},
      {"StringFileInfo wType: text", 92 + 4, 2, 1},
      {"ProductName wLength", 152, 2, 6 + 24 + 2 + 10},
      {"ProductName wValueLength: characters with the zero", 152 + 2, 2, 5},
  };
  for (const auto &w : words)
    EXPECT_EQ(LittleEndianAt(block, w.Offset, w.Size), w.Value) << w.What;

  // Decodes UTF-16 from the offset up to the next zero unit.
  const auto text = [&](size_t offset) { return VersionText(std::span(block).subspan(offset)); };
  EXPECT_EQ(text(6), "VS_VERSION_INFO");
  EXPECT_EQ(text(92 + 6), "StringFileInfo");
  EXPECT_EQ(text(128 + 6), "040504E2");
  EXPECT_EQ(text(152 + 6), "ProductName");
  EXPECT_EQ(text(184), "ravk");
  EXPECT_EQ(text(196 + 6), "VarFileInfo");
}

TEST(VersionBlockArray, IsTheBlockMadeAtCompileTime) {
  // Being static constexpr forces the whole block to be built at compile time.
  static constexpr auto array = VersionBlockArray<Resource>();
  EXPECT_TRUE(std::ranges::equal(array, VersionBlockBytes(Resource)));
}

TEST(Utf8ToUtf16, Sequences) {
  const struct {
    std::string_view Utf8;
    std::u16string Utf16;
  } cases[] = {
      {"Docházka", u"Docházka"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9D\x84\x9E", u"\U0001D11E"},
      {"a\xC3", u"a\uFFFD"},                             // cut short
      {"\x80z", u"\uFFFDz"},                             // a continuation byte alone
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
  };
  for (const auto &c : cases) {
    const std::vector<char16_t> units = Utf8ToUtf16(c.Utf8);
    EXPECT_EQ(std::u16string(units.begin(), units.end()), c.Utf16) << c.Utf8;
  }
}

} // namespace
} // namespace rtl
