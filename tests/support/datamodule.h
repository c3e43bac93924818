// A data module over a fresh schema database holding the given test scripts' rows, with vk.ini
// written into the database's folder.
#pragma once

#include <fstream>
#include <initializer_list>
#include <memory>

#include "support/schemadb.h"
#include "web/DatamoduleUnit.h"

namespace testsupport {

class DataModuleFixture {
public:
  explicit DataModuleFixture(std::initializer_list<const char *> scripts) : database_(scripts) {
    database_.Transaction().Commit();
    std::ofstream(database_.Folder() / "vk.ini")
        << "[INWEB]\nDBPATH=" << database_.Database().DatabaseName
        << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
    module_ = std::make_unique<web::Tdmd>(database_.Folder());
  }

  web::Tdmd &Module() { return *module_; }
  // The module after AfterStart, as the server starts it.
  web::Tdmd &Started() {
    module_->AfterStart();
    return *module_;
  }
  SchemaDatabase &Database() { return database_; }

private:
  SchemaDatabase database_;
  std::unique_ptr<web::Tdmd> module_;
};

} // namespace testsupport
