// The model fixture loads into a fresh schema database.
#include <gtest/gtest.h>

#include "support/schemadb.h"

TEST(ModelFixture, Loads) {
  testsupport::SchemaDatabase database({"model_rows.sql"});
  db::TIBQuery query(database.Transaction());
  query.SQL = "select count(*) as N from PERSON";
  query.Open();
  EXPECT_EQ(query.FieldByName("N").AsInteger(), 12);
}
