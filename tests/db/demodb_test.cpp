// The demo database as ravkdemodb writes it: the firm's rows are there and fit together the way the
// evaluation reads them, every select of the system runs against them, and the builder neither
// replaces a database unasked nor writes other rows for the same day.
#include "programs/demodata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "support/sqlcatalogue.h"
#include "support/tempfile.h"

namespace {

using memtable::Value;

// A Wednesday: the punches run from 1.12.2024 to 11.3.2025, with a few arrivals on the 12th.
const char *const kToday = "2025-03-12";
// The same day as a day number. REGISTER.DT keeps the day in its whole part and the time of day in
// its fraction, which is why the queries below take floor(DT) to get the day.
const double kTodayDay = rtl::EncodeDate(2025, 3, 12);
// Lower bound of the months that hold punches. The check for punches outside the months uses it,
// and so does the check for punches in December.
const double kFirstDay = rtl::EncodeDate(2024, 12, 1);

// The exit code and both captured streams of one builder run. The forced rebuild test reads out
// for the person count, and reads err and code for the refusal, which must give 2.
struct TRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the builder as its command line does. The clock would give a date far from kToday, so a
// run that ignored --today would show.
TRun RunBuilder(const std::filesystem::path &database, bool force = false) {
  // The database path follows the options, and the --force flag is appended after it, so the
  // builder must accept the flag after the path.
  std::vector<std::string> args = {"--schema", RAVK_SCHEMA, "--today", kToday, database.string()};
  if (force)
    args.push_back("--force");
  // The output goes into string streams instead of the console, so the tests can search the
  // builder's messages.
  std::ostringstream out, err;
  const int code = demodata::RunDemoDb(
      args, "/nonexistent", [] { return rtl::EncodeDate(2010, 6, 15); }, out, err);
  return {code, out.str(), err.str()};
}

// A built database, opened for reading.
class TBuilt {
public:
  // Opens the database as SYSDBA. The transaction is held by pointer so that it is made only after
  // Open has succeeded.
  explicit TBuilt(const std::filesystem::path &file) {
    database_.DatabaseName = file.string();
    database_.UserName = "SYSDBA";
    database_.Password = "masterkey";
    database_.Open();
    transaction_ = std::make_unique<db::TIBTransaction>(database_);
  }

  // Gives the transaction to queries that Count cannot run, such as the catalogue selects, which
  // only need to open.
  db::TIBTransaction &Transaction() { return *transaction_; }

  // Binds params in order to the ? placeholders and returns the first column of the first row as
  // an integer. A count(*) always gives one row, even when it counts nothing.
  int64_t Count(const std::string &sql, std::vector<Value> params = {}) {
    db::TIBQuery query(*transaction_);
    query.SQL = sql;
    query.Params = std::move(params);
    query.Open();
    return query.Fields(0).AsInteger();
  }

