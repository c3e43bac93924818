// Fuzz target: a settings file. The bytes are the file; the settings the programs read are read in
// each form (text, integer, switch, number, time), then one key is written: it must read back as
// written, and every other setting as it was. Reading never raises: a value that is not of the
// form asked for gives the default.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini/inifile.h"
#include "support/tempfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const testsupport::TempFile file(std::string(reinterpret_cast<const char *>(data), size),
                                   "fuzz.ini");
  ini::TIniFile ini(file.path());
  const char *const keys[][2] = {
      {"INWEB", "DBPATH"},     {"OPTIONS", "FINALSUMCOLOR"},
      {"OPTIONS", "SMENYMAX"}, {"COMFORT", "TLD"},
      {"ATTEND", "CAS"},       {"", ""},
  };
  std::array<std::string, std::size(keys)> before;
  for (size_t i = 0; i < std::size(keys); ++i) {
    const auto &[section, ident] = keys[i];
    before[i] = ini.ReadString(section, ident, "default");
    ini.ReadInteger(section, ident, 7);
    ini.ReadBool(section, ident, true);
    ini.ReadFloat(section, ident, 0.5);
    ini.ReadTime(section, ident, 0.25);
  }
  ini.WriteString("ATTEND", "PRICHOD", "žluť 12");
  if (ini.ReadString("attend", "prichod", "") != "žluť 12")
    std::abort(); // a value written is not read back
  for (size_t i = 0; i < std::size(keys); ++i)
    if (ini.ReadString(keys[i][0], keys[i][1], "default") != before[i])
      std::abort(); // writing one key changed another
  return 0;
}
