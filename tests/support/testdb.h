// A fresh embedded database in a temporary folder, removed when the test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/script.h"

namespace testsupport {

class TestDatabase {
public:
  // An empty database, with the script run in it when one is given.
  explicit TestDatabase(std::string_view script = "") {
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("ravk_db_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A folder of this name was left by a test program that died with our process id before it
    // could remove it (a sanitizer stops a program at its first report); no live one owns it.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    database_.DatabaseName = (folder_ / "test.fdb").string();
    database_.UserName = "SYSDBA";
    database_.Password = "masterkey";
    database_.CreateDatabase();
    transaction_ = std::make_unique<db::TIBTransaction>(database_);
    if (!script.empty())
      db::RunScript(*transaction_, script);
  }
  ~TestDatabase() {
    transaction_.reset();
    database_.Close();
    std::filesystem::remove_all(folder_);
  }
  TestDatabase(const TestDatabase &) = delete;
  TestDatabase &operator=(const TestDatabase &) = delete;

  db::TIBDatabase &Database() { return database_; }
  db::TIBTransaction &Transaction() { return *transaction_; }
  const std::filesystem::path &Folder() const { return folder_; }

  // Runs a statement with parameters.
  void Exec(const std::string &sql, std::vector<memtable::Value> params = {}) {
    db::TIBQuery query(*transaction_);
    query.SQL = sql;
    query.Params = std::move(params);
    query.ExecSQL();
  }

private:
  std::filesystem::path folder_;
  db::TIBDatabase database_;
  std::unique_ptr<db::TIBTransaction> transaction_;
};

} // namespace testsupport
