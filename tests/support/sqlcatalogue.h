// The catalogue of the system's SQL texts (tests/db/sql_catalog.sql) as entries: each text with
// the comment line naming the operation that runs it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/schemadb.h"

namespace testsupport {

struct CatalogueEntry {
  std::string name; // the comment line before the text
  std::string sql;
};

// The catalogue: a comment line naming the operation, then the text on one line.
inline std::vector<CatalogueEntry> Catalogue(const std::string &path) {
  std::vector<CatalogueEntry> entries;
  std::istringstream lines(ReadTextFile(path));
  std::string name;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("--"))
      name = line;
    else if (line.find_first_not_of(" \t\r") != std::string::npos)
      entries.push_back({name, line});
  }
  return entries;
}

inline bool IsSelect(const std::string &sql) {
  const size_t start = sql.find_first_not_of(' ');
  return start != std::string::npos &&
         (sql.compare(start, 6, "select") == 0 || sql.compare(start, 6, "SELECT") == 0);
}

} // namespace testsupport
