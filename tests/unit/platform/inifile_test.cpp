/*
 * Reads and writes INI files through TIniFile on temporary files with CRLF lines and code page
 * 1250 or UTF-8 text. The reads check case-insensitive lookup, trimming, defaults for missing or
 * unparsable values, and hex, comma-decimal and time values. The writes check that a file keeps
 * its encoding and its other keys, and that a path that cannot be written raises
 * EIniFileException.
 */
#include "platform/ini/inifile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/tempfile.h"

namespace ini {
namespace {

// The raw bytes on disk, so a test can check the file's encoding independently of how TIniFile
// decodes it.
std::string Bytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(TIniFile, ReadsWithDefaults) {
  testsupport::TempFile file("[INWEB]\r\nDBPATH = 127.0.0.1:/data/mirest.fdb \r\n"
                             "[Comfort]\r\nrecalcnpp=2\r\nTLD=sv\xE1tek\r\n"
                             "[OPTIONS]\r\nFINALSUMCOLOR=$F0CAA6\r\nHEX=0x10\r\nBAD=12a\r\n"
                             "SMENYMAX=0,5\r\nPOINT=0.5\r\nAT=0:30\r\nFLAG=True\r\n",
                             "vk.ini");
  const TIniFile ini(file.path());
  // Section and key match regardless of case, and the trailing space of the value is trimmed.
  EXPECT_EQ(ini.ReadString("inweb", "dbpath", "x"), "127.0.0.1:/data/mirest.fdb");
  EXPECT_EQ(ini.ReadString("INWEB", "MISSING", "default"), "default");
  EXPECT_EQ(ini.ReadString("NOSECTION", "DBPATH", ""), "");
  EXPECT_EQ(ini.ReadString("COMFORT", "TLD", ""), "svátek"); // code page 1250 in the file
  // The value 2 reads as true.
  EXPECT_TRUE(ini.ReadBool("COMFORT", "RecalcNPP", false));
  const struct {
    const char *key;
    int def;
    int expected;
  } integers[] = {{"FINALSUMCOLOR", 0, 15780518}, {"HEX", 0, 16}, {"BAD", 7, 7}, {"NONE", 9, 9}};
  for (const auto &c : integers)
    EXPECT_EQ(ini.ReadInteger("OPTIONS", c.key, c.def), c.expected) << c.key;
  // The value "0,5" parses with a comma, while "0.5" falls back to the default.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("OPTIONS", "SMENYMAX", 2.0 / 3), 0.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("OPTIONS", "POINT", 2.0 / 3), 2.0 / 3); // not the regional format
  // "0:30" is thirty minutes, which is 1/48 of a day.
  EXPECT_DOUBLE_EQ(ini.ReadTime("OPTIONS", "AT", 0), 1.0 / 48);
  EXPECT_TRUE(ini.ReadBool("OPTIONS", "FLAG", true)); // no integer: the default
  EXPECT_FALSE(ini.ReadBool("OPTIONS", "FLAG", false));
}

TEST(TIniFile, WritingKeepsACodePageFileWhoseTextBeginsAsAByteOrderMark) {
  // In code page 1250 the bytes of the UTF-8 mark are the characters "ď»ż". Here they start a key
  // below a blank line, which the writer drops; the file must still read as code page 1250.
  testsupport::TempFile file("\r\n\xEF\xBB\xBFKEY=1\r\n[ATTEND]\r\nNAME=Dve\xF8"
                             "e\r\n",
                             "bom.ini");
  TIniFile ini(file.path());
  ini.WriteString("ATTEND", "CAS", "žluť");
  EXPECT_EQ(ini.ReadString("ATTEND", "CAS", ""), "žluť");
  EXPECT_EQ(ini.ReadString("ATTEND", "NAME", ""), "Dveře");
  // A key above the first section is read with the empty section name, and the mark's bytes stay
  // part of its name.
  EXPECT_EQ(ini.ReadString("", "ď»żKEY", ""), "1");
  // After the write, the file still has no UTF-8 byte order mark.
  EXPECT_FALSE(Bytes(file.path()).starts_with("\xEF\xBB\xBF"));
}

TEST(TIniFile, MissingFileGivesDefaults) {
  // Reading a missing file raises nothing and returns the defaults.
  const TIniFile ini("/nonexistent/morvex.ini");
  EXPECT_EQ(ini.ReadInteger("OPTIONS", "FINALSUMCOLOR", 15780518), 15780518);
  EXPECT_FALSE(ini.ReadBool("COMFORT", "RecalcNPP", false));
}

TEST(TIniFile, WritesOneKeyAndKeepsTheRest) {
  testsupport::TempFile file("[ATTEND]\r\nPRICHOD=1\r\n[OTHER]\r\nNAME=Dve\xF8"
                             "e\r\n",
                             "morvex.ini");
  TIniFile ini(file.path());
  // The section name matches "ATTEND" regardless of case. The false bool is written as "0", and
  // the time 0.5 as "12:00:00".
  ini.WriteInteger("attend", "ODCHOD", 2);
  ini.WriteBool("ATTEND", "PRICHOD", false);
  ini.WriteTime("ATTEND", "CAS", 0.5);
  EXPECT_EQ(ini.ReadInteger("ATTEND", "ODCHOD", 0), 2);
  EXPECT_EQ(ini.ReadString("ATTEND", "PRICHOD", ""), "0");
  EXPECT_EQ(ini.ReadString("ATTEND", "CAS", ""), "12:00:00");
  EXPECT_EQ(ini.ReadString("OTHER", "NAME", ""), "Dveře");
  EXPECT_NE(Bytes(file.path())
                .find("Dve\xF8"
                      "e"),
            std::string::npos); // still code page 1250

  // A file that begins with the UTF-8 mark keeps the mark and its UTF-8 text after a write.
  testsupport::TempFile utf8("\xEF\xBB\xBF[A]\nK=žluť\n", "u.ini");
  TIniFile other(utf8.path());
  other.WriteString("A", "L", "kůň");
  EXPECT_TRUE(Bytes(utf8.path()).starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(other.ReadString("A", "K", ""), "žluť");
  EXPECT_EQ(other.ReadString("A", "L", ""), "kůň");

  // Constructing with an unwritable path raises nothing; only the write raises.
  TIniFile unwritable("/nonexistent/folder/x.ini");
  EXPECT_THROW(unwritable.WriteString("A", "B", "C"), EIniFileException);
}

} // namespace
} // namespace ini
