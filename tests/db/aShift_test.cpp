// The shift evaluator over a query of the database: its three selects of shifts, the group's
// calendar and the person's punches run against the schema, and the month evaluates from them.
#include "engine/aShift.h"

#include <gtest/gtest.h>

#include "platform/db/query.h"
#include "support/schemadb.h"
#include "unit/engine/shiftfixture.h"

namespace engine::shifttest {
namespace {

class ShiftFromDatabase : public ShiftRun {
protected:
  ShiftFromDatabase() : database_({"shift_rows.sql"}), query_(database_.Transaction()) {
    shift = TShift::Create(query_);
    Wire();
  }

  // The PKEY of every punch loaded.
  std::string Loaded() { return testsupport::Walk(shift->Punches(), "PKEY"); }

  testsupport::SchemaDatabase database_;
  db::TIBQuery query_;
};

// Loaded: the punches after midnight of 31 March up to 1 May 23:59 (the window of a 12-hour
// limit), without the struck-out one, another person's, or one of a probe that TSONDY lacks.
// 2 April evaluates as the morning shift; the lone hand-made arrival of 11 April is a missing
// pair; the calendar of group 10 plans 2 and 3 April.
TEST_F(ShiftFromDatabase, EvaluatesAMonthFromTheDatabase) {
  Evaluate();
  EXPECT_EQ(Loaded(), "2,3,4,5,7");
  EXPECT_EQ(Vys(), std::vector<std::string>(
                       {"2 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"}));
  EXPECT_EQ(Ktb(11, 11), std::vector<std::string>({"11 in 06:00 v6", "11 error Chybí pár shown"}));
  TObdobi &obdobi = shift->Global()->Obdobi();
  EXPECT_EQ(Hms(obdobi.Plan_Tento_Den(first + 1)), "8:00:00");
  EXPECT_EQ(Hms(obdobi.Plan_Tento_Den(first + 29)), "16:00:00");
  EXPECT_EQ(Hms(obdobi.OriginalPlan()), "16:00:00");
}

TEST_F(ShiftFromDatabase, StruckAndHandMadePunchesFollowTheParameters) {
  ctx.Tini({{"ZobrazujSkrty", "1"}, {"JenStroj", "1"}});
  shift->SetIniPar(ctx.par.get());
  Evaluate();
  EXPECT_EQ(Loaded(), "2,3,4,6,7");
}

} // namespace
} // namespace engine::shifttest
