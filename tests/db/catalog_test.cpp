// Every select and statement of the system, with sample values, runs against a fresh database
// made from db/schema.sql: the schema carries every column and table the texts name, and no text
// is ambiguous against it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/db/query.h"
#include "support/testdb.h"

namespace {

std::string ReadFile(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Entry {
  std::string name; // the comment line before the text
  std::string sql;
};

// The catalogue: a comment line naming the operation, then the text on one line.
std::vector<Entry> Catalogue() {
  std::vector<Entry> entries;
  std::istringstream lines(ReadFile(RAVK_SQL_CATALOG));
  std::string name;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("--"))
      name = line;
    else if (line.find_first_not_of(" \t\r") != std::string::npos)
      entries.push_back({name, line});
  }
  return entries;
}

bool IsSelect(const std::string &sql) {
  const size_t start = sql.find_first_not_of(' ');
  return start != std::string::npos &&
         (sql.compare(start, 6, "select") == 0 || sql.compare(start, 6, "SELECT") == 0);
}

TEST(SqlCatalogue, EveryTextRunsAgainstTheSchema) {
  testsupport::TestDatabase database(ReadFile(RAVK_SCHEMA));
  db::RunScript(database.Transaction(), ReadFile(RAVK_SAMPLE_ROWS));
  const std::vector<Entry> entries = Catalogue();
  ASSERT_GT(entries.size(), 80u);
  for (const Entry &entry : entries) {
    db::TIBQuery query(database.Transaction(), "catalogue");
    query.SQL = entry.sql;
    try {
      if (IsSelect(entry.sql))
        query.Open();
      else
        query.ExecSQL();
    } catch (const std::exception &e) {
      ADD_FAILURE() << entry.name << "\n" << entry.sql << "\n" << e.what();
    }
  }
}

} // namespace
