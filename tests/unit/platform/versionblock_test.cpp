/*
 * Tests reading version information. VerQueryValue finds values by path in a block that
 * VersionBlockBytes builds, and VersionText and VersionWords decode what it returns.
 * FindVersionBlock locates the block inside PE and ELF files, and GetFileVersionInfo is tried on
 * files that hold none. The malformed cases each patch one little-endian field in a copy of a good
 * input. The truncated cases cut it at every length. Either way, the reader must then return
 * nothing and stay within the bytes.
 */
#include "platform/rtl/versionblock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <optional>

#include "platform/rtl/program.h"
#include "platform/rtl/versionresource.h"
#include "support/pefile.h"

namespace rtl {
namespace {

using fixture::PeFile;
using fixture::PutLittleEndian;

constexpr VersionString SampleStrings[] = {
    {"CompanyName", "Docházka, s.r.o."},
    {"FileDescription", "Attendance web server"},
    {"LegalCopyright", ""},
    {"Comments", "\U0001D11E clef"}, // outside the basic plane: a surrogate pair in UTF-16
};
// Each pair is a language and a code page, in the order VersionWords returns them.
constexpr VersionTranslation SampleTranslations[] = {{0x0405, 0x04E2}, {0x0409, 0x04B0}};

std::vector<uint8_t> SampleBlock() {
  return VersionBlockBytes({.Version = {1, 2, 3, 4},
                            .StringTable = "040504E2",
                            .Strings = SampleStrings,
                            .Translations = SampleTranslations});
}

// Where the node with Key starts: its key follows the three header words.
size_t NodeOffset(const std::vector<uint8_t> &block, std::string_view key) {
  // The key is searched as the bytes of its UTF-16 code units. The first match is taken, which is
  // the node's own key since no value repeats it.
  const std::vector<char16_t> utf16 = Utf8ToUtf16(key);
  const auto *keyBytes = reinterpret_cast<const uint8_t *>(utf16.data());
  const auto found = std::search(block.begin(), block.end(), keyBytes, keyBytes + 2 * utf16.size());
  EXPECT_NE(found, block.end()) << key;
  // Stepping back 6 bytes over the three 16-bit header words gives the node's start.
  return found - block.begin() - 6;
}

constexpr std::string_view CompanyName = "\\StringFileInfo\\040504E2\\CompanyName";

// Each path segment matches case-insensitively but must match in full, so a prefix or a longer
// name finds nothing. So does a table or node that the block lacks.
TEST(VerQueryValue, FindsTextsByPath) {
  const struct {
    std::string_view Path;
    std::optional<std::string> Text;
  } cases[] = {
      {CompanyName, "Docházka, s.r.o."},
      {"\\stringfileinfo\\040504e2\\COMPANYNAME", "Docházka, s.r.o."},
      {"\\StringFileInfo\\040504E2\\FileDescription", "Attendance web server"},
      {"\\StringFileInfo\\040504E2\\LegalCopyright", ""},
      {"\\StringFileInfo\\040504E2\\Comments", "\U0001D11E clef"},
      {"\\StringFileInfo\\040504E2\\Company", std::nullopt},
      {"\\StringFileInfo\\040504E2\\CompanyNames", std::nullopt},
      {"\\StringFileInfo\\04090000\\CompanyName", std::nullopt},
      {"\\VarFileInfo\\CompanyName", std::nullopt},
      {"\\CompanyName", std::nullopt},
  };
  const std::vector<uint8_t> block = SampleBlock();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    const auto value = VerQueryValue(block, c.Path);
    // Presence is asserted first, so the text is compared only when both sides have one.
    ASSERT_EQ(value.has_value(), c.Text.has_value());
    if (value) {
      EXPECT_EQ(VersionText(*value), *c.Text);
    }
  }
}

// Translation is a binary value, read back as words in the order they were written.
TEST(VerQueryValue, BinaryValues) {
  const std::vector<uint8_t> block = SampleBlock();
  const auto translation = VerQueryValue(block, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  EXPECT_EQ(VersionWords(*translation), (std::vector<uint16_t>{0x0405, 0x04E2, 0x0409, 0x04B0}));

  // The root's value is the fixed part: signature, structure version, then the file version as
  // major.minor and patch.build, each word pair low word first.
  const auto fixed = VerQueryValue(block, "\\");
  ASSERT_TRUE(fixed);
  const std::vector<uint16_t> words = VersionWords(*fixed);
  // The fixed part has 52 bytes, which is 26 words.
  ASSERT_EQ(words.size(), 26u);
  EXPECT_EQ((std::vector<uint16_t>(words.begin(), words.begin() + 8)),
            (std::vector<uint16_t>{0x04BD, 0xFEEF, 0, 1, 2, 1, 4, 3}));
}

// Each case overwrites one 16-bit word. The root key VS_VERSION_INFO and its zero take 32 bytes
// from offset 6, ending at 38, so a root length of 36 cuts into it. CompanyName's key needs 6 + 2
// × 11 bytes plus its zero, so a node length of 28 drops the zero. The value length counts
// characters and is capped at the node's end: 0xFFFF still yields the full text, while 4 yields
// "Doch".
TEST(VerQueryValue, MalformedBlocks) {
  const std::vector<uint8_t> good = SampleBlock();
  const size_t company = NodeOffset(good, "CompanyName");
  const size_t stringInfo = NodeOffset(good, "StringFileInfo");
  const struct {
    const char *Name;
    size_t Offset;
    uint16_t Word;
    std::optional<std::string> Text;
  } cases[] = {
      {"root longer than the block", 0, static_cast<uint16_t>(good.size() + 4), std::nullopt},
      {"root shorter than its header", 0, 4, std::nullopt},
      {"root ends inside its key", 0, 36, std::nullopt},
      {"a child of length 0", stringInfo, 0, std::nullopt},
      {"a key without its zero", company, 6 + 2 * 11, std::nullopt},
      {"a text longer than its node", company + 2, 0xFFFF, "Docházka, s.r.o."},
      {"a text shorter than its characters", company + 2, 4, "Doch"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> block = good;
    PutLittleEndian(block, c.Offset, c.Word, 2);
    const auto value = VerQueryValue(block, CompanyName);
    ASSERT_EQ(value.has_value(), c.Text.has_value());
    if (value) {
      EXPECT_EQ(VersionText(*value), *c.Text);
    }
  }
}

TEST(VerQueryValue, TruncatedBlockHasNoValues) {
  const std::vector<uint8_t> good = SampleBlock();
  // Sizes run from zero up to one byte short of the whole block.
  for (size_t size = 0; size < good.size(); ++size) {
    // A copy of its own, so that AddressSanitizer sees a read past the cut.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + size);
    EXPECT_FALSE(VerQueryValue(cut, "\\")) << size;
    EXPECT_FALSE(VerQueryValue(cut, CompanyName)) << size;
  }
}

// Decoding stops at the first zero unit and ignores an odd last byte. Each surrogate without its
// partner becomes "?".
TEST(VersionText, DecodesUtf16) {
  const struct {
    std::vector<uint8_t> Bytes;
    std::string Text;
  } cases[] = {
      {{'A', 0, 'B', 0}, "AB"},                 // no terminating zero
      {{'A', 0, 0, 0, 'B', 0}, "A"},            // stops at the zero
      {{'A', 0, 'B'}, "A"},                     // an odd last byte
      {{0x0D, 0x01}, "č"},                      // U+010D
      {{0x34, 0xD8, 0x1E, 0xDD}, "\U0001D11E"}, // a surrogate pair
      {{0x34, 0xD8}, "?"},                      // a high surrogate at the end
      {{0x34, 0xD8, 'A', 0}, "?A"},             // a high surrogate without its pair
      {{0x1E, 0xDD, 'A', 0}, "?A"},             // a low surrogate alone
  };
  for (const auto &c : cases)
    EXPECT_EQ(VersionText(c.Bytes), c.Text) << c.Text;
}

// Both optional-header formats, PE32 and PE32+, must lead to the very bytes of the embedded block.
TEST(FindVersionBlock, PeFile) {
  const std::vector<uint8_t> block = SampleBlock();
  for (const auto format : {PeFile::Format::Pe32, PeFile::Format::Pe32Plus}) {
    const PeFile file(block, format);
    const auto found = FindVersionBlock(file.Bytes);
    EXPECT_TRUE(std::ranges::equal(found, block)) << static_cast<int>(format);
  }
}

TEST(FindVersionBlock, TruncatedPeFileHasNoBlock) {
  const PeFile good(SampleBlock());
  for (size_t size = 0; size < good.Bytes.size(); ++size) {
    const std::vector<uint8_t> cut(good.Bytes.begin(), good.Bytes.begin() + size);
    EXPECT_TRUE(FindVersionBlock(cut).empty()) << size;
  }
}

// Each case writes Size bytes of Value at Offset in a copy, breaking one step of the walk. That
// walk goes from the header offset at 0x3C through the optional header, the resource data
// directory and the section table to the RT_VERSION type, name and language entries, and finally
// the data entry. "Data length wraps around" makes offset plus length overflow 32 bits.
TEST(FindVersionBlock, MalformedPeFileHasNoBlock) {
  const PeFile good(SampleBlock());
  const size_t section = good.SectionHeader();
  const size_t resources = good.ResourceDirectory();
  const size_t versionType = PeFile::EntryOf(PeFile::TypeDirectory, 1);
  const size_t language = PeFile::EntryOf(PeFile::LanguageDirectory, 0);
  const size_t data = PeFile::InSection(PeFile::DataEntry);
  const struct {
    const char *Name;
    size_t Offset;
    uint32_t Value;
    size_t Size;
  } cases[] = {
      {"PE header beyond the file", 0x3C, 0xFFFFFFF0, 4},
      {"no PE signature", 0x40, 0x014550, 4},
      {"unknown optional header", PeFile::OptionalHeader, 0x107, 2},
      {"no resource directory among the data directories", good.DataDirectories() - 4, 2, 4},
      {"optional header too short for the resource directory", 0x54, 0x70, 2},
      {"empty resource directory", resources, 0, 4},
      {"resources outside every section", resources, 0x8000, 4},
      {"section table beyond the file", 0x46, 0xFFFF, 2},
      {"section data beyond the file", section + 20, 0xFFFFF000, 4},
      {"section loads less than the block", section + 8, PeFile::BlockStart, 4},
      {"no RT_VERSION", versionType, 17, 4},
      {"RT_VERSION is no directory", versionType + 4, PeFile::NameDirectory, 4},
      {"directory outside the section", versionType + 4, 0xFFFFFFF0, 4},
      {"more type entries than the section holds", PeFile::InSection(14), 0xFFFF, 2},
      {"name leads to no directory", PeFile::EntryOf(PeFile::NameDirectory, 0) + 4,
       PeFile::LanguageDirectory, 4},
      {"language leads to a directory", language + 4, PeFile::SubdirectoryFlag | PeFile::DataEntry,
       4},
      {"data outside the section", data, 0x9000, 4},
      {"data longer than the section", data + 4, 0x10000, 4},
      {"data length wraps around", data + 4, 0xFFFFFFFF, 4},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> bytes = good.Bytes;
    PutLittleEndian(bytes, c.Offset, c.Value, c.Size);
    EXPECT_TRUE(FindVersionBlock(bytes).empty()) << c.Name;
  }
}

// A 64-bit little-endian ELF file with three sections: the null one, the section names and
// VersionSectionName holding Contents.
class ElfFile {
public:
  // The names table starts right after the 64-byte ELF header. The version name sits at 11: one
  // zero, nine characters of ".shstrtab", then its zero.
  static constexpr size_t Names = 64;       // "\0.shstrtab\0.rsrc_version\0"
  static constexpr size_t VersionName = 11; // in Names
  static constexpr size_t ContentStart = 128;

  explicit ElfFile(std::span<const uint8_t> contents) {
    const std::string names =
        std::string(1, '\0') + ".shstrtab" + '\0' + std::string(VersionSectionName) + '\0';
    // The section table follows the contents rounded up to 8 bytes, so 37 bytes of contents put it
    // at 128 + 40 = 168.
    const size_t table = ContentStart + (contents.size() + 7) / 8 * 8;
    // The three 64-byte section headers fill the end of the file. The null header at index 0 stays
    // all zero.
    Bytes.resize(table + 3 * 64);
    Put(0, 0x464C457F, 4); // "\x7F" "ELF"
    Put(4, 2, 1);          // 64-bit
    Put(5, 1, 1);          // little-endian
    Put(6, 1, 1);          // format version
    Put(16, 2, 2);         // an executable
    // The machine field.
    Put(18, 0x3E, 2);
    // Offset of the section header table.
    Put(0x28, table, 8);
    // Size of the ELF header itself.
    Put(0x34, 64, 2);
    Put(0x3A, 64, 2); // section header size
    Put(0x3C, 3, 2);  // sections
    Put(0x3E, 1, 2);  // the one with the names
    std::copy(names.begin(), names.end(), Bytes.begin() + Names);
    std::copy(contents.begin(), contents.end(), Bytes.begin() + ContentStart);
    Section(1, 1, 3, Names, names.size()); // a string table
    // Type 1 marks a section whose contents are stored in the file.
    Section(2, VersionName, 1, ContentStart, contents.size());
  }

  // Headers are counted from the end of Bytes, so index 2 is the last 64 bytes.
  size_t SectionHeader(size_t index) const { return Bytes.size() - (3 - index) * 64; }
  void Put(size_t offset, uint64_t value, size_t size) {
    PutLittleEndian(Bytes, offset, value, size);
  }

  std::vector<uint8_t> Bytes;

private:
  // Writes the name offset, type, allocation flag, file offset and size fields of one 64-bit
  // section header.
  void Section(size_t index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
    const size_t header = SectionHeader(index);
    Put(header, name, 4);
    Put(header + 4, type, 4);
    Put(header + 8, 2, 8); // loaded
    Put(header + 24, offset, 8);
    Put(header + 32, size, 8);
  }
};

TEST(FindVersionBlock, ElfFile) {
  const std::vector<uint8_t> block = SampleBlock();
  // The block must come back byte for byte from the section named VersionSectionName.
  EXPECT_TRUE(std::ranges::equal(FindVersionBlock(ElfFile(block).Bytes), block));
}

TEST(FindVersionBlock, TruncatedElfFileHasNoBlock) {
  const ElfFile good(SampleBlock());
  for (size_t size = 0; size < good.Bytes.size(); ++size) {
    const std::vector<uint8_t> cut(good.Bytes.begin(), good.Bytes.begin() + size);
    EXPECT_TRUE(FindVersionBlock(cut).empty()) << size;
  }
}

TEST(FindVersionBlock, MalformedElfFileHasNoBlock) {
  const ElfFile good(SampleBlock());
  const size_t names = good.SectionHeader(1);
  const size_t version = good.SectionHeader(2);
  // Close to the top of the range, so adding any offset or size to it overflows 64 bits.
  const uint64_t huge = std::numeric_limits<uint64_t>::max() - 8;
  const struct {
    const char *Name;
    size_t Offset;
    uint64_t Value;
    size_t Size;
  } cases[] = {
      {"32-bit", 4, 1, 1},
      {"big-endian", 5, 2, 1},
      {"section table beyond the file", 0x28, huge, 8},
      {"section headers too short", 0x3A, 40, 2},
      {"no such name section", 0x3E, 3, 2},
      {"name beyond the name table", version, 0x1000, 4},
      {"name without its zero", names + 32, ElfFile::VersionName + VersionSectionName.size(), 8},
      {"name a prefix of the section's", ElfFile::Names + ElfFile::VersionName + 12, 0, 1},
      {"section takes no room in the file", version + 4, 8, 4},
      {"contents beyond the file", version + 32, uint64_t{1} << 40, 8},
      {"contents offset wraps around", version + 24, huge, 8},
  };
  for (const auto &c : cases) {
    ElfFile file = good;
    file.Put(c.Offset, c.Value, c.Size);
    EXPECT_TRUE(FindVersionBlock(file.Bytes).empty()) << c.Name;
  }
}

TEST(GetFileVersionInfo, FilesWithoutBlock) {
  // A named pipe with no writer must not keep the look-up waiting.
  const std::filesystem::path pipe =
      std::filesystem::temp_directory_path() / ("ravk-pipe-" + std::to_string(::getpid()));
  // The process id in the pipe's name keeps parallel test runs apart.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_TRUE(GetFileVersionInfo(pipe).empty());
  std::filesystem::remove(pipe);

  // This test program gets no version block from the build; the core tests read one that does.
  EXPECT_TRUE(GetFileVersionInfo(ProgramPath()).empty());
  EXPECT_TRUE(GetFileVersionInfo("/nonexistent/ravk").empty());
  // A directory and the endless zeros of /dev/zero must also yield nothing rather than fail or
  // hang.
  EXPECT_TRUE(GetFileVersionInfo("/").empty());
  EXPECT_TRUE(GetFileVersionInfo("/dev/zero").empty());
}

} // namespace
} // namespace rtl
