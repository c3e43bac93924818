// The month evaluator against an embedded database made from the schema, wired to the data module
// as the data module wires it. In ravkservice: a month whose punches lie at its very edges, the
// month after it, and a second evaluation that gives the same rows and writes nothing. In ravk:
// the paid-out overtime written once and counted in the evaluation that writes it.
#include "engine/shadow.h"

#include <gtest/gtest.h>

#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "engine/aFinal.h"
#include "platform/db/query.h"
#include "support/carryover.h"
#include "support/datamodule.h"
#include "support/dayrows.h"
#include "support/workaday.h"

namespace engine {
namespace {

using testsupport::Lines;

const int Mar1 = static_cast<int>(rtl::EncodeDate(2024, 3, 1));
const int Mar31 = Mar1 + 30;
const int Apr1 = Mar1 + 31;

class WorkadayFromDatabase : public ::testing::Test {
protected:
  WorkadayFromDatabase() : WorkadayFromDatabase({"model_rows.sql", "workaday_rows.sql"}) {}
  explicit WorkadayFromDatabase(std::initializer_list<const char *> scripts)
      : fixture_(scripts),
        wired_(
            fixture_.Started(), [] { return rtl::EncodeDate(2024, 4, 15) + 0.5; },
            [this](const std::string &sql) { statements.push_back(sql); }) {
    core::SetProgramKind(core::TProgramKind::ravkservice);
    core::SetupMessages[24] = "nepočítá se";
    core::SetupMessages[26] = "Chybí příchod";
    core::SetupMessages[27] = "Chybí odchod";
    core::SetupMessages[28] = "Jen průchody";
    core::SetupMessages[29] = "Žádný pár";
  }
  ~WorkadayFromDatabase() override { core::SetProgramKind(core::TProgramKind::ravk); }

  // Evaluates Novák (101) over the month as the attendance page passes it.
  Lines Evaluate(int first, int last) {
    rLine res;
    EXPECT_TRUE(w.InsertEvents(first + 1e-11, last + 0.9999, 101, -1, res));
    return testsupport::Sheet(kTb);
  }

  int Count(const std::string &sql) {
    db::TIBQuery query(fixture_.Database().Transaction(), "count");
    query.SQL = sql;
    query.Open();
    return static_cast<int>(query.FieldByName("N").AsInteger());
  }

  testsupport::DataModuleFixture fixture_;
  std::vector<std::string> statements;
  testsupport::WiredWorkaday wired_;
  memtable::TkbmMemTable &kTb = wired_.kTb;
  TWorkaday &w = wired_.w;
  const std::vector<RFinType> &details = wired_.details;
  const int &finished = wired_.finished;
};

TEST_F(WorkadayFromDatabase, MonthWithPunchesAtItsEdges) {
  Lines expected = {"1 punch 00:00 v1 00:00",
                    "1 punch 06:00 v2 00:00-06:00 06:00",
                    "1 total 00:00-06:00 06:00 den 05:30 obed 00:30",
                    "2 empty",
                    "3 empty",
                    "4 empty",
                    "5 punch 08:00 v1 08:00",
                    "5 punch 16:30 v2 08:00-16:30 08:30",
                    "5 total 08:00-16:30 08:30 den 08:00 obed 00:30",
                    "6 fund Dovolena 08:00"};
  for (int d = 7; d <= 30; ++d)
    expected.push_back(std::to_string(d) + " empty");
  for (const char *line : {"31 punch 20:00 v1 20:00", "31 punch 23:59 v2 20:00-23:59 03:59",
                           "31 total 20:00-23:59 03:59 den 03:59"})
    expected.push_back(line);

  EXPECT_EQ(Evaluate(Mar1, Mar31), expected);
  // 5:30 + 8:00 + 8:00 of leave + 3:59 against 21 working days of 8 hours.
  kTb.Last();
  EXPECT_EQ(core::FloatToTime(testsupport::Num(kTb, "soucet_ke_dnu")), "25:29");
  EXPECT_EQ(core::FloatToTime(details.back().Saldo_Celkem), "-142:31");
  EXPECT_EQ(finished, 1);

  // The same again: the same rows, nothing written.
  EXPECT_EQ(Evaluate(Mar1, Mar31), expected);
  EXPECT_TRUE(statements.empty());
  EXPECT_EQ(Count("select count(*) as N from REGISTER"), 11);

  // Midnight of 1 April belongs to April alone.
  EXPECT_EQ(Evaluate(Apr1, Apr1),
            (Lines{"1 punch 00:00 v1 00:00", "1 punch 04:00 v2 00:00-04:00 04:00",
                   "1 total 00:00-04:00 04:00 den 04:00"}));
}

class PaidOutFromDatabase : public WorkadayFromDatabase {
protected:
  PaidOutFromDatabase()
      : WorkadayFromDatabase({"model_rows.sql", "workaday_rows.sql", "payout_rows.sql"}) {
    core::SetProgramKind(core::TProgramKind::ravk);
    w.SetPrevodSalda(&carry);
  }
  testsupport::FakeCarry carry;
};

TEST_F(PaidOutFromDatabase, ThirtyHoursPaidOutOnceOnTheFirstDay) {
  carry.in.proplatitNh = 30.0 / 24;
  carry.in.proplatitMesic = 2;
  carry.in.proplatitRok = 2024;
  const Lines sheet = Evaluate(Mar1, Mar31);
  ASSERT_GE(sheet.size(), 6u);
  EXPECT_EQ(Lines(sheet.begin(), sheet.begin() + 6),
            (Lines{"1 fund Proplaceno 06:00 neg 'Propl. prescas za 2/2024'",
                   "1 fund Proplaceno 12:00 neg 'Propl. prescas za 2/2024'",
                   "1 fund Proplaceno 12:00 neg 'Propl. prescas za 2/2024'",
                   "1 punch 00:00 v1 00:00", "1 punch 06:00 v2 00:00-06:00 06:00",
                   "1 total 00:00-06:00 06:00 den 05:30 obed 00:30"}));
  // The month's 25:29 less the 30 hours paid out.
  kTb.Last();
  EXPECT_EQ(core::FloatToTime(testsupport::Num(kTb, "soucet_ke_dnu")), "-04:31");
  EXPECT_EQ(statements.size(), 1u);
  const std::string paidOut = "select count(*) as N from REGISTER where GID=101 and TID=0 and "
                              "SO=-1 and DT>=45352 and DT<45353";
  EXPECT_EQ(Count(paidOut), 3);
  // A group that does not carry its balance automatically stores nothing; its NPP150 figures are
  // read for this person and month all the same.
  EXPECT_EQ(carry.calls,
            (Lines{"GetComplexSaldo 101 45352", "SetDi 45352", "SetGid 101", "SetDi 45352"}));

  // The next evaluation finds the entries and writes none.
  EXPECT_EQ(Evaluate(Mar1, Mar31), sheet);
  EXPECT_EQ(statements.size(), 1u);
  EXPECT_EQ(Count(paidOut), 3);
}

} // namespace
} // namespace engine
