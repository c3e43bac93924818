/*
 * Tests TIniPar, which reads its settings from morvex.ini in a given folder at creation and writes
 * single keys back through its setters. The Keys table drives two checks: with no file every
 * setting has its default, and with a file holding each key's text every setting takes that text.
 * Each test gets its own temporary folder from the fixture, rewrites the file with Write and reads
 * raw keys with Raw. A fresh TIniPar is made after each change to the file, while a few Get...
 * methods read their key on demand.
 */
#include "core/aIniFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

namespace core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// One second as a fraction of a day, the unit of TDateTime: 30 * Second is 30 s.
constexpr double Second = 1.0 / 86400;

using Value = std::variant<bool, int, double, std::string>;

// Wraps a TIniPar getter into a plain function, so the Keys table can hold getters of every return
// type in one column. The getter's return type picks the variant alternative.
template <auto Property> Value Read(const TIniPar &par) { return Value((par.*Property)()); }

// Doubles come from text and from day fractions, so they compare to a microsecond of a day.
void ExpectValue(const Value &actual, const Value &expected, const std::string &what) {
  // EXPECT_EQ on variants also compares the alternative, so a table value must have the getter's
  // type: 10.0 for a double, 10 for an int.
  if (std::holds_alternative<double>(expected) && std::holds_alternative<double>(actual))
    EXPECT_NEAR(std::get<double>(actual), std::get<double>(expected), 1e-9) << what;
  else
    EXPECT_EQ(actual, expected) << what;
}

// One key read at creation: where it lies, a text to put there, and what the setting is without
// the key and with that text.
struct Key {
  const char *Section;
  const char *Name;
  const char *Text;
  Value (*Get)(const TIniPar &);
  Value Default;
  Value FromText;
};

