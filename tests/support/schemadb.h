// A fresh embedded database made from db/schema.sql, with the rows of the given test scripts.
#pragma once

#include <initializer_list>
#include <string>

#include "support/tempfile.h"
#include "support/testdb.h"

namespace testsupport {

// A test script's path: one of tests/db by file name (as "model_rows.sql"), or any other by its
// absolute path.
inline std::string ScriptPath(const char *script) {
  return script[0] == '/' ? std::string(script) : std::string(RAVK_TEST_DB_DIR) + "/" + script;
}

// The schema, then each script (see ScriptPath).
class SchemaDatabase : public TestDatabase {
public:
  explicit SchemaDatabase(std::initializer_list<const char *> scripts = {})
      : TestDatabase(ReadTextFile(RAVK_SCHEMA)) {
    for (const char *script : scripts)
      db::RunScript(Transaction(), ReadTextFile(ScriptPath(script)));
  }
};

} // namespace testsupport
