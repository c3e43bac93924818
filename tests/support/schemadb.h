// A fresh embedded database made from db/schema.sql, with the rows of the given test scripts.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/tempfile.h"
#include "support/testdb.h"

namespace testsupport {

// The schema, then each script: one of tests/db by file name ("model_rows.sql"), or any by its
// absolute path.
class SchemaDatabase : public TestDatabase {
public:
  explicit SchemaDatabase(std::initializer_list<const char *> scripts = {})
      : TestDatabase(ReadTextFile(RAVK_SCHEMA)) {
    for (const char *script : scripts)
      db::RunScript(Transaction(),
                    ReadTextFile(std::filesystem::path(script).is_absolute()
                                     ? std::string(script)
                                     : std::string(RAVK_TEST_DB_DIR) + "/" + script));
  }
};

} // namespace testsupport
