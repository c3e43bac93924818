// Every select and statement of the system, with sample values, runs against a fresh database
// made from db/schema.sql: the schema carries every column and table the texts name, and no text
// is ambiguous against it.
#include <gtest/gtest.h>

#include "platform/db/query.h"
#include "support/sqlcatalogue.h"

namespace {

TEST(SqlCatalogue, EveryTextRunsAgainstTheSchema) {
  testsupport::SchemaDatabase database({"sample_rows.sql"});
  const std::vector<testsupport::CatalogueEntry> entries = testsupport::Catalogue(RAVK_SQL_CATALOG);
  ASSERT_GT(entries.size(), 80u);
  for (const testsupport::CatalogueEntry &entry : entries) {
    db::TIBQuery query(database.Transaction(), "catalogue");
    query.SQL = entry.sql;
    try {
      if (testsupport::IsSelect(entry.sql))
        query.Open();
      else
        query.ExecSQL();
    } catch (const std::exception &e) {
      ADD_FAILURE() << entry.name << "\n" << entry.sql << "\n" << e.what();
    }
  }
}

} // namespace
