// The data module's database side: vk.ini, the connection, the two callbacks, the password write,
// the loads of the start and of a login, and the copies into the display tables.
#include "web/DatamoduleUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <new>

#include "engine/aFondy.h"
#include "engine/aTableTypes.h"
#include "support/datamodule.h"
#include "support/memtable_rows.h"
#include "support/schemadb.h"

namespace web {
namespace {

// Each test gets its own schema database with three SHAD users (numbers 1 to 3, names userN,
// passwords passN) and a vk.ini in that database's folder that points the module at it.
class DataModule : public ::testing::Test {
protected:
  DataModule() : database_() {
    for (int user = 1; user <= 3; ++user)
      database_.Exec("insert into SHAD (LGNUM, LGNAME, LGPASS) values (?, ?, ?)",
                     {int64_t{user}, "user" + std::to_string(user), "pass" + std::to_string(user)});
    // The inserted users are committed before the module is built from vk.ini, so they are not
    // left pending in the fixture's open transaction.
    database_.Transaction().Commit();
    // DBPATH is the fixture database's own name; [ADAPTER] PORT=3 is what
    // PasswordsAreStoredAsTyped reads back as ComPort.
    std::ofstream(database_.Folder() / "vk.ini")
        << "[INWEB]\nDBPATH=" << database_.Database().DatabaseName
        << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n[ADAPTER]\nPORT=3\n";
  }

  // Reads every password ordered by user number through the module's own DoDataSet, so each check
  // sees what the module's connection sees.
  std::vector<std::string> Passwords(Tdmd &module) {
    memtable::TkbmMemTable users;
    module.DoDataSet(nullptr, "select LGPASS from SHAD order by LGNUM", users);
    std::vector<std::string> passwords;
    for (users.First(); !users.Eof(); users.Next())
      passwords.push_back(users.FieldByName("LGPASS").AsString());
    return passwords;
  }

