// The data module through a real Firebird server, with "host:path" in vk.ini. The server is
// started by with_server.sh, which names the database in RAVK_TEST_SERVER.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/db/script.h"
#include "support/schemadb.h"
#include "web/DatamoduleUnit.h"

namespace {

TEST(ServerConnection, DataModuleWorksThroughTheServer) {
  const char *path = std::getenv("RAVK_TEST_SERVER");
  if (path == nullptr)
    GTEST_SKIP() << "runs under tests/db/with_server.sh";
  const auto folder =
      std::filesystem::path(std::string(path).substr(std::string(path).find(':') + 1))
          .parent_path();
  {
    db::TIBDatabase database;
    database.DatabaseName = path;
    database.UserName = "SYSDBA";
    database.Password = "masterkey";
    database.Role.clear();
    database.CreateDatabase();
    db::TIBTransaction transaction(database);
    db::RunScript(transaction, testsupport::ReadTextFile(RAVK_SCHEMA));
    db::RunScript(transaction, "insert into SHAD (LGNUM, LGNAME, LGPASS) values (1, 'admin', "
                               "'admin')");
    transaction.Commit();
  }
  std::ofstream(folder / "vk.ini")
      << "[INWEB]\nDBPATH=" << path << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
  web::Tdmd module(folder);
  EXPECT_TRUE(module.ZmenHeslo(1, "nové heslo"));
  memtable::TkbmMemTable users;
  module.DoDataSet(nullptr, "select LGPASS from SHAD", users);
  EXPECT_EQ(users.FieldByName("LGPASS").AsString(), "nové heslo");

  std::ofstream(folder / "vk.ini")
      << "[INWEB]\nDBPATH=" << path << "\nDBUSER=SYSDBA\nDBPASSWORD=wrong\n";
  EXPECT_THROW(web::Tdmd{folder}, rtl::Exception);
}

} // namespace
