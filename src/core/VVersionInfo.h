// TVVersionInfo reads the version block of an executable file, by default the running program,
// and offers its translation and the standard string values. It belongs to the shared sources;
// ravk and ravkservice never show their own version.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/rtl/object.h"

namespace core {

class TVVersionInfo : public rtl::TObject {
public:
  // Reads the running program's file.
  TVVersionInfo();

  const std::string &FileName() const { return FFileName; }
  // Stores Value made absolute and reads that file. A file without a version block, or one that
  // cannot be read, gives LanguageCodePage "00000000" and empty texts; nothing is raised.
  void SetFileName(const std::string &Value);

  // Language and CodePage come from the translation; a file without one leaves them as they were.
  int Language() const { return FLanguage; }
  uint16_t CodePage() const { return FCodePage; }
  // The language and the code page in four upper-case hex digits each, as "040504E2".
  const std::string &LanguageCodePage() const { return FLanguageCodePage; }
  const std::string &CompanyName() const { return FCompanyName; }
  const std::string &FileDescription() const { return FFileDescription; }
  const std::string &FileVersion() const { return FFileVersion; }
  const std::string &InternalName() const { return FInternalName; }
  const std::string &LegalCopyright() const { return FLegalCopyright; }
  const std::string &LegalTradeMarks() const { return FLegalTradeMarks; }
  const std::string &OriginalFileName() const { return FOriginalFileName; }
  const std::string &ProductName() const { return FProductName; }
  const std::string &ProductVersion() const { return FProductVersion; }
  const std::string &Comments() const { return FComments; }

  // The English name of a language identifier, as "Czech" for 0x0405. Only the languages this
  // system meets are known; any other identifier gives an empty text.
  static std::string LanguageStr(uint16_t Language);

private:
  void ReadFixedFileInfo();
  std::string GetLangCPage(std::span<const uint8_t> Block);
  std::string GetStringFileInfo(std::span<const uint8_t> Block, const std::string &Name) const;

  std::string FFileName;
  int FLanguage = 0;
  uint16_t FCodePage = 0;
  std::string FLanguageCodePage;
  std::string FCompanyName;
  std::string FFileDescription;
  std::string FFileVersion;
  std::string FInternalName;
  std::string FLegalCopyright;
  std::string FLegalTradeMarks;
  std::string FOriginalFileName;
  std::string FProductName;
  std::string FProductVersion;
  std::string FComments;
};

} // namespace core
