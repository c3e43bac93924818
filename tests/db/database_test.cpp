// The database layer against a real embedded Firebird database: the type mapping, Czech text,
// repeated column names, bound parameters and recovery after an error.
#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/rtl/datetime.h"
#include "support/testdb.h"

namespace db {
namespace {

using memtable::TFieldType;
using memtable::Value;

// Shares one database across the whole suite: ALLTYPES holds row 1, with a value in every column
// type, and row 2, with only its key, so its other columns are null.
class DatabaseLayer : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. A test that adds rows must delete them again,
  // because later tests count the rows of ALLTYPES.
  static void SetUpTestSuite() {
    database_ = new testsupport::TestDatabase(R"(
      CREATE TABLE ALLTYPES (
        ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, N NUMERIC(9, 2), D DOUBLE PRECISION,
        TS TIMESTAMP, DA DATE, TI TIME, V VARCHAR(20), C CHAR(5), M BLOB SUB_TYPE 1,
        F BOOLEAN);
      INSERT INTO ALLTYPES VALUES (1, -7, 9000000000, 12.35, 0.1875,
        '2017-01-31 23:59:59.999', '2017-01-31', '12:00:00', 'Příliš žluťoučký', 'ab',
        'kůň úpěl ďábelské ódy', TRUE);
      INSERT INTO ALLTYPES (ID) VALUES (2);
    )");
  }
  static void TearDownTestSuite() {
    delete database_;
    database_ = nullptr;
  }

  // Binds the values to the ? markers in order and opens the query. The caller then owns the query
  // and reads its rows and fields.
  std::unique_ptr<TIBQuery> Select(const std::string &sql, std::vector<Value> params = {}) {
    auto query = std::make_unique<TIBQuery>(database_->Transaction(), "q");
    query->SQL = sql;
    query->Params = std::move(params);
    query->Open();
    return query;
  }