  // Every user table as sorted lines of text, so that two databases compare row by row.
  std::map<std::string, std::vector<std::string>> Dump() {
    // A null RDB$SYSTEM_FLAG also marks a user table, hence the coalesce. trim strips the padding
    // of the fixed-width name before it is used in the select below.
    db::TIBQuery tables(*transaction_);
    tables.SQL = "select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                 "where coalesce(RDB$SYSTEM_FLAG, 0) = 0";
    tables.Open();
    std::map<std::string, std::vector<std::string>> dump;
    for (tables.First(); !tables.Eof(); tables.Next()) {
      const std::string name = tables.Fields(0).AsString();
      db::TIBQuery rows(*transaction_);
      rows.SQL = "select * from " + name;
      rows.Open();
      // Taking dump[name] creates the entry even for a table with no rows, so an empty table still
      // shows in the comparison.
      std::vector<std::string> &lines = dump[name];
      for (rows.First(); !rows.Eof(); rows.Next()) {
        std::string line;
        // Each field ends with '|', so a row (1, null, 'a') becomes "1|null|a|" and adjacent
        // fields cannot run together.
        for (int i = 0; i < rows.FieldCount(); ++i)
          line += Text(rows.Fields(i).AsValue()) + "|";
        lines.push_back(line);
      }
      // Sorting makes two dumps compare equal whatever order the server returns their rows in.
      std::sort(lines.begin(), lines.end());
    }
    return dump;
  }

private:
  // Maps each alternative of Value to a distinct text. Anything that is not null, double, int64 or
  // bool falls through to std::get<std::string>, which throws if the value is not a string either.
  static std::string Text(const Value &value) {
    if (memtable::IsNull(value))
      return "null";
    if (const auto *number = std::get_if<double>(&value)) {
      char text[32];
      // %.17g prints enough digits to tell any two doubles apart, so 0.1 becomes
      // 0.10000000000000001 and a rounding difference between two builds shows up.
      std::snprintf(text, sizeof text, "%.17g", *number);
      return text;
    }
    if (const auto *integer = std::get_if<int64_t>(&value))
      return std::to_string(*integer);
    if (const auto *flag = std::get_if<bool>(&value))
      return *flag ? "true" : "false";
    return std::get<std::string>(value);
  }

  // Declared before transaction_, so transaction_ is destroyed first, while its database is still
  // open.
  db::TIBDatabase database_;
  std::unique_ptr<db::TIBTransaction> transaction_;
};

// One database built for kToday, shared by the tests that only read it.
class DemoDatabase : public ::testing::Test {
protected:
  // The build runs once for the whole suite. On failure its stderr is reported a single time,
  // built_ stays null, and each test is skipped in SetUp instead of crashing on the null pointer.
  static void SetUpTestSuite() {
    folder_ = new testsupport::TempFolder;
    const TRun run = RunBuilder(File());
    if (run.code == 0)
      built_ = new TBuilt(File());
    else
      ADD_FAILURE() << run.err;
  }
  void SetUp() override {
    if (built_ == nullptr)
      GTEST_SKIP() << "the demo database was not built";
  }
  static void TearDownTestSuite() {
    // built_ is deleted before folder_, so the database is closed before the folder holding its
    // file is removed.
    delete built_;
    delete folder_;
  }
  // The database lies in a var subfolder of the temporary folder, not directly in it.
  static std::filesystem::path File() { return folder_->path() / "var" / "demo.fdb"; }

