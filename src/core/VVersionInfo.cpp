/*
 * Reads the version resource of a file once per SetFileName and caches its translation and the ten
 * standard string values. GetLangCPage must run before the string reads, because GetStringFileInfo
 * builds its query path from FLanguageCodePage; GetLangCPage also stores the raw language and code
 * page. LanguageStr is a separate static table of names.
 */
#include "core/VVersionInfo.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/rtl/format.h"
#include "platform/rtl/program.h"
#include "platform/rtl/versionblock.h"

namespace core {

// The block is read at once, so the texts are ready as soon as the object is built.
TVVersionInfo::TVVersionInfo() { SetFileName(rtl::ProgramPath().string()); }

void TVVersionInfo::SetFileName(const std::string &Value) {
  // A path that cannot be made absolute (an empty one, or one under a vanished working folder) is
  // kept as given; reading it then finds no block.
  std::error_code error;
  // The error_code overload does not throw, so a bad path falls back to Value unchanged.
  const std::filesystem::path full = std::filesystem::absolute(Value, error);
  FFileName = error ? Value : full.lexically_normal().string();
  ReadFixedFileInfo();
}

void TVVersionInfo::ReadFixedFileInfo() {
  const std::vector<uint8_t> block = rtl::GetFileVersionInfo(FFileName);
  FLanguageCodePage = GetLangCPage(block);
  for (const auto &[name, field] : {
           std::pair{"CompanyName", &FCompanyName},
           {"FileDescription", &FFileDescription},
           {"FileVersion", &FFileVersion},
           {"InternalName", &FInternalName},
           {"LegalCopyright", &FLegalCopyright},
           {"LegalTradeMarks", &FLegalTradeMarks},
           {"OriginalFileName", &FOriginalFileName},
           {"ProductName", &FProductName},
           {"ProductVersion", &FProductVersion},
           {"Comments", &FComments},
       })
    *field = GetStringFileInfo(block, name);
}

std::string TVVersionInfo::GetLangCPage(std::span<const uint8_t> Block) {
  // This is returned when there is no translation with two words, and FLanguage and FCodePage then
  // keep their earlier values.
  std::string result = "00000000";
  const auto value = rtl::VerQueryValue(Block, "\\VarFileInfo\\Translation");
  const std::vector<uint16_t> words = value ? rtl::VersionWords(*value) : std::vector<uint16_t>();
  if (words.size() >= 2) {
    FLanguage = words[0];
    FCodePage = words[1];
    // Each word is printed zero-padded to four hex digits, so language 0x0405 becomes "0405".
    result = rtl::Format("%.4x%.4x", {FLanguage, FCodePage});
  }
  return result;
}

std::string TVVersionInfo::GetStringFileInfo(std::span<const uint8_t> Block,
                                             const std::string &Name) const {
  const auto value =
      rtl::VerQueryValue(Block, "\\StringFileInfo\\" + FLanguageCodePage + "\\" + Name);
  // A missing value gives an empty text rather than an error.
  return value ? rtl::VersionText(*value) : std::string();
}

std::string TVVersionInfo::LanguageStr(uint16_t Language) {
  switch (Language) {
  case 0x0000:
    return "Language Neutral";
  case 0x0405:
    return "Czech";
  case 0x0407:
    return "German (Germany)";
  case 0x0409:
    return "English (United States)";
  case 0x040C:
    return "French (France)";
  case 0x040E:
    return "Hungarian";
  case 0x0415:
    return "Polish";
  case 0x041B:
    return "Slovak";
  case 0x0809:
    return "English (United Kingdom)";
  case 0x0C07:
    return "German (Austria)";
  }
  return "";
}

} // namespace core