  static testsupport::TestDatabase *database_;
};

testsupport::TestDatabase *DatabaseLayer::database_ = nullptr;

TEST_F(DatabaseLayer, TypeMapping) {
  auto q = Select("SELECT S, B, N, D, TS, DA, TI, V, C, M, F FROM ALLTYPES WHERE ID = 1");
  const double day = rtl::EncodeDate(2017, 1, 31);
  // Each case gives the field type that a column maps to. TIME becomes a fraction of a day, so
  // 12:00:00 is 0.5. NUMERIC(9,2) comes back as a float. CHAR(5) 'ab' reads back without trailing
  // spaces.
  const struct {
    const char *field;
    TFieldType type;
    Value value;
  } cases[] = {
      {"S", TFieldType::ftSmallint, int64_t{-7}},
      {"B", TFieldType::ftLargeint, int64_t{9000000000}},
      {"N", TFieldType::ftFloat, 12.35},
      {"D", TFieldType::ftFloat, 0.1875},
      {"DA", TFieldType::ftDate, day},
      {"TI", TFieldType::ftTime, 0.5},
      {"V", TFieldType::ftString, std::string("Příliš žluťoučký")},
      {"C", TFieldType::ftString, std::string("ab")},
      {"M", TFieldType::ftString, std::string("kůň úpěl ďábelské ódy")},
      {"F", TFieldType::ftBoolean, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(q->FieldByName(c.field).DataType(), c.type) << c.field;
    EXPECT_EQ(q->FieldByName(c.field).AsValue(), c.value) << c.field;
  }
  // The size is the declared length in characters, 20, not a count of bytes.
  EXPECT_EQ(q->FieldByName("V").Size(), 20);
  // The last millisecond of the day stays on that day.
  EXPECT_EQ(q->FieldByName("TS").DataType(), TFieldType::ftDateTime);
  // One millisecond is 0.001 / 86400 of a day, so 23:59:59.999 lies that far below the next
  // midnight.
  EXPECT_NEAR(q->FieldByName("TS").AsFloat(), day + 1 - 0.001 / 86400, 1e-9);
  EXPECT_LT(q->FieldByName("TS").AsFloat(), day + 1);
}

TEST_F(DatabaseLayer, NullOfEveryType) {
  auto q = Select("SELECT S, B, N, D, TS, DA, TI, V, C, M, F FROM ALLTYPES WHERE ID = 2");
  ASSERT_EQ(q->RecordCount(), 1);
  for (int i = 0; i < q->FieldCount(); ++i)
    EXPECT_TRUE(q->Fields(i).IsNull()) << q->Fields(i).FieldName();
}

TEST_F(DatabaseLayer, CzechTextBothWays) {
  const std::string text = "Řehoř Šťastný, úterý"; // 20 characters, 28 bytes in UTF-8
  database_->Exec("INSERT INTO ALLTYPES (ID, V) VALUES (10, ?)", {text});
  auto q = Select("SELECT V FROM ALLTYPES WHERE V = ?", {text});
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("V").AsString(), text);
  // The same text spliced into the SQL as a literal matches the same row as the bound parameter.
  auto spliced = Select("SELECT ID FROM ALLTYPES WHERE V LIKE 'Řehoř%'");
  EXPECT_EQ(spliced->RecordCount(), 1);
  // Removing row 10 keeps the count at two for AnErrorLeavesTheLayerUsable, whatever order the
  // tests run in.
  database_->Exec("DELETE FROM ALLTYPES WHERE ID = 10");
}

TEST_F(DatabaseLayer, RepeatedColumnNames) {
  auto q = Select("SELECT A.ID, B.ID, A.ID AS X, B.ID FROM ALLTYPES A JOIN ALLTYPES B ON "
                  "A.ID = B.ID WHERE A.ID = 1");
  // Repeated names get _1, _2 in the order they occur. The alias X keeps its own name and uses up
  // no suffix.
  const std::vector<std::string> names = {"ID", "ID_1", "X", "ID_2"};
  ASSERT_EQ(q->FieldCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(q->Fields(i).FieldName(), names[i]);
}

TEST_F(DatabaseLayer, AnErrorLeavesTheLayerUsable) {
  try {
    Select("SELECT NOSUCH FROM ALLTYPES");
    FAIL();
  } catch (const EIBInterBaseError &e) {
    // The error carries the server's SQL code and names the unknown column in its text.
    EXPECT_EQ(e.SQLCode, -206);
    EXPECT_NE(std::string(e.what()).find("NOSUCH"), std::string::npos);
  }
  // A second row with key 1 breaks the primary key. The count of two afterwards shows that the
  // failed insert left no row behind.
  EXPECT_THROW(database_->Exec("INSERT INTO ALLTYPES (ID) VALUES (1)"), EIBInterBaseError);
  EXPECT_EQ(Select("SELECT ID FROM ALLTYPES")->RecordCount(), 2);
}

TEST_F(DatabaseLayer, ParametersAreValuesNotText) {
  const std::string hostile = "x' OR '1'='1";
  // The quotes in the text are compared as part of a value, so no row matches.
  EXPECT_EQ(Select("SELECT ID FROM ALLTYPES WHERE V = ?", {hostile})->RecordCount(), 0);
  EXPECT_EQ(
      Select("SELECT ID FROM ALLTYPES WHERE ID = ? AND F = ?", {int64_t{1}, true})->RecordCount(),
      1);
  // A ? with no value given fails when the query opens.
  EXPECT_THROW(Select("SELECT ID FROM ALLTYPES WHERE ID = ?"), EIBInterBaseError);
}

// Cancel comes from another thread while the connection's thread runs a statement that would take
// hours: the statement fails as cancelled, soon, and the connection goes on. The canceller calls
// again and again until the statement ends, so it is sure to meet it running.
TEST(DatabaseCancel, InterruptsTheStatementThatRunsFromAnotherThread) {
  testsupport::TestDatabase database;
  // Tells the canceller to stop once the statement has ended, whether it failed or ran out.
  std::atomic<bool> ended = false;
  std::thread canceller([&] {
    while (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      database.Database().Cancel();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    TIBQuery query(database.Transaction());
    // A cross join of four copies of a system table gives a row count large enough to run for
    // hours.
    query.SQL = "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";
    query.Open();
    ADD_FAILURE() << "the statement ran to its end";
  } catch (const EIBInterBaseError &e) {
    EXPECT_NE(std::string(e.what()).find("cancelled"), std::string::npos) << e.what();
  }
  ended = true;
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // After the cancel, the transaction is rolled back before the connection runs its next
  // statement.
  database.Transaction().Rollback();
  TIBQuery next(database.Transaction());
  next.SQL = "SELECT 1 FROM RDB$DATABASE";
  next.Open();
  EXPECT_EQ(next.RecordCount(), 1);
}

TEST(DatabaseCancel, DoesNothingWhileTheDatabaseIsNotOpen) {
  TIBDatabase database;
  // With no connection, Cancel neither throws nor opens one.
  database.Cancel();
  EXPECT_FALSE(database.Connected());
}

} // namespace
} // namespace db