  static testsupport::TempFolder *folder_;
  static TBuilt *built_;
};

// Null until SetUpTestSuite runs, and built_ stays null if the build failed.
testsupport::TempFolder *DemoDatabase::folder_ = nullptr;
TBuilt *DemoDatabase::built_ = nullptr;

// One expected row count. what names the case in a failure message.
struct TCountCase {
  const char *what;
  const char *sql;
  int64_t expected;
};

// Each case uses EXPECT, so every count is checked and each mismatch is reported with its
// description.
TEST_F(DemoDatabase, HoldsTheFirm) {
  const TCountCase cases[] = {
      {"groups 1, 2 and 3", "select count(*) from GROUPS where ID in (1, 2, 3)", 3},
      {"a group on flexible time with a working-time plan",
       "select count(*) from GROUPS g join CRKOL k on k.PSID = g.ID where g.POCITAT_SMENY = 0", 1},
      {"a group with cuts and rounding steps",
       "select count(*) from GROUPS where CUTPRICHOD = 1 and CUTODCHOD > 0 and DPR > 0 and "
       "DOD > 0 and DDEN > 0",
       1},
      {"a group computing three shifts",
       "select count(*) from SHIFTPRIOR p join GROUPS g on g.ID = p.PSID "
       "join TSMENA s on s.SM_KEY = p.SM_KEY where g.POCITAT_SMENY = 1",
       3},
      {"persons", "select count(*) from PERSON", 40},
      {"deleted persons", "select count(*) from PERSON where PS = 3", 1},
      {"persons without their group",
       "select count(*) from PERSON p where not exists (select 1 from GROUPS g where g.ID = p.PS)",
       0},
      {"users", "select count(*) from SHAD", 4},
      {"the administrator", "select count(*) from SHAD where LGNUM = 1 and LGNAME = 'admin'", 1},
      {"a supervisor of two groups",
       "select count(*) from (select LGNUM from CRPERM where GID = -1 and PRHL = 1 "
       "group by LGNUM having count(*) = 2)",
       1},
      {"a user granted one person", "select count(*) from CRPERM c join PERSON p on p.GID = c.GID",
       1},
      // The group select joins CRPERM.PSID to the groups, so a person right naming a group would
      // grant the whole group.
      {"person rights that also name a group",
       "select count(*) from CRPERM c join GROUPS g on g.ID = c.PSID where c.GID <> -1", 0},
      {"users whose login has expired",
       "select count(*) from SHAD where OMEZPLATNOST >= 1 and AOD < ADO and ADO < '2025-03-12'", 1},
      {"passwords other than the user name", "select count(*) from SHAD where LGPASS <> LGNAME", 0},
      {"fund triggers at a probe of an existing fund",
       "select count(*) from FONDYCROSS c join TSONDY s on s.TID = c.TID and s.SO = c.SO "
       "join FONDYRES f on f.PKEY = c.FONDKEY where s.VLIV = 2 and f.PKEY in (20, 23)",
       4},
      {"the carry-over and paid-out overtime funds",
       "select count(*) from FONDYRES where PKEY in (18, 19)", 2},
      {"evaluation parameters", "select count(*) from TINI where SECTION = 'DOCH'", 26},
      {"active terminals", "select count(*) from TLD where ACTIVESUP = 1 and TID > 0", 2},
      // The programs insert these rows with the next value of a generator.
      {"punches past their generator",
       "select count(*) from REGISTER where PKEY > gen_id(REGISTER_GEN, 0)", 0},
      {"users past their generator", "select count(*) from SHAD where LGNUM > gen_id(SHAD_GEN, 0)",
       0},
      {"rights past their generator",
       "select count(*) from CRPERM where PKEY > gen_id(CRPERM_GID, 0)", 0},
      {"parameters past their generator",
       "select count(*) from TINI where PKEY > gen_id(GEN_INI, 0)", 0},
      {"shift priorities past their generator",
       "select count(*) from SHIFTPRIOR where PKEY > gen_id(GEN_SHIFTPRIOR, 0)", 0},
      {"automatic balances past their generator",
       "select count(*) from AUTOSALDO where PKEY > gen_id(GEN_AUTOSALDO_ID, 0)", 0},
  };
  for (const TCountCase &c : cases)
    EXPECT_EQ(built_->Count(c.sql), c.expected) << c.what;
}

// Good Friday and Easter Monday move with Easter; the other eleven holidays are fixed.
TEST_F(DemoDatabase, HolidaysOfTheYearsCovered) {
  // The dates are passed as string parameters and compared with SVIATKY.DI.
  const struct {
    const char *date;
    int64_t expected;
  } cases[] = {
      {"2024-03-29", 1}, {"2024-04-01", 1}, {"2024-03-31", 0}, // Easter 2024
      {"2025-04-18", 1}, {"2025-04-21", 1}, {"2025-04-20", 0}, // Easter 2025
  };
  for (const auto &c : cases)
    EXPECT_EQ(built_->Count("select count(*) from SVIATKY where DI = ?", {c.date}), c.expected)
        << c.date;
  // Two years, 2024 and 2025, each with 11 fixed holidays and 2 that move with Easter: 2 * 13 = 26
  // rows.
  EXPECT_EQ(built_->Count("select count(*) from SVIATKY"), 2 * 13);
}

// The punches that count, as "p", each with the time and influence of the person's next one.
const std::string kPunchesInOrder =
    "select count(*) from (select r.GID, r.DT, r.TID, r.SO, s.VLIV, "
    "lead(r.DT) over (partition by r.GID order by r.DT) as NEXT_DT, "
    "lead(s.VLIV) over (partition by r.GID order by r.DT) as NEXT_VLIV "
    "from REGISTER r join TSONDY s on s.TID = r.TID and s.SO = r.SO where r.REZ < 30000) p ";

// Each case must find at least one row, so the demo data contains every situation listed. A fund
// entry has TID 0 and its fund key is SO + 20, so SO 1 is fund 21 and SO 2 is fund 22. A REZ of
// 30000 plus a user number marks a punch struck out by that user: REZ 30001 is struck by user 1.
TEST_F(DemoDatabase, PunchesShowTheUsualMistakes) {
  const struct {
    const char *what;
    std::string sql;
    std::vector<Value> params;
  } cases[] = {
      {"a past day with an arrival and no departure",
       kPunchesInOrder + "join PERSON e on e.GID = p.GID where e.PS <> 12 and p.VLIV = 1 and "
                         "p.DT < ? and (p.NEXT_DT is null or floor(p.NEXT_DT) > floor(p.DT))",
       {kTodayDay}},
      {"a punch struck out by a user",
       "select count(*) from REGISTER r join SHAD u on u.LGNUM = r.REZ - 30000",
       {}},
      {"a punch entered by a user",
       "select count(*) from REGISTER r join SHAD u on u.LGNUM = r.SP",
       {}},
      {"a vacation day", "select count(*) from REGISTER where TID = 0 and SO + 20 = 21", {}},
      {"a sick day", "select count(*) from REGISTER where TID = 0 and SO + 20 = 22", {}},
      {"a visit to the doctor and back",
       kPunchesInOrder + "join FONDYCROSS c on c.TID = p.TID and c.SO = p.SO and c.FONDKEY = 23 "
                         "where p.NEXT_VLIV = 1 and floor(p.NEXT_DT) = floor(p.DT)",
       {}},
      {"a business trip for the rest of the day",
       kPunchesInOrder + "join FONDYCROSS c on c.TID = p.TID and c.SO = p.SO and c.FONDKEY = 20 "
                         "where p.NEXT_DT is null or floor(p.NEXT_DT) > floor(p.DT)",
       {}},
      {"a pair across midnight",
       kPunchesInOrder + "where p.VLIV = 1 and p.NEXT_VLIV = 2 and "
                         "floor(p.NEXT_DT) = floor(p.DT) + 1 and p.NEXT_DT - p.DT < 0.5",
       {}},
      {"someone in today",
       kPunchesInOrder + "where p.VLIV = 1 and p.DT >= ? and p.NEXT_DT is null",
       {kTodayDay}},
      {"punches in December",
       "select count(*) from REGISTER where DT >= ? and DT < ?",
       {kFirstDay, rtl::EncodeDate(2025, 1, 1)}},
      {"punches in January",
       "select count(*) from REGISTER where DT >= ? and DT < ?",
       {rtl::EncodeDate(2025, 1, 1), rtl::EncodeDate(2025, 2, 1)}},
      {"punches in February",
       "select count(*) from REGISTER where DT >= ? and DT < ?",
       {rtl::EncodeDate(2025, 2, 1), rtl::EncodeDate(2025, 3, 1)}},
      {"punches in March before today",
       "select count(*) from REGISTER where DT >= ? and DT < ?",
       {rtl::EncodeDate(2025, 3, 1), kTodayDay}},
  };
  // Counts above zero only. The exact numbers are left to the builder.
  for (const auto &c : cases)
    EXPECT_GT(built_->Count(c.sql, c.params), 0) << c.what;
}

// Each query counts rows that break a rule the evaluation relies on, so every count must be zero.
TEST_F(DemoDatabase, PunchesFitTheirTablesAndTheMonths) {
  const struct {
    const char *what;
    const char *sql;
    // The upper bound kTodayDay + 1 keeps the arrivals on the 12th inside the range.
    std::vector<Value> params;
  } cases[] = {
      // The evaluations read a punch only together with its probe.
      {"punches at an unknown probe",
       "select count(*) from REGISTER r where not exists (select 1 from TSONDY s "
       "where s.TID = r.TID and s.SO = r.SO)",
       {}},
      {"punches at an unknown terminal",
       "select count(*) from REGISTER r where r.TID > 0 and not exists (select 1 from TLD t "
       "where t.TID = r.TID)",
       {}},
      {"fund entries of an unknown fund",
       "select count(*) from REGISTER r where r.TID = 0 and not exists (select 1 from FONDYRES f "
       "where f.PKEY = r.SO + 20)",
       {}},
      {"punches of the deleted person",
       "select count(*) from REGISTER r join PERSON p on p.GID = r.GID where p.PS = 3",
       {}},
      {"punches outside the months",
       "select count(*) from REGISTER where DT < ? or DT >= ?",
       {kFirstDay, kTodayDay + 1}},
      // The shift evaluation rejects a shift that misses the calendar's shift of its day.
      {"shift arrivals away from the calendar's shift",
       "select count(*) from REGISTER r join TSONDY s on s.TID = r.TID and s.SO = r.SO "
       "join PERSON p on p.GID = r.GID and p.PS = 12 where s.VLIV = 1 and r.TID > 0 and r.REZ < "
       "30000 and not exists (select 1 from TCALENDAR c "
       "join TSMENA m on m.SM_KEY = c.SM_KEY where c.GR_KEY = 12 and "
       "c.DI = cast('1899-12-30' as date) + floor(r.DT) and "
       "m.ZACATEK - (r.DT - floor(r.DT)) between 0 and ?)",
       {0.5 / 24}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(built_->Count(c.sql, c.params), 0) << c.what;
}

// Only selects are opened, so the catalogue's other statements never change the database that the
// other tests share.
TEST_F(DemoDatabase, EverySelectOfTheSystemRuns) {
  for (const testsupport::CatalogueEntry &entry : testsupport::Catalogue(RAVK_SQL_CATALOG)) {
    if (!testsupport::IsSelect(entry.sql))
      continue;
    db::TIBQuery query(built_->Transaction(), "catalogue");
    query.SQL = entry.sql;
    // The catch is per query, so one failing select is reported with its name, text and error
    // while the rest still run.
    try {
      query.Open();
    } catch (const std::exception &e) {
      ADD_FAILURE() << entry.name << "\n" << entry.sql << "\n" << e.what();
    }
  }
}

// A second build into a fresh folder must dump the same rows as the shared one. A build onto the
// existing file must then refuse and leave its bytes alone. A forced build must replace it with
// the same rows again.
TEST_F(DemoDatabase, RebuildsTheSameRowsAndReplacesOnlyWhenForced) {
  const auto expected = built_->Dump();
  testsupport::TempFolder other;
  const std::filesystem::path file = other.path() / "demo.fdb";
  ASSERT_EQ(RunBuilder(file).code, 0);
  EXPECT_EQ(TBuilt(file).Dump(), expected);

  // The file's content is read before the refused run so it can be compared after that run.
  const std::string bytes = testsupport::ReadTextFile(file.string());
  const TRun refused = RunBuilder(file);
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_TRUE(testsupport::ReadTextFile(file.string()) == bytes)
      << "the refused run changed the file";

  const TRun forced = RunBuilder(file, true);
  ASSERT_EQ(forced.code, 0) << forced.err;
  // The same 40 persons that the PERSON count in HoldsTheFirm expects.
  EXPECT_NE(forced.out.find("40 persons"), std::string::npos) << forced.out;
  EXPECT_EQ(TBuilt(file).Dump(), expected);
}

} // namespace
