/*
 * Tests of reading the version block: the strings, the translation and the language and code page
 * of a program. The running test program is read first. Every other case writes its own executable
 * image into a temporary folder: PeFile wraps the bytes that rtl::VersionBlockBytes makes from a
 * resource description. The fixture gives each test its own folder and removes it afterwards.
 * ExpectStrings checks all ten standard properties at once against a list of name and value pairs,
 * and a name missing from that list means the property must be empty.
 */
#include "core/VVersionInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/rtl/versionresource.h"
#include "support/pefile.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using fixture::PeFile;

// Every standard string with a value of its own, so that a value read into the wrong property
// shows.
constexpr rtl::VersionString AllStrings[] = {
    {"CompanyName", "Docházka, s.r.o."}, {"FileDescription", "Docházkový server"},
    {"FileVersion", "2.3.4.5"},          {"InternalName", "ravkint"},
    {"LegalCopyright", "© 2024"},        {"LegalTradeMarks", "ravk™"},
    {"OriginalFileName", "ravk.exe"},    {"ProductName", "Docházka"},
    {"ProductVersion", "2.3"},           {"Comments", "Poznámka"},
};

using Getter = const std::string &(TVVersionInfo::*)() const;
// Pairs each getter with its string name, so that a value read into the wrong property fails under
// that name.
constexpr struct {
  Getter Property;
  std::string_view Name;
} Properties[] = {
    {&TVVersionInfo::CompanyName, "CompanyName"},
    {&TVVersionInfo::FileDescription, "FileDescription"},
    {&TVVersionInfo::FileVersion, "FileVersion"},
    {&TVVersionInfo::InternalName, "InternalName"},
    {&TVVersionInfo::LegalCopyright, "LegalCopyright"},
    {&TVVersionInfo::LegalTradeMarks, "LegalTradeMarks"},
    {&TVVersionInfo::OriginalFileName, "OriginalFileName"},
    {&TVVersionInfo::ProductName, "ProductName"},
    {&TVVersionInfo::ProductVersion, "ProductVersion"},
    {&TVVersionInfo::Comments, "Comments"},
};

// The string of the given name in Strings, or "" when there is none.
std::string_view ValueOf(std::span<const rtl::VersionString> strings, std::string_view name) {
  // Returns the first string with that name.
  for (const rtl::VersionString &s : strings)
    if (s.Name == name)
      return s.Value;
  return "";
}

// The standard strings of Info against Expected.
void ExpectStrings(const TVVersionInfo &info, std::span<const rtl::VersionString> expected) {
  for (const auto &p : Properties)
    EXPECT_EQ((info.*p.Property)(), ValueOf(expected, p.Name)) << p.Name;
}

