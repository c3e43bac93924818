// The TINI parameters as the evaluation reads them, loaded through a real select.
#include "core/InitUnit2.h"

#include <gtest/gtest.h>

#include "platform/db/query.h"
#include "support/schemadb.h"

namespace core {
namespace {

// Each test adds TINI rows through Row, by default in section DOCH, and the query reads only that
// section.
class Parameters : public ::testing::Test {
protected:
  Parameters() : database_(), query_(database_.Transaction(), "fTemp") {
    query_.SQL = "select * from TINI where section = 'DOCH' ";
  }
  void Row(int pkey, const char *name, memtable::Value value, const char *section = "DOCH") {
    database_.Exec("insert into TINI (PKEY, PRNM, VLPAR, SECTION) values (?, ?, ?, ?)",
                   {int64_t{pkey}, std::string(name), std::move(value), std::string(section)});
  }
  testsupport::SchemaDatabase database_;
  db::TIBQuery query_;
};

// The first row of a name wins. Lookup ignores ASCII case but not the case of "Ř", a null value
// reads as empty and not as the default, and another section's rows are never found.
TEST_F(Parameters, ReadStringFindsTheFirstRowByName) {
  Row(1, "PAUSE1", std::string("9/48"));
  Row(2, "PAUSE1", std::string("1/48"));
  Row(3, "NULOVY", memtable::Value());
  Row(4, "Přesčas", std::string("1"));
  Row(5, "JINDE", std::string("x"), "OTHER");
  TPar par(query_);
  EXPECT_FALSE(par.Empty);
  const struct {
    const char *name;
    const char *expected;
  } cases[] = {
      {"PAUSE1", "9/48"}, {"pause1", "9/48"}, {"NULOVY", ""},     {"Přesčas", "1"},
      {"PŘESČAS", "def"}, {"JINDE", "def"},   {"UNKNOWN", "def"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(par.ReadString(c.name, "def"), c.expected) << c.name;
}

// Empty is true while the section has no rows. A row added later is only seen after LoadParam runs
// the select again.
TEST_F(Parameters, AnEmptySectionGivesDefaults) {
  Row(1, "PAUSE1", std::string("9/48"), "OTHER");
  TPar par(query_);
  EXPECT_TRUE(par.Empty);
  EXPECT_EQ(par.ReadString("PAUSE1", "1/48"), "1/48");
  Row(2, "PAUSE1", std::string("9/48"));
  par.LoadParam(); // the select runs again
  EXPECT_FALSE(par.Empty);
  EXPECT_EQ(par.ReadString("PAUSE1", "1/48"), "9/48");
}

// Commit goes through OnDataSet and OnSql; an apostrophe in the value must survive the write and
// the reload unchanged.
TEST_F(Parameters, CommitWritesQuotesAsPartOfTheValue) {
  Row(1, "PAUSE1", std::string("it's 9/48"));
  TPar par(query_);
  auto &transaction = database_.Transaction();
  par.OnDataSet = [&](rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &table) {
    db::TIBQuery select(transaction);
    select.SQL = sql;
    select.Open();
    table.LoadFromDataSet(select, memtable::mtcpoStructure);
  };
  par.OnSql = [&](rtl::TObject *, const std::string &sql) { database_.Exec(sql); };
  par.Commit();
  par.LoadParam();
  EXPECT_EQ(par.ReadString("PAUSE1", ""), "it's 9/48");
}

} // namespace
} // namespace core
