// The statements a shift evaluation of a month runs do not depend on the punches: the evaluator
// reads the shifts, the calendar and the punches once, each with one select, and everything else
// it reads (context, funds, results) once per evaluation too, never once per punch or pair. A month
// of the hand-worked shift fixture with a few punches is set beside a month of the same person
// with hundreds, written into the same database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/joMsgs.h"
#include "platform/rtl/datetime.h"
#include "support/datamodule.h"
#include "support/wiredshift.h"

namespace engine {
namespace {

constexpr int Person = 101;
constexpr int ShiftGroup = 12;

// April 2024 of the person: every day an arrival at 5:50, out 9:50 and in 10:20 for a break, out
// 11:00 and in 11:40 again, and the departure at 14:05; 180 punches.
const char *const BusyApril =
    "insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) "
    "with recursive DAYS as (select 0 as D from RDB$DATABASE union all "
    "  select D + 1 from DAYS where D < 29), "
    "PUNCHES as (select 0 as K, 350e0 / 1440 as T, 1 as SO from RDB$DATABASE "
    "  union all select 1, 590e0 / 1440, 2 from RDB$DATABASE "
    "  union all select 2, 620e0 / 1440, 1 from RDB$DATABASE "
    "  union all select 3, 660e0 / 1440, 2 from RDB$DATABASE "
    "  union all select 4, 700e0 / 1440, 1 from RDB$DATABASE "
    "  union all select 5, 845e0 / 1440, 2 from RDB$DATABASE) "
    "select 1000 + D * 6 + K, 45383 + D + T, 101, 1, SO, 0, 0 "
    "from DAYS cross join PUNCHES";

// A statement with its numbers (days, dates, keys) blanked, so that two months' statements
// compare.
std::string Shape(std::string sql) {
  std::string shape;
  for (char c : sql)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      shape += c;
    else if (shape.empty() || shape.back() != '#')
      shape += '#';
  return shape;
}

class ShiftStatements : public ::testing::Test {
protected:
  ShiftStatements()
      : fixture_({(std::string(RAVK_SHIFT_MONTH_DIR) + "/fixture.sql").c_str()}),
        dm_(fixture_.Module()) {
    fixture_.Database().Exec(BusyApril);
    fixture_.Database().Transaction().Commit();
    core::LoadSetupMessage(RAVK_CZECH_ISL);
    dm_.AfterStart();
    wired_ = std::make_unique<testsupport::WiredShift>(
        dm_, [this](rtl::TObject *sender, const std::string &sql, memtable::TkbmMemTable &table) {
          statements_.push_back(sql);
          // The priorities' selects run while the evaluator is being wired.
          if (wired_ && wired_->OwnTable(table))
            own_.push_back(sql);
          dm_.DoDataSet(sender, sql, table);
        });
  }

  // The statements of the evaluation of the month and the punches it loaded.
  struct Run {
    std::vector<std::string> statements, own;
    int punches = 0;
  };
  Run Evaluate(int year, int month) {
    statements_.clear();
    own_.clear();
    const int first = static_cast<int>(rtl::EncodeDate(year, month, 1));
    const int last = static_cast<int>(rtl::EncodeDate(year, month + 1, 1)) - 1;
    wired_->Evaluate(ShiftGroup, Person, first, last);
    return {statements_, own_, wired_->shift->Punches().RecordCount()};
  }

  testsupport::DataModuleFixture fixture_;
  web::Tdmd &dm_;
  std::unique_ptr<testsupport::WiredShift> wired_;
  std::vector<std::string> statements_, own_;
};

TEST_F(ShiftStatements, AreTheSameForFewPunchesAndMany) {
  const Run few = Evaluate(2024, 2);
  const Run many = Evaluate(2024, 4);
  // February's window reaches from 31 January to 1 March: the fixture's punches of those days.
  EXPECT_EQ(few.punches, 19);
  // April's window reaches from 31 March to 1 May: all of April's punches.
  EXPECT_EQ(many.punches, 180);
  ASSERT_EQ(few.statements.size(), many.statements.size());
  for (size_t i = 0; i < few.statements.size(); ++i)
    EXPECT_EQ(Shape(few.statements[i]), Shape(many.statements[i])) << "statement " << i;

  // The evaluator's own: the shifts, the group's calendar and the person's punches, once each.
  ASSERT_EQ(many.own.size(), 3u);
  EXPECT_TRUE(many.own[0].starts_with("select * from TSMENA order by")) << many.own[0];
  EXPECT_TRUE(many.own[1].starts_with("select * from TCALENDAR,TSMENA")) << many.own[1];
  EXPECT_TRUE(many.own[2].starts_with("select REGISTER.*,TSONDY.VLIV from REGISTER"))
      << many.own[2];
  EXPECT_EQ(std::count_if(many.statements.begin(), many.statements.end(),
                          [](const std::string &s) { return s.find("REGISTER") != s.npos; }),
            1);
}

} // namespace
} // namespace engine