  testsupport::SchemaDatabase database_;
};

TEST_F(DataModule, PasswordsAreStoredAsTyped) {
  Tdmd module(database_.Folder());
  EXPECT_EQ(module.ComPort, 3);
  // A quote, a quote followed by a where clause and an SQL comment, the empty string and non-ASCII
  // letters must each be read back exactly as written.
  for (const std::string password : {"O'Brien", "x' where lgNum=1 --", "", "žluťoučký kůň"}) {
    EXPECT_TRUE(module.ZmenHeslo(2, password));
    // Only row 2 may change on each pass; rows 1 and 3 keep pass1 and pass3, so the "where lgNum=1
    // --" text never reaches user 1.
    EXPECT_EQ(Passwords(module), (std::vector<std::string>{"pass1", password, "pass3"}))
        << password;
  }
}

TEST_F(DataModule, DoDataSetReplacesTheTable) {
  Tdmd module(database_.Folder());
  memtable::TkbmMemTable table("kT");
  // The first load gives three rows with the columns LGNUM and LGNAME.
  module.DoDataSet(nullptr, "select LGNUM, LGNAME from SHAD", table);
  EXPECT_EQ(table.RecordCount(), 3);
  // The second select has other columns and matches no row; the table must then hold only that
  // select's columns, LGNAME first and LGNUM gone, and no rows.
  module.DoDataSet(nullptr, "select LGNAME, LGPASS from SHAD where LGNUM > 10", table);
  EXPECT_EQ(table.RecordCount(), 0);
  ASSERT_EQ(table.FieldCount(), 2);
  EXPECT_EQ(table.Fields(0).FieldName(), "LGNAME");
  EXPECT_EQ(table.FindField("LGNUM"), nullptr);
}

TEST_F(DataModule, AFailedStatementDoesNotStopTheNext) {
  Tdmd module(database_.Folder());
  // The unknown column makes DoSql throw the database error.
  EXPECT_THROW(module.DoSql(nullptr, "update SHAD set NOSUCH=1"), db::EIBInterBaseError);
  // The next statement, run through DoExecSql, must still be applied; the read-back of user 3
  // (index 2) sees "x".
  module.DoExecSql(nullptr, "update SHAD set LGPASS='x' where LGNUM=3");
  EXPECT_EQ(Passwords(module)[2], "x");
}

// The message is the pinned one up to its "] "; after it, what to do: correct DBPATH where it
// names no database, put DBPATH under [INWEB] where vk.ini has none there, else where the
// connection's keys came from, without calling them wrong.
TEST_F(DataModule, ConnectionFailuresNameTheDatabaseAndWhereItsPathCameFrom) {
  const std::filesystem::path folder = database_.Folder();
  const std::filesystem::path file = folder / "vk.ini";
  // A file of the size of a database that is none, a folder where the file should be, and an
  // empty file.
  const std::string junk = (folder / "junk.fdb").string();
  // 32768 bytes of 'x': a file of database size whose content is not a database.
  std::ofstream(junk) << std::string(32768, 'x');
  const std::string subfolder = (folder / "folder.fdb").string();
  // A directory with a database file's name.
  std::filesystem::create_directory(subfolder);
  const std::string empty = (folder / "empty.fdb").string();
  // A file of zero length.
  std::ofstream{empty};
  const std::string path = database_.Database().DatabaseName;
  // The advice expected when vk.ini does give a DBPATH and the connection to it fails; it is
  // searched for anywhere in the message.
  const std::string wrongPath =
      "] The database is DBPATH in " + file.string() + ": correct it there, or give --settings ";
  const std::string defaultPath =
      "Nelze se pripojit k 127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb [srv:";
  // The advice expected when vk.ini exists but gives no DBPATH under [INWEB].
  const std::string noPath = "] " + file.string() +
                             " has no DBPATH under [INWEB], so this is the default DBPATH: put "
                             "DBPATH under [INWEB] in that file, or give --settings ";
  // Text writes the case's ini text to vk.ini, Missing leaves vk.ini absent, and Folder makes
  // vk.ini a directory.
  enum class TFile { Text, Missing, Folder };
  const struct {
    TFile kind;
    std::string ini;
    std::string start;
    std::string after; // what follows the "] "
  } cases[] = {
      {TFile::Text, "[INWEB]\nDBPATH=/nonexistent/folder/db.fdb\n",
       "Nelze se pripojit k /nonexistent/folder/db.fdb [srv:", wrongPath},
      {TFile::Text, "[INWEB]\nDBPATH=" + junk + "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n",
       "Nelze se pripojit k " + junk + " [srv:", wrongPath},
      {TFile::Text, "[INWEB]\nDBPATH=" + subfolder + "\nDBUSER=SYSDBA\n",
       "Nelze se pripojit k " + subfolder + " [srv:", wrongPath},
      {TFile::Text, "[INWEB]\nDBPATH=" + empty + "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n",
       "Nelze se pripojit k " + empty + " [srv:", wrongPath},
      {TFile::Missing, "", defaultPath,
       "] There is no vk.ini in " + folder.string() + ", so this is the default DBPATH: "},
      // vk.ini without DBPATH under [INWEB]: the lines without their section, a misspelled key,
      // nothing at all.
      {TFile::Text, "DBPATH=" + path + "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n", defaultPath,
       noPath},
      {TFile::Text, "[INWEB]\nDB_PATH=" + path + "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n",
       defaultPath, noPath},
      {TFile::Text, "", defaultPath, noPath},
      {TFile::Folder, "", "Nelze se pripojit k  [srv:Cannot read " + file.string(),
       ": Is a directory] "},
  };
  // Each case begins with no vk.ini; remove_all also takes away the directory that the Folder case
  // creates.
  for (const auto &c : cases) {
    std::filesystem::remove_all(file);
    if (c.kind == TFile::Text)
      std::ofstream(file) << c.ini;
    if (c.kind == TFile::Folder)
      std::filesystem::create_directory(file);
    try {
      // Building the module must throw; reaching ADD_FAILURE means the connection opened, and the
      // ini text of that case is reported.
      Tdmd module(folder);
      ADD_FAILURE() << c.ini;
    } catch (const rtl::Exception &e) {
      const std::string message = e.Message();
      // The start is pinned from the first character, while the advice is only found somewhere
      // after it, since the server's text after "[srv:" is not pinned.
      EXPECT_TRUE(message.starts_with(c.start)) << message;
      EXPECT_NE(message.find(c.after), std::string::npos) << message;
    }
  }
  // Leaves no vk.ini behind, neither file nor directory.
  std::filesystem::remove_all(file);
}

} // namespace
} // namespace web