// A folder of its own for the files a test writes, removed with everything in it.
class TVVersionInfoFiles : public ::testing::Test {
protected:
  // The test name together with the process id keeps runs in other processes apart.
  void SetUp() override {
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    Folder = fs::temp_directory_path() /
             ("ravk-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  fs::path Write(const std::string &name, std::span<const uint8_t> bytes) const {
    const fs::path path = Folder / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return path;
  }
  fs::path WritePe(const std::string &name, const rtl::VersionResource &resource) const {
    return Write(name, PeFile(rtl::VersionBlockBytes(resource)).Bytes);
  }

  fs::path Folder;
};

TEST(TVVersionInfo, ReadsTheRunningProgram) {
  // A default-built object reads the test program itself.
  const TVVersionInfo info;
  EXPECT_TRUE(fs::path(info.FileName()).is_absolute());
  EXPECT_EQ(fs::path(info.FileName()).filename(), "unit_core");
  // The language and the code page are shown as four uppercase hexadecimal digits each: 0x0405 and
  // 0x04E2 give "040504E2".
  EXPECT_EQ(info.LanguageCodePage(), "040504E2");
  EXPECT_EQ(info.Language(), 0x0405);
  EXPECT_EQ(info.CodePage(), 0x04E2);
  EXPECT_EQ(info.FileDescription(), "Attendance web server");
  EXPECT_EQ(info.FileVersion(), RAVK_PROJECT_VERSION);
  EXPECT_EQ(info.ProductVersion(), RAVK_PROJECT_VERSION);
  EXPECT_EQ(info.InternalName(), "unit_core");
  EXPECT_EQ(info.OriginalFileName(), "unit_core");
  EXPECT_EQ(info.ProductName(), "ravk");
}

// The translation picks the string table; without one the table "00000000" is read.
TEST_F(TVVersionInfoFiles, TranslationPicksTheStringTable) {
  constexpr rtl::VersionTranslation Czech[] = {{0x0405, 0x04E2}};
  constexpr rtl::VersionTranslation AustrianFirst[] = {{0x0C07, 0x04B0}, {0x0405, 0x04E2}};
  const struct {
    const char *Name;
    std::span<const rtl::VersionTranslation> Translations;
    std::string_view StringTable;
    const char *LanguageCodePage;
    bool Found;
  } cases[] = {
      {"matching table", Czech, "040504E2", "040504E2", true},
      {"no translation", {}, "00000000", "00000000", true},
      {"other table", Czech, "040904B0", "040504E2", false},
      {"no translation, no neutral table", {}, "040504E2", "00000000", false},
      {"first translation counts", AustrianFirst, "0C0704B0", "0C0704B0", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // When no table is found, the strings must all be empty, even though LanguageCodePage still
    // reports the first translation.
    TVVersionInfo info;
    info.SetFileName(WritePe("ravk.exe", {.Version = {2, 3, 4, 5},
                                          .StringTable = c.StringTable,
                                          .Strings = AllStrings,
                                          .Translations = c.Translations}));
    EXPECT_EQ(info.LanguageCodePage(), c.LanguageCodePage);
    ExpectStrings(info, c.Found ? std::span(AllStrings) : std::span<const rtl::VersionString>());
  }
}

TEST_F(TVVersionInfoFiles, RelativeFileNameIsStoredInFull) {
  const fs::path file = WritePe("ravk.exe", {.StringTable = "00000000", .Strings = AllStrings});
  // The "sub/.." step and the relative start must be resolved away, giving the same text as
  // fs::canonical of the written file.
  const fs::path relative = fs::relative(Folder) / "sub" / ".." / "ravk.exe";

  TVVersionInfo info;
  info.SetFileName(relative.string());
  EXPECT_EQ(info.FileName(), fs::canonical(file).string());
  EXPECT_EQ(info.CompanyName(), "Docházka, s.r.o.");
}

// Files without a readable version block. The component starts on the running program, which has
// one, so this also shows that its values are cleared.
TEST_F(TVVersionInfoFiles, NoVersionBlock) {
  constexpr rtl::VersionTranslation Czech[] = {{0x0405, 0x04E2}};
  const PeFile pe(rtl::VersionBlockBytes(
      {.StringTable = "040504E2", .Strings = AllStrings, .Translations = Czech}));
  // Each prefix of the valid image ends inside the part that its case is named after.
  const auto cut = [&](size_t size) { return std::span(pe.Bytes).first(size); };
  const std::string_view text = "[INWEB]\nDBPATH=demo.fdb\n";
  const struct {
    const char *Name;
    std::string Path;
  } cases[] = {
      {"no name", ""},
      {"missing file", (Folder / "missing.exe").string()},
      {"folder", Folder.string()},
      {"empty file", Write("empty.exe", {}).string()},
      {"text file",
       Write("vk.ini", {reinterpret_cast<const uint8_t *>(text.data()), text.size()}).string()},
      {"cut in the DOS header", Write("dos.exe", cut(0x3E)).string()},
      {"cut in the section table", Write("sections.exe", cut(pe.SectionHeader() + 20)).string()},
      {"cut in the resource tree",
       Write("tree.exe", cut(PeFile::InSection(PeFile::LanguageDirectory))).string()},
      {"cut in the version block", Write("block.exe", cut(pe.Bytes.size() - 1)).string()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TVVersionInfo info;
    // None of these files may raise an exception.
    ASSERT_NO_THROW(info.SetFileName(c.Path));
    EXPECT_EQ(info.LanguageCodePage(), "00000000");
    ExpectStrings(info, {});
  }
}

TEST(TVVersionInfo, LanguageStr) {
  const struct {
    uint16_t Language;
    const char *Name;
  } cases[] = {
      {0x0405, "Czech"},
      {0x0409, "English (United States)"},
      {0x0407, "German (Germany)"},
      {0x0C07, "German (Austria)"},
      {0x0406, ""},
  };
  // A code without a name gives an empty string.
  for (const auto &c : cases)
    EXPECT_EQ(TVVersionInfo::LanguageStr(c.Language), c.Name) << c.Language;
}

} // namespace
} // namespace core
