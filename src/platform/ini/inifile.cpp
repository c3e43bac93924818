#include "platform/ini/inifile.h"

// The file is decoded to UTF-8 before SimpleIni sees it, so it converts nothing itself.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/numtext.h"

namespace ini {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// The file's settings as UTF-8, and whether the file itself is UTF-8.
struct Contents {
  CSimpleIniA ini;
  bool utf8 = false;
};

void Load(const std::filesystem::path &file, Contents &contents) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return; // a missing file holds no keys
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  contents.utf8 = text.starts_with(Utf8Bom);
  text = contents.utf8 ? text.substr(Utf8Bom.size()) : rtl::Cp1250ToUtf8(text);
  contents.ini.LoadData(text);
}

// The key's value as the file holds it, if it does.
std::optional<std::string> Value(const std::filesystem::path &file, std::string_view section,
                                 std::string_view ident) {
  Contents contents;
  Load(file, contents);
  const char *value =
      contents.ini.GetValue(std::string(section).c_str(), std::string(ident).c_str(), nullptr);
  if (value == nullptr)
    return std::nullopt;
  return value;
}

} // namespace

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  return Value(file_, section, ident).has_value();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const {
  return Value(file_, section, ident).value_or(std::string(def));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  int value = def;
  return rtl::TryStrToInt(ReadString(section, ident, ""), value) ? value : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) const {
  long double value = 0;
  return rtl::TryStrToFloat(ReadString(section, ident, ""), value) ? static_cast<double>(value)
                                                                   : def;
}

double TIniFile::ReadTime(std::string_view section, std::string_view ident, double def) const {
  double value = 0;
  return rtl::TryStrToTime(ReadString(section, ident, ""), value) ? value : def;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  Contents contents;
  Load(file_, contents);
  contents.ini.SetValue(std::string(section).c_str(), std::string(ident).c_str(),
                        std::string(value).c_str());
  std::string text;
  contents.ini.Save(text);
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  if (contents.utf8) {
    out << Utf8Bom << text;
  } else {
    // SimpleIni drops the blank lines before the first entry, so an entry that stood on the second
    // line can come to start the file; when its first bytes are those of the byte-order mark, the
    // file would read as UTF-8 from then on. A blank line first keeps it in code page 1250.
    const std::string bytes = rtl::Utf8ToCp1250(text);
    if (bytes.starts_with(Utf8Bom))
      out << '\n';
    out << bytes;
  }
  out.flush();
  if (!out)
    throw EIniFileException(rtl::Format("Unable to write to %s", {file_.string()}));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, rtl::IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  WriteString(section, ident, rtl::FloatToStr(value));
}

void TIniFile::WriteTime(std::string_view section, std::string_view ident, double value) {
  WriteString(section, ident, rtl::TimeToStr(value));
}

} // namespace ini