// Times are fractions of a day: AutomatInterval 0:15 reads as 1/96, a quarter hour, against the
// default half hour of 1/48. Decimal texts use a comma, as SMENYMAX 0,5 and the SPRCHY amounts
// show. News lies in section OPTION, without the S.
const Key Keys[] = {
    {"OPTIONS", "AutomatInterval", "0:15", &Read<&TIniPar::AutomatInterval>, 1.0 / 48, 1.0 / 96},
    {"OPTIONS", "Automat", "1", &Read<&TIniPar::Automat>, false, true},
    {"OPTION", "News", "1", &Read<&TIniPar::News>, false, true},
    {"OPTIONS", "IntegrityCheck", "1", &Read<&TIniPar::IntegrityCheck>, false, true},
    {"OPTIONS", "OkMessages", "1", &Read<&TIniPar::OkMessages>, false, true},
    {"OPTIONS", "FINALSUMSHOW", "0", &Read<&TIniPar::FinalSumShow>, true, false},
    {"OPTIONS", "FINALSUMCOLOR", "255", &Read<&TIniPar::FinalSumColor>, 15780518, 255},
    {"COMFORT", "STAHOVATKO", "\\\\server\\bin", &Read<&TIniPar::StahovatkoPath>,
     "\\\\127.0.0.1:1087\\BIN"s, "\\\\server\\bin"s},
    {"COMFORT", "SPLOGIN", "PRENTOVAK3", &Read<&TIniPar::SupportLogin>, false, true},
    {"IO", "STRAVENKY", "obedy.csv", &Read<&TIniPar::StravenkyPath>, "Stravenky.csv"s,
     "obedy.csv"s},
    {"MODE", "CEWEPLAN", "1", &Read<&TIniPar::VaVe>, false, true},
    {"COMFORT", "CIP2HW", "0", &Read<&TIniPar::Cip2Hw>, true, false},
    {"MODE", "LOGSQL", "1", &Read<&TIniPar::LogSql>, false, true},
    {"OPTIONS", "SMENYMAX", "0,5", &Read<&TIniPar::SmenyMax>, 2.0 / 3, 0.5},
    {"COMFORT", "RecalcNPP", "1", &Read<&TIniPar::RecalcNPP>, false, true},
    {"PRINT", "CUSTOM", "1", &Read<&TIniPar::CustomPrint>, false, true},
    {"PRINT", "CUSTOMFOLDER", "tisk", &Read<&TIniPar::CustomFolder>, "cupr"s, "tisk"s},
    {"PRINT", "CustomFilter", "(bUcet=1)", &Read<&TIniPar::CustomFilter>,
     "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)"s, "(bUcet=1)"s},
    {"PRINT", "UsePrintFilter", "0", &Read<&TIniPar::UsePrintFilter>, true, false},
    {"COMFORT", "UpdateInfoURL", "http://update.example/u.inf", &Read<&TIniPar::UpdateInfoUrl>,
     "http://localhost/mirest/update/pelvoyUpdate.INF"s, "http://update.example/u.inf"s},
    {"SPRCHY", "ACTIVE", "1", &Read<&TIniPar::KreditAktivni>, false, true},
    {"SPRCHY", "PLATNOST_DNU", "30", &Read<&TIniPar::KreditPlatnostDnu>, 7, 30},
    {"SPRCHY", "NSPRCHOVANI", "5", &Read<&TIniPar::KreditStartovaci>, 2, 5},
    {"SPRCHY", "EUR", "0,25", &Read<&TIniPar::KreditEUR>, 0.5, 0.25},
    {"SPRCHY", "CZK", "12,5", &Read<&TIniPar::KreditCZK>, 10.0, 12.5},
    {"EEPZAPIS", "MAXPOCETDAT", "4096", &Read<&TIniPar::MaxPocetDat>, 2024, 4096},
    {"EEZAPIS", "ReadAllEEprom", "1", &Read<&TIniPar::ReadAll>, false, true},
    {"MODE", "FORMSERVER", "1", &Read<&TIniPar::FormServerActive>, false, true},
    {"MODE", "PRODUCTION", "1", &Read<&TIniPar::Production>, false, true},
    {"CTIDBF", "PASSWORD", "tajne", &Read<&TIniPar::FBPassword>, "none"s, "tajne"s},
    {"COMFORT", "TESTTIMER", "1", &Read<&TIniPar::EnableTestTimer>, false, true},
    {"COMFORT", "TimerInterval", "60", &Read<&TIniPar::TimerInterval>, 10, 60},
    {"COMFORT", "DownloaderQeb", "d.qeb", &Read<&TIniPar::DownloaderQeb>, "downloader.qeb"s,
     "d.qeb"s},
    {"VARI", "Csv", "vari.csv", &Read<&TIniPar::ItVariCsv>, "none"s, "vari.csv"s},
    {"VARI", "DovolenaIdx", "3", &Read<&TIniPar::ItVariDovolenaIndex>, 21, 3},
    {"VARI", "ParagrafIdx", "4", &Read<&TIniPar::ItVariParagrafIndex>, 22, 4},
    {"TLD", "Sonda06", "a6", &Read<&TIniPar::Sonda06>, "Tlacitko 1"s, "a6"s},
    {"TLD", "Sonda16", "a16", &Read<&TIniPar::Sonda16>, "Tlacitko 2"s, "a16"s},
    {"TLD", "Sonda07", "a7", &Read<&TIniPar::Sonda07>, "Vstup BLOKACE"s, "a7"s},
    {"TLD", "Sonda17", "a17", &Read<&TIniPar::Sonda17>, "Vstup OK"s, "a17"s},
    {"TLD", "Sonda01", "a1", &Read<&TIniPar::Sonda01>, "Dveře otevřeny"s, "a1"s},
    {"TLD", "Sonda02", "a2", &Read<&TIniPar::Sonda02>, "Dveře neotevřeny"s, "a2"s},
    {"TLD", "Sonda03", "a3", &Read<&TIniPar::Sonda03>, "Dveře po čas. limitu"s, "a3"s},
    {"TLD", "Sonda04", "a4", &Read<&TIniPar::Sonda04>, "Dveře vyraženy"s, "a4"s},
    {"TLD", "Sonda05", "a5", &Read<&TIniPar::Sonda05>, "Předepiš tlačítko"s, "a5"s},
    {"TLD", "Sonda11", "a11", &Read<&TIniPar::Sonda11>, "Sonda11"s, "a11"s},
    {"TLD", "Sonda12", "a12", &Read<&TIniPar::Sonda12>, "Sonda12"s, "a12"s},
    {"TLD", "Sonda13", "a13", &Read<&TIniPar::Sonda13>, "Sonda13"s, "a13"s},
    {"TLD", "Sonda14", "a14", &Read<&TIniPar::Sonda14>, "Sonda14"s, "a14"s},
    {"TLD", "Sonda15", "a15", &Read<&TIniPar::Sonda15>, "Sonda15"s, "a15"s},
    {"COMFORT", "REMCHIP", "1", &Read<&TIniPar::RemChip>, false, true},
    {"COMFORT", "PulRates", "1", &Read<&TIniPar::PulRates>, false, true},
    {"COMFORT", "RurEdiriXls", "1", &Read<&TIniPar::RurediriXls>, false, true},
    {"COMFORT", "Vuzuve", "1", &Read<&TIniPar::Vuzuve>, false, true},
    {"MSSQL", "Enabled", "1", &Read<&TIniPar::msSqlEnabled>, false, true},
    {"MSSQL", "Login", "ravk", &Read<&TIniPar::msSqllogin>, "sa"s, "ravk"s},
    {"MSSQL", "Password", "heslo", &Read<&TIniPar::msSqlPassword>, "qelvo.47195"s, "heslo"s},
    {"MSSQL", "Server", "db.local", &Read<&TIniPar::msSqlServer>, "127.0.0.1"s, "db.local"s},
    {"MSSQL", "Database", "base", &Read<&TIniPar::msSqlDatabase>, "okbase2"s, "base"s},
};

