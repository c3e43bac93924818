// A fresh embedded database made from db/schema.sql, with the rows of the given test scripts.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "support/testdb.h"

namespace testsupport {

inline std::string ReadTextFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The schema, then each script of tests/db (by file name, as "model_rows.sql").
class SchemaDatabase : public TestDatabase {
public:
  explicit SchemaDatabase(std::initializer_list<const char *> scripts = {})
      : TestDatabase(ReadTextFile(RAVK_SCHEMA)) {
    for (const char *script : scripts)
      db::RunScript(Transaction(), ReadTextFile(std::string(RAVK_TEST_DB_DIR) + "/" + script));
  }
};

} // namespace testsupport
