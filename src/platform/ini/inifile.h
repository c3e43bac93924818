// An INI file as the system's settings files are kept: read anew on every access and written at
// once, sections and keys matched without regard to case, values trimmed. A value that is missing
// or not of the form asked for gives the default. A file without a UTF-8 byte-order mark is in code
// page 1250, as the other programs of the attendance system write it, and stays so when written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"

namespace ini {

// A settings file that cannot be written.
class EIniFileException : public rtl::Exception {
  using Exception::Exception;
};

class TIniFile {
public:
  explicit TIniFile(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path &FileName() const { return file_; }

  // True when the file holds the key, whatever its value.
  bool ValueExists(std::string_view section, std::string_view ident) const;
  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view def) const;
  // A decimal integer, or hex after "$" or "0x".
  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  // An integer: 0 is false, any other number true.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  // A number in the regional format.
  double ReadFloat(std::string_view section, std::string_view ident, double def) const;
  // A time of day in the regional format, as a day fraction.
  double ReadTime(std::string_view section, std::string_view ident, double def) const;

  // Each writes the one key at once; EIniFileException when the file cannot be written.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);
  void WriteFloat(std::string_view section, std::string_view ident, double value);
  void WriteTime(std::string_view section, std::string_view ident, double value);

private:
  std::filesystem::path file_;
};

} // namespace ini
