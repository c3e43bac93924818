// The data module's database side: vk.ini, the connection, the two callbacks and the password
// write.
#include "web/DatamoduleUnit.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/datamodule.h"
#include "support/schemadb.h"

namespace web {
namespace {

class DataModule : public ::testing::Test {
protected:
  DataModule() : database_() {
    for (int user = 1; user <= 3; ++user)
      database_.Exec("insert into SHAD (LGNUM, LGNAME, LGPASS) values (?, ?, ?)",
                     {int64_t{user}, "user" + std::to_string(user), "pass" + std::to_string(user)});
    database_.Transaction().Commit();
    std::ofstream(database_.Folder() / "vk.ini")
        << "[INWEB]\nDBPATH=" << database_.Database().DatabaseName
        << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n[ADAPTER]\nPORT=3\n";
  }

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
  for (const std::string password : {"O'Brien", "x' where lgNum=1 --", "", "žluťoučký kůň"}) {
    EXPECT_TRUE(module.ZmenHeslo(2, password));
    EXPECT_EQ(Passwords(module), (std::vector<std::string>{"pass1", password, "pass3"}))
        << password;
  }
}

TEST_F(DataModule, DoDataSetReplacesTheTable) {
  Tdmd module(database_.Folder());
  memtable::TkbmMemTable table("kT");
  module.DoDataSet(nullptr, "select LGNUM, LGNAME from SHAD", table);
  EXPECT_EQ(table.RecordCount(), 3);
  module.DoDataSet(nullptr, "select LGNAME, LGPASS from SHAD where LGNUM > 10", table);
  EXPECT_EQ(table.RecordCount(), 0);
  ASSERT_EQ(table.FieldCount(), 2);
  EXPECT_EQ(table.Fields(0).FieldName(), "LGNAME");
  EXPECT_EQ(table.FindField("LGNUM"), nullptr);
}

TEST_F(DataModule, AFailedStatementDoesNotStopTheNext) {
  Tdmd module(database_.Folder());
  EXPECT_THROW(module.DoSql(nullptr, "update SHAD set NOSUCH=1"), db::EIBInterBaseError);
  module.DoExecSql(nullptr, "update SHAD set LGPASS='x' where LGNUM=3");
  EXPECT_EQ(Passwords(module)[2], "x");
}

TEST_F(DataModule, ConnectionFailuresNameTheDatabase) {
  const struct {
    std::string ini;
    std::string start;
  } cases[] = {
      {"[INWEB]\nDBPATH=/nonexistent/folder/db.fdb\n",
       "Nelze se pripojit k /nonexistent/folder/db.fdb [srv:"},
      {"", "Nelze se pripojit k 127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb [srv:"},
  };
  for (const auto &c : cases) {
    std::ofstream(database_.Folder() / "vk.ini") << c.ini;
    if (c.ini.empty())
      std::filesystem::remove(database_.Folder() / "vk.ini");
    try {
      Tdmd module(database_.Folder());
      ADD_FAILURE() << c.ini;
    } catch (const rtl::Exception &e) {
      const std::string message = e.Message();
      EXPECT_TRUE(message.starts_with(c.start)) << message;
      EXPECT_TRUE(message.ends_with("] ")) << message;
    }
  }
}

} // namespace
} // namespace web

namespace web {
namespace {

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
    testsupport::DataModuleFixture fixture({});
    fixture.Database().Exec(c.change);
    fixture.Database().Transaction().Commit();
    testing::internal::CaptureStderr();
    fixture.Module().kSo();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    EXPECT_EQ(told.find("TSONDY") != std::string::npos,
              std::string(c.told).find("TSONDY") != std::string::npos);
    EXPECT_EQ(fixture.Module().kSondy.RecordCount(), 0);
  }
}

} // namespace
} // namespace web

namespace web {
namespace {

// The loads of the start: users, the person pool, the active terminals and the funds.
TEST(StartLoads, UsersTerminalsAndFunds) {
  testsupport::DataModuleFixture fixture({"model_rows.sql", "terminal_rows.sql"});
  fixture.Database().Exec(
      "insert into FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU) values (21, 'Dovolená', 1)");
  fixture.Database().Transaction().Commit();
  Tdmd &module = fixture.Module();
  module.fGroup = std::make_unique<core::TGroup>(1, module.fTemp);
  module.fLogin = std::make_unique<core::TLogin>([] { return rtl::EncodeDate(2017, 7, 1); });
  module.fShad = std::make_unique<core::TShad>();
  module.fSearchTLD = std::make_unique<engine::TSearchTLD>(fixture.Database().Folder());
  module.fFondyDef = std::make_unique<engine::TFondyDef>();

  module.ReloadSHAD();
  module.loadBazen();
  module.ReloadBrany();
  module.NactiFondy();

  EXPECT_TRUE(module.fLogin->CheckPassword("vedouci", "tajne"));
  EXPECT_TRUE(module.fLogin->CheckPassword("brigadnik", "leto")); // inside the window
  EXPECT_FALSE(module.fLogin->CheckPassword("vedouci", "TAJNE"));
  EXPECT_EQ(module.kBazen.RecordCount(), 12);
  EXPECT_EQ(module.kTid.RecordCount(), 3); // active, TID above 0
  EXPECT_EQ(module.kTid.FieldByName("Tlds").AsString(), "Dílna");
  EXPECT_EQ(module.fSearchTLD->TIDS(3), "Sklad");
  EXPECT_EQ(module.kfondy.RecordCount(), 1);
  EXPECT_EQ(module.fShad->getShad().FindField("LGPASS"), nullptr);
}

} // namespace
} // namespace web
