// Databases through the Firebird server that tests/db/with_server.sh starts for the test program,
// and the script that stops and starts that server.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/db/database.h"
#include "platform/db/script.h"
#include "support/schemadb.h"

namespace testsupport {

// The server's database path that with_server.sh gives ("host/port:/folder/server.fdb"), or null
// when the test program runs without it.
inline const char *ServerDatabasePath() { return std::getenv("RAVK_TEST_SERVER"); }
// The script with "stop" and "start", or null without with_server.sh.
inline const char *ServerControl() { return std::getenv("RAVK_TEST_SERVER_CONTROL"); }

// The folder of a database path through the server, as the server's machine (this one) sees it.
inline std::filesystem::path ServerFolder(const std::string &path) {
  return std::filesystem::path(path.substr(path.find(':') + 1)).parent_path();
}

// Opens a database through the server as SYSDBA.
inline void Connect(db::TIBDatabase &database, const std::string &path) {
  database.DatabaseName = path;
  database.UserName = "SYSDBA";
  database.Password = "masterkey";
  database.Role.clear();
}

// A new database through the server at `path`, from the schema and the given scripts (see
// ScriptPath).
inline void CreateServerDatabase(const std::string &path,
                                 std::initializer_list<const char *> scripts) {
  db::TIBDatabase database;
  Connect(database, path);
  database.CreateDatabase();
  db::TIBTransaction transaction(database);
  db::RunScript(transaction, ReadTextFile(RAVK_SCHEMA));
  for (const char *script : scripts)
    db::RunScript(transaction, ReadTextFile(ScriptPath(script)));
  transaction.Commit();
}

// Runs the server's control script with "stop" or "start"; a failure fails the test.
inline void ControlServer(const std::string &what) {
  ASSERT_EQ(std::system((std::string(ServerControl()) + " " + what).c_str()), 0) << what;
}

} // namespace testsupport