// Every setting read at creation equals the default (or, with FromText, the key's text).
void ExpectKeys(const TIniPar &par, bool FromText) {
  // Each failure names the section and key that gave it.
  for (const Key &key : Keys)
    ExpectValue(key.Get(par), FromText ? key.FromText : key.Default,
                std::string(key.Section) + " " + key.Name);
}

// Reads in binary, so code page 1250 bytes and CR LF endings come back exactly as they are on
// disk.
std::string Bytes(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A settings folder of the test's own, removed with everything in it.
class TIniParFile : public ::testing::Test {
protected:
  // The test name and process id keep each run and each test in a folder of its own.
  void SetUp() override {
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    Folder = fs::temp_directory_path() /
             ("ravk-ini-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
  }
  // remove_all also runs after a failed test and takes the file with the folder.
  void TearDown() override { fs::remove_all(Folder); }

  // Replaces the whole file. The stream is a temporary, so it is closed and flushed at the end of
  // the statement, before any TIniPar reads the file. Binary mode keeps \r\n as given.
  void Write(const std::string &bytes) const {
    std::ofstream(Folder / "morvex.ini", std::ios::binary) << bytes;
  }
  std::string Raw(const char *section, const char *key) const {
    return ini::TIniFile(Folder / "morvex.ini").ReadString(section, key, "<none>");
  }

  fs::path Folder;
};

// KreditZakmity is 0 because ZAKMITY is not read at creation, while GetKreditZakmity gives its
// default of 30 seconds.
TEST_F(TIniParFile, WithoutTheFileEverySettingHasItsDefault) {
  TIniPar par(Folder);
  ExpectKeys(par, false);
  EXPECT_FALSE(par.UsePassword());
  EXPECT_EQ(par.KreditZakmity(), 0);
  EXPECT_EQ(par.DefaultDir(), "");
  EXPECT_EQ(par.CenaStravenky(), 0);
  // The Get... methods fall back to the same defaults.
  EXPECT_FALSE(par.GetAlesZapis());
  EXPECT_EQ(par.GetMaskChip(), "FF-%s*FF");
  EXPECT_EQ(par.GetDigestPrice(), 20);
  EXPECT_EQ(par.GetDigestName(), "Stravenky.csv");
  EXPECT_NEAR(par.GetKreditZakmity(), 30 * Second, 1e-12);
  EXPECT_DOUBLE_EQ(par.GetKreditEUR(), 0.5);
}

// std::map orders the sections by name, so they stand in the file in another order than in Keys.
// Every line ends in CR LF.
TEST_F(TIniParFile, EverySettingIsReadFromItsOwnSectionAndKey) {
  std::map<std::string, std::string> sections;
  for (const Key &key : Keys)
    sections[key.Section] += std::string(key.Name) + "=" + key.Text + "\r\n";
  std::string file;
  for (const auto &[section, lines] : sections)
    file += "[" + section + "]\r\n" + lines;
  Write(file);
  TIniPar par(Folder);
  ExpectKeys(par, true);
  // UsePassword turns true once the file gives a password.
  EXPECT_TRUE(par.UsePassword());
}

// Any non-zero integer is true, -1 too. Section and key match in any letter case, and blanks
// around = are dropped. An empty value, 0, a word, another key, or the key in another section all
// give false.
TEST_F(TIniParFile, RecalcNPPIsAnyNonZeroInteger) {
  const struct {
    const char *File;
    bool Expected;
  } cases[] = {
      {"", false},
      {"[COMFORT]\r\nRecalcNPP=1\r\n", true},
      {"[COMFORT]\r\nRecalcNPP=2\r\n", true},
      {"[COMFORT]\r\nRecalcNPP=-1\r\n", true},
      {"[comfort]\r\nrecalcnpp = 1\r\n", true},
      {"[COMFORT]\r\nRecalcNPP=0\r\n", false},
      {"[COMFORT]\r\nRecalcNPP=\r\n", false},
      {"[COMFORT]\r\nRecalcNPP=ano\r\n", false},
      {"[COMFORT]\r\nOther=1\r\n", false},
      {"[OPTIONS]\r\nRecalcNPP=1\r\n", false},
  };
  // Each case writes its file before a new TIniPar reads it. The empty text leaves an empty file.
  for (const auto &c : cases) {
    Write(c.File);
    EXPECT_EQ(TIniPar(Folder).RecalcNPP(), c.Expected) << c.File;
  }
}

// Both separators are read, and 2 and 1.5e1 are numbers too. A text that is no number, such as
// 1/3, 1.2.3 or 1 000,5, gives the default 0.5, which is also why 1/2 shows 0.5.
TEST_F(TIniParFile, EuroReadsEitherDecimalSeparator) {
  const struct {
    const char *Text;
    double Expected;
  } cases[] = {
      {"0,5", 0.5},   {"0.5", 0.5},   {"0,25", 0.25}, {"0.75", 0.75},   {"-0.25", -0.25},
      {"2", 2},       {"1/2", 0.5},   {"1/3", 0.5},   {"nic", 0.5},     {"", 0.5},
      {"1.2.3", 0.5}, {"1,2,3", 0.5}, {"1.5e1", 15},  {"1 000,5", 0.5},
  };
  for (const auto &c : cases) {
    // StrToFloat2 and the path through the file must agree on each text.
    EXPECT_DOUBLE_EQ(StrToFloat2(c.Text), c.Expected) << c.Text;
    Write("[SPRCHY]\r\nEUR=" + std::string(c.Text) + "\r\n");
    EXPECT_DOUBLE_EQ(TIniPar(Folder).KreditEUR(), c.Expected) << c.Text;
  }
}

// The same par is used while the file changes, so GetKreditZakmity reads the file on each call,
// and KreditZakmity afterwards returns what it read. 0:01 is hours and minutes, 60 s. A text that
// is no time gives the 30-second default.
TEST_F(TIniParFile, ZakmityIsReadOnlyOnDemand) {
  Write("[SPRCHY]\r\nZAKMITY=0:00:45\r\n");
  TIniPar par(Folder);
  ExpectKeys(par, false);
  EXPECT_EQ(par.KreditZakmity(), 0);

  const struct {
    const char *Text;
    double Expected;
  } cases[] = {
      {"0:00:45", 45 * Second},
      {"0:01", 60 * Second},
      {"1/24/60/2", 30 * Second}, // the text the file was once given is no time
      {"abc", 30 * Second},
  };
  for (const auto &c : cases) {
    Write("[SPRCHY]\r\nZAKMITY=" + std::string(c.Text) + "\r\n");
    EXPECT_NEAR(par.GetKreditZakmity(), c.Expected, 1e-12) << c.Text;
    EXPECT_NEAR(par.KreditZakmity(), c.Expected, 1e-12) << c.Text;
  }
}

// News is read from OPTION only, but setNews writes OPTIONS NOVINKY and leaves OPTION News at 1,
// so a new TIniPar reads true again.
TEST_F(TIniParFile, NewsIsReadFromOptionAndWrittenToOptionsNovinky) {
  Write("[OPTIONS]\r\nNews=1\r\n");
  EXPECT_FALSE(TIniPar(Folder).News());

  Write("[OPTION]\r\nNews=1\r\n");
  TIniPar par(Folder);
  EXPECT_TRUE(par.News());
  par.setNews(false);
  EXPECT_FALSE(par.News());
  EXPECT_EQ(Raw("OPTIONS", "NOVINKY"), "0");
  EXPECT_EQ(Raw("OPTION", "News"), "1");
  EXPECT_TRUE(TIniPar(Folder).News());
}

// The Czech text is split after each \xF8, because a following e would continue the hex escape.
// Each case restores the file and makes one setter call. It then checks the written key, the value
// in memory, and that the other keys and their bytes are kept.
TEST_F(TIniParFile, ASetterWritesItsKeyAndKeepsTheRestOfTheFile) {
  // Code page 1250, as the other programs write the file.
  const std::string czech = "Dve\xF8"
                            "e zav\xF8"
                            "eny";
  const std::string original = "[TLD]\r\nSonda01=" + czech +
                               "\r\n[COMFORT]\r\nRecalcNPP=1\r\nREMCHIP=0\r\n"
                               "[OPTIONS]\r\nSMENYMAX=0,75\r\n";
  const struct {
    const char *Name;
    void (*Set)(TIniPar &);
    const char *Section;
    const char *Key;
    const char *Written;
    // Kept checks the value held by the TIniPar that ran the setter.
    bool (*Kept)(const TIniPar &);
  } cases[] = {
      {"SetRemChip", [](TIniPar &p) { p.SetRemChip(true); }, "COMFORT", "REMCHIP", "1",
       [](const TIniPar &p) { return p.RemChip(); }},
      {"SetSmenyMax", [](TIniPar &p) { p.SetSmenyMax(0.5); }, "OPTIONS", "SMENYMAX", "0,5",
       [](const TIniPar &p) { return p.SmenyMax() == 0.5; }},
      {"SetKreditZakmity", [](TIniPar &p) { p.SetKreditZakmity(45 * Second); }, "SPRCHY", "ZAKMITY",
       "0:00:45",
       [](const TIniPar &p) { return std::abs(p.KreditZakmity() - 45 * Second) < 1e-12; }},
      {"SetKreditAktivni", [](TIniPar &p) { p.SetKreditAktivni(true); }, "SPRCHY", "ACTIVE", "1",
       [](const TIniPar &p) { return p.KreditAktivni(); }},
      {"SetPassword", [](TIniPar &p) { p.SetPassword("tajne"); }, "CTIDBF", "PASSWORD", "tajne",
       [](const TIniPar &p) { return p.FBPassword() == "tajne" && p.UsePassword(); }},
      {"SetDigestPrice", [](TIniPar &p) { p.SetDigestPrice(25); }, "OPTIONS", "CENASTRAVENKY", "25",
       [](const TIniPar &p) { return p.CenaStravenky() == 25 && p.GetDigestPrice() == 25; }},
      {"SetDefaultDir", [](TIniPar &p) { p.SetDefaultDir("/data"); }, "IO", "INITDIR", "/data",
       [](const TIniPar &p) { return p.DefaultDir() == "/data" && p.GetDefaultDir() == "/data"; }},
      // The path read at creation stays in use until the next start.
      {"SetStahovatkoPath", [](TIniPar &p) { p.SetStahovatkoPath("\\\\srv\\bin"); }, "COMFORT",
       "STAHOVATKO", "\\\\srv\\bin",
       [](const TIniPar &p) { return p.StahovatkoPath() == "\\\\127.0.0.1:1087\\BIN"; }},
  };
  for (const auto &c : cases) {
    Write(original);
    TIniPar par(Folder);
    c.Set(par);
    // SetSmenyMax writes a comma decimal, and SetKreditZakmity writes an H:MM:SS time.
    EXPECT_EQ(Raw(c.Section, c.Key), c.Written) << c.Name;
    EXPECT_TRUE(c.Kept(par)) << c.Name;
    // The 1250 bytes of Sonda01 are still on disk and were not re-encoded by the write.
    EXPECT_NE(Bytes(Folder / "morvex.ini").find(czech), std::string::npos) << c.Name;
    const TIniPar again(Folder);
    // A new TIniPar turns those bytes into the UTF-8 text.
    EXPECT_EQ(again.Sonda01(), "Dveře zavřeny") << c.Name;
    EXPECT_TRUE(again.RecalcNPP()) << c.Name;
  }
}

// The folder does not exist, so the write raises EIniFileException and the setting in memory keeps
// its old value.
TEST_F(TIniParFile, AFailedWriteRaisesAndKeepsTheSetting) {
  TIniPar par(Folder / "missing");
  EXPECT_THROW(par.SetRemChip(true), ini::EIniFileException);
  EXPECT_FALSE(par.RemChip());
  EXPECT_THROW(par.SetPassword("tajne"), ini::EIniFileException);
  EXPECT_EQ(par.FBPassword(), "none");
}

} // namespace
} // namespace core