namespace web {
namespace {

// A fault while loading the probes must be reported on stderr and must not stop kSo; only the
// dropped TSONDY table gets the message naming TSONDY and the installer to run.
TEST(ProbeLoad, AMissingProbeTableIsToldAndTheStartGoesOn) {
  const struct {
    const char *change;
    const char *told;
  } cases[] = {
      {"DROP TABLE TSONDY",
       "Chybí tabulka TSONDY. Spusťte trenlap.exe v adresáři instalace DORVAN"},
      {"ALTER TABLE TLD DROP \"Tlds\"", "Column unknown"}, // another fault says itself
  };
  for (const auto &c : cases) {
    // A fresh fixture for each case, since each case alters the schema.
    testsupport::DataModuleFixture fixture({});
    // Either TSONDY is dropped, or the TLD column Tlds is dropped.
    fixture.Database().Exec(c.change);
    fixture.Database().Transaction().Commit();
    testing::internal::CaptureStderr();
    fixture.Module().kSo();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    // TSONDY must appear in the output exactly when the expected text names it, so the dropped
    // column is never reported as a missing TSONDY.
    EXPECT_EQ(told.find("TSONDY") != std::string::npos,
              std::string(c.told).find("TSONDY") != std::string::npos);
    // In both cases kSondy is left with no rows.
    EXPECT_EQ(fixture.Module().kSondy.RecordCount(), 0);
  }
}

// A login whose probe reload fails must still complete, report the error and keep the probes
// loaded before it.
TEST(ProbeLoad, AnyFailureAtALoginIsToldAndKeepsTheProbes) {
  testsupport::DataModuleFixture fixture({"model_rows.sql", "terminal_rows.sql"});
  Tdmd &module = fixture.Started();
  // Sorted so the comparison does not depend on the table's order.
  auto probes = [&module] {
    std::vector<std::string> names;
    for (module.kSondy.First(); !module.kSondy.Eof(); module.kSondy.Next())
      names.push_back(module.kSondy.FieldByName("SOS").AsString());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The probes of every terminal, the inactive one's too; without the workshop's at the end.
  std::vector<std::string> left = {"Příchod",       "Odchod",       "Lékař", "Odchod nový",
                                   "Příchod sklad", "Odchod sklad", "  ",    "Archiv příchod"};
  // all is the eight names of left plus the three workshop probes, eleven in total.
  std::vector<std::string> all = left;
  all.insert(all.end(), {"Servis", "Odchod dílna", "Porucha"});
  std::sort(left.begin(), left.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(probes(), all);
  // Removes terminal 2's probes from the database; the last check shows these are the three names
  // that all adds to left.
  fixture.Database().Exec("DELETE FROM TSONDY WHERE TID = 2");
  fixture.Database().Transaction().Commit();

  // Memory runs out as the new probes are copied in, posting the probe left in edit. The link
  // to the terminals is taken off first, so that nothing but the probe load posts it.
  module.kSondy.SetMasterSource(nullptr);
  // The first probe is put in edit; the reload's post of it runs AfterPost, which throws
  // bad_alloc.
  module.kSondy.First();
  module.kSondy.Edit();
  module.kSondy.AfterPost = [](memtable::TkbmMemTable &) { throw std::bad_alloc(); };
  testing::internal::CaptureStderr();
  // Prihlaseni must catch the failure and report it on stderr, naming std::bad_alloc and not
  // TSONDY.
  EXPECT_NO_THROW(module.Prihlaseni(2));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("std::bad_alloc"), std::string::npos) << told;
  EXPECT_EQ(told.find("TSONDY"), std::string::npos) << told;
  // The login itself still took effect for user 2.
  EXPECT_EQ(module.fGroup->LGNUM(), 2);
  // The probes stay as they were, all eleven of them, and the lookup still gives "Servis" for
  // terminal 2 and probe 1.
  EXPECT_EQ(probes(), all);
  EXPECT_EQ(module.fSearchTLD->TSO(2, 1), "Servis");

  // With the hook removed, the same login reloads the probes, and terminal 2's are gone.
  module.kSondy.AfterPost = nullptr;
  module.Prihlaseni(2);
  EXPECT_EQ(probes(), left);
}

} // namespace
} // namespace web

namespace web {
namespace {

// The loads of the start: users, the person pool, the active terminals and the funds.
TEST(StartLoads, UsersTerminalsAndFunds) {
  // Model and terminal rows, one fund definition, and three persons added to the model's twelve.
  testsupport::DataModuleFixture fixture({"model_rows.sql", "terminal_rows.sql"});
  fixture.Database().Exec(
      "insert into FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU) values (21, 'Dovolená', 1)");
  // A person of a group that is gone, and persons whose editor and auditor are users or not.
  for (const char *person :
       {"(120, 99, 'Bez', 'Skupiny', '1020', NULL, NULL)", "(121, 10, 'Malá', 'Eva', '1021', 2, 3)",
        "(122, 10, 'Malý', 'Jan', '1022', 99, 1)"})
    fixture.Database().Exec(std::string("insert into PERSON (GID, PS, PR, JM, PID, LGEDITOR, "
                                        "LGAUDITOR) values ") +
                            person);
  fixture.Database().Transaction().Commit();
  Tdmd &module = fixture.Module();
  // The members these four loads fill or read are built here by hand; the login gets a fixed date
  // so the password window checked below is stable.
  module.fGroup = std::make_unique<core::TGroup>(1, module.fTemp);
  module.fLogin = std::make_unique<core::TLogin>([] { return rtl::EncodeDate(2017, 7, 1); });
  module.fShad = std::make_unique<core::TShad>();
  module.fSearchTLD = std::make_unique<engine::TSearchTLD>(fixture.Database().Folder());
  module.fFondyDef = std::make_unique<engine::TFondyDef>();

  // The loads run in this order: users, person pool, terminals, funds.
  module.ReloadSHAD();
  module.loadBazen();
  module.ReloadBrany();
  module.NactiFondy();

  // The password check is case-sensitive, so "TAJNE" fails where "tajne" passes.
  EXPECT_TRUE(module.fLogin->CheckPassword("vedouci", "tajne"));
  EXPECT_TRUE(module.fLogin->CheckPassword("brigadnik", "leto")); // inside the window
  EXPECT_FALSE(module.fLogin->CheckPassword("vedouci", "TAJNE"));
  // The twelve persons of the firm and two of the three added: the pool joins the groups.
  EXPECT_EQ(module.kBazen.RecordCount(), 14);
  const struct {
    int gid;
    bool pooled;
    const char *editor, *auditor;
  } persons[] = {
      {101, true, "", ""}, // no editor, no auditor
      {120, false, "", ""},
      {121, true, "vedouci", "brigadnik"},
      {122, true, "", "admin"}, // the editor's number names no user
  };
  for (const auto &c : persons) {
    // Locate must succeed exactly for the pooled persons; on success it also leaves the table on
    // that person for the field reads.
    ASSERT_EQ(module.kBazen.Locate("GID", {int64_t{c.gid}}), c.pooled) << c.gid;
    if (!c.pooled)
      continue;
    // Editor and auditor are user names looked up from SHAD numbers: 2 gives vedouci, 3 gives
    // brigadnik, 1 gives admin, and 99 gives an empty name.
    EXPECT_EQ(module.kBazen.FieldByName("editor").AsString(), c.editor) << c.gid;
    EXPECT_EQ(module.kBazen.FieldByName("auditor").AsString(), c.auditor) << c.gid;
  }
  EXPECT_EQ(module.kTid.RecordCount(), 3); // active, TID above 0
  EXPECT_EQ(module.kTid.FieldByName("Tlds").AsString(), "Dílna");
  // The terminal names also reach fSearchTLD: terminal 3 is "Sklad".
  EXPECT_EQ(module.fSearchTLD->TIDS(3), "Sklad");
  EXPECT_EQ(module.kfondy.RecordCount(), 1);
  // The SHAD copy kept in fShad has no password column; passwords are checked through fLogin only.
  EXPECT_EQ(module.fShad->getShad().FindField("LGPASS"), nullptr);
}

} // namespace
} // namespace web

namespace web {
namespace {

// Convert maps Czech letters to their plain forms; any other non-ASCII character becomes one mark.
TEST(DisplayTables, ConvertLeavesPlainLettersOneMarkPerCharacter) {
  const struct {
    const char *text, *plain;
  } cases[] = {
      {"Příliš žluťoučký kůň", "Prilis zlutoucky kun"},
      {"Ďábel Ůžasný", "Dabel Uzasny"},
      // Letters outside the Czech table, and signs, are one "!" each, whatever their UTF-8 length.
      {"Müller – Straße", "Muller ! Stra!e"},
      {"Ärger ä", "!rger a"},
      // The euro sign is code 0x80 itself; a character code page 1250 lacks is "?".
      {"5 € ½", "5 € ?"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Tdmd::Convert(c.text), c.plain) << c.text;
}

// The non-empty fields of each row of the table, as "NAME=value".
std::vector<std::string> Rows(memtable::TkbmMemTable &table) {
  std::vector<std::string> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    std::string row;
    for (int i = 0; i < table.FieldCount(); ++i)
      if (const std::string value = table.Fields(i).AsString(); !value.empty())
        row += (row.empty() ? "" : " ") + table.Fields(i).FieldName() + "=" + value;
    rows.push_back(row);
  }
  return rows;
}

TEST(DisplayTables, CopiesShowTheEvaluationInPlainTextsAndHours) {
  using memtable::TFieldType;
  using testsupport::Build;
  constexpr TFieldType Float = TFieldType::ftFloat, Small = TFieldType::ftSmallint,
                       Text = TFieldType::ftString;
  // Times are fractions of a day, so 480 * Minute is shown as 08:00 and 1.5 as 36:00.
  constexpr double Minute = 1.0 / 1440;
  // Wraps an integer as a table value.
  auto I = [](int64_t value) { return memtable::Value(value); };
  testsupport::DataModuleFixture fixture({});
  Tdmd &dm = fixture.Module();

  // Appends a row with the fields given.
  using Fields = std::vector<std::pair<const char *, memtable::Value>>;
  auto append = [](memtable::TkbmMemTable &table, const Fields &fields) {
    table.Append();
    for (const auto &[field, value] : fields)
      table.FieldByName(field).SetValue(value);
    table.Post();
  };

  // Two fund sums and three results of an evaluation, with their display texts.
  memtable::TkbmMemTable definitions;
  engine::TFondy sums(definitions);
  // kVysFon takes the structure and properties of a fund-sum table built on an empty definitions
  // table.
  dm.kVysFon.CreateTableAs(sums.Table(), memtable::mtcpoStructure | memtable::mtcpoProperties);
  append(dm.kVysFon, {{"FONDNAME", "Dovolená"},
                      {"PoPa", 480 * Minute},
                      {"PoPai", I(1)},
                      {"Soi", I(0)},
                      {"Nei", I(0)},
                      {"Svi", I(0)},
                      {"foDen", 480 * Minute}});
  // In kVysF this row comes out as So=06:00, Svatek=03:00 (from Sv) and foPlan=10:30; SoNe does
  // not appear, and the dash becomes "!".
  append(dm.kVysFon, {{"FONDNAME", "Lékař – péče"},
                      {"So", 360 * Minute},
                      {"SoNe", 360 * Minute},
                      {"PoPa", 90 * Minute},
                      {"Sv", 180 * Minute},
                      {"Soi", I(1)},
                      {"Nei", I(0)},
                      {"Svi", I(1)},
                      {"PoPai", I(1)},
                      {"foPlan", 630 * Minute}});
  // In kV: 1.5 days is 36:00, -90 minutes is -01:30 and 10 minutes is 00:10; the null Count of row
  // 7 is left out, and "½" becomes "?".
  Build(dm.kVysledky,
        {{"PKEY", Small},
         {"NAME", Text, 40},
         {"VALUE", Float},
         {"ShowValue", Text, 20},
         {"Count", TFieldType::ftInteger}},
        {{I(1), "Odpracováno", 1.5, {}, I(20)},
         {I(7), "Saldo", -90 * Minute, {}, {}},
         {I(9), "Příplatek ½", 10 * Minute, {}, I(2)}});
  dm.NastavCalculated(true);
  // The detail lines of two persons.
  Build(dm.kT,
        {{"GID", TFieldType::ftInteger},
         {"Soucet", Float},
         {"Obed", Float},
         {"Den", Float},
         {"Prescas", Float},
         {"Soucet_ke_dnu", Float},
         {"Plan_ke_dnu", Float},
         {"Saldo_ke_dnu", Float}},
        {{I(101), 504 * Minute, 30 * Minute, 475 * Minute, 0.0, 1530 * Minute, 7.0, -180 * Minute},
         {I(102), 0.0, 0.0, 0.0, 45 * Minute, 0.0, 0.0, 45 * Minute}});
  // Day rows of a month; the copy starts on the second.
  engine::CreatekTb(dm.kTb);
  // The copy starts at the second of these nine rows. Five of the remaining eight are expected in
  // kbmLocal; the ones with bUcet 0 and bEdit 0 or 3 and no PRAZDNYDEN, and the one with bUcet 3,
  // do not appear. OBED is shown as obeds, fondPricitani as fondDop, and 1020 minutes as 17:00.
  const std::vector<Fields> days = {
      {{"bUcet", I(1)}, {"CISLOVTYDNU", I(1)}},
      {{"bUcet", I(0)}, {"bEdit", I(0)}, {"CISLOVTYDNU", I(4)}, {"SONDA", "Příchod"}},
      {{"bUcet", I(0)},
       {"bEdit", I(4)},
       {"CISLOVTYDNU", I(4)},
       {"DENVTYDNU", "po"},
       {"TLD", "Vrátnice"},
       {"SONDA", "Příchod"},
       {"eTime", 480 * Minute},
       {"TYPDNE", I(0)},
       {"poznamka", "Oprava – lékař"},
       {"editoval", "vedoucí"}},
      {{"bUcet", I(3)}, {"CISLOVTYDNU", I(4)}, {"OBED", 30 * Minute}},
      {{"bUcet", I(1)},
       {"bEdit", I(0)},
       {"PRAZDNYDEN", I(0)},
       {"CISLOVTYDNU", I(4)},
       {"DENVTYDNU", "po"},
       {"PRICHODS", "08:00"},
       {"ODCHODS", "16:30"},
       {"SOUCETS", "08:30"},
       {"DENS", "08:00"},
       {"PRESCASS", "00:30"},
       {"TYPDNE", I(0)},
       {"soucet_ke_dnu", 1020 * Minute},
       {"plan_ke_dnu", 960 * Minute},
       {"saldo_ke_dnu", 60 * Minute},
       {"GIDS", "Novák Jan 1001"},
       {"OBED", 30 * Minute},
       {"fondPricitani", I(0)}},
      {{"bUcet", I(2)},
       {"CISLOVTYDNU", I(5)},
       {"DENVTYDNU", "út"},
       {"TLD", "Dovolená"},
       {"SOUCETS", "08:00"},
       {"fondPricitani", I(1)}},
      {{"bUcet", I(5)},
       {"CISLOVTYDNU", I(6)},
       {"TLD", "Svátek"},
       {"SONDA", "Svátek"},
       {"TYPDNE", I(3)},
       {"OBED", Minute},
       {"fondPricitani", I(2)}},
      {{"bUcet", I(0)},
       {"PRAZDNYDEN", I(1)},
       {"CISLOVTYDNU", I(7)},
       {"DENVTYDNU", "čt"},
       {"OBED", 30 * Minute},
       {"fondPricitani", I(1)}},
      {{"bUcet", I(0)}, {"bEdit", I(3)}, {"CISLOVTYDNU", I(7)}},
  };
  for (Fields day : days) {
    // Every day row belongs to person 101.
    day.emplace_back("GID", I(101));
    append(dm.kTb, day);
  }
  dm.kTb.SetIndexName(engine::PkeyIdx);

  // Each case holds the copy's name, its call, the display table it fills and the expected rows.
  const struct {
    const char *copy;
    std::function<void()> run;
    memtable::TkbmMemTable &table;
    std::vector<std::string> rows;
  } cases[] = {
      {"CopyFondy",
       [&dm] { dm.CopyFondy(); },
       dm.kVysF,
       {"NAME=Dovolena PoPa=08:00 foDen=08:00 PoPai=1 Soi=0 Nei=0 SvatekI=0",
        "NAME=Lekar ! pece PoPa=01:30 So=06:00 Svatek=03:00 foPlan=10:30 PoPai=1 Soi=1 Nei=0 "
        "SvatekI=1"}},
      {"CopySummary",
       [&dm] { dm.CopySummary(); },
       dm.kV,
       {"PKEY=1 NAME=Odpracovano VALUEs=36:00 Count=20", "PKEY=7 NAME=Saldo VALUEs=-01:30",
        "PKEY=9 NAME=Priplatek ? VALUEs=00:10 Count=2"}},
      {"copyReport",
       [&dm] { dm.copyReport(); },
       dm.kReport,
       {"GID=101 Soucet=08:24 Obed=00:30 Den=07:55 Soucet_ke_dnu=25:30 Plan_ke_dnu=168:00 "
        "Saldo_ke_dnu=-03:00",
        "GID=102 Prescas=00:45 Saldo_ke_dnu=00:45"}},
      {"copyKtb",
       [&dm] {
         // copyKtb copies from the current row of kTb onward, so the cursor is placed on the
         // second row before each call.
         dm.kTb.First();
         dm.kTb.Next();
         dm.copyKtb();
       },
       dm.kbmLocal,
       {"CISLOVTYDNU=4 DENVTYDNU=po TLD=Vratnice SONDA=Prichod eTime=08:00 TYPDNE=0 "
        "poznamka=Oprava ! lekar bUcet=0 bEdit=4 editoval=vedouci fondDop=0",
        "CISLOVTYDNU=4 DENVTYDNU=po PRICHODS=08:00 ODCHODS=16:30 SOUCETS=08:30 DENS=08:00 "
        "PRESCASS=00:30 TYPDNE=0 soucet_ke_dnu=17:00 plan_ke_dnu=16:00 saldo_ke_dnu=01:00 "
        "GIDS=Novak Jan 1001 bUcet=1 PRAZDNYDEN=0 bEdit=0 obeds=00:30 fondDop=0",
        "CISLOVTYDNU=5 DENVTYDNU=ut SOUCETS=08:00 TLD=Dovolena bUcet=2 fondDop=1",
        "CISLOVTYDNU=6 TLD=Svatek SONDA=Svatek TYPDNE=3 bUcet=5 obeds=00:01 fondDop=2",
        "CISLOVTYDNU=7 DENVTYDNU=ct bUcet=0 PRAZDNYDEN=1 obeds=00:30 fondDop=0"}},
  };
  for (const auto &c : cases) {
    // A second copy replaces the first.
    c.run();
    // The second run must replace the first one's rows, not add to them.
    c.run();
    EXPECT_EQ(Rows(c.table), c.rows) << c.copy;
  }
  // None of these copies fills kGT or kFb.
  EXPECT_EQ(dm.kGT.RecordCount(), 0);
  EXPECT_EQ(dm.kFb.RecordCount(), 0);
}

} // namespace
} // namespace web
