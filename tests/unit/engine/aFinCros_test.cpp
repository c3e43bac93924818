// The cross table: days of the month evaluator and shifts of the shift evaluator split over
// working days, Saturdays, Sundays and holidays, in both night-shift modes, with the lunch split
// at midnight and the group's day step.
#include "engine/aFinCros.h"

#include <gtest/gtest.h>

#include "support/evalcontext.h"
#include "support/memtable_rows.h"
#include "support/resultrows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::MessageOf;
using testsupport::OfDay;
using testsupport::T;

// March 2024: Monday 4 is the first day. Holidays: Wednesday 13, Saturday 16, Tuesday 19 and
// Monday 25.
const int Mon4 = static_cast<int>(rtl::EncodeDate(2024, 3, 4));
int March(int day) { return Mon4 + day - 4; }

std::vector<std::string> Lines(TkbmMemTable &t) {
  return testsupport::FilledRows(t, {.skip = {"Pit"}});
}

class Cros : public ::testing::Test, protected testsupport::EvalContext {
protected:
  Cros() {
    testsupport::Holidays(db, {static_cast<double>(March(13)), static_cast<double>(March(16)),
                               static_cast<double>(March(19)), static_cast<double>(March(25))});
  }

  // A cross table for person 5 over March from the 4th, cleared as the evaluators clear it.
  TCrosTable &Table(const testsupport::Person &p = {}) {
    context = Make(p, Mon4, March(31));
    cros = std::make_unique<TCrosTable>(context.get());
    cros->ClearTable();
    return *cros;
  }

  std::unique_ptr<TGlobal> context;
  std::unique_ptr<TCrosTable> cros;
};

TEST_F(Cros, DaysOfTheMonthEvaluatorByTheirKind) {
  const struct {
    int day;
    double den, prescas;
    const char *row;
  } cases[] = {
      {4, T(8, 0), T(1, 0),
       "GID=5 PoPa=08:00 SmCelkem=08:00 PoPai=1 DniCelkem=1 PPoPa=01:00 PrCelkem=01:00 "
       "PPoPaI=1 DniPrCelkem=1"},
      // A holiday on a Saturday is a holiday, for worked time and overtime alike.
      {16, T(8, 0), T(0, 30),
       "GID=5 Sv=08:00 SmCelkem=08:00 Svi=1 DniCelkem=1 PSv=00:30 PrCelkem=00:30 PSvI=1 "
       "DniPrCelkem=1"},
      {25, T(3, 0), 0, "GID=5 Sv=03:00 SmCelkem=03:00 Svi=1 DniCelkem=1"},
      {9, T(2, 0), T(2, 0),
       "GID=5 So=02:00 SmCelkem=02:00 Soi=1 DniCelkem=1 PSo=02:00 PrCelkem=02:00 PSoI=1 "
       "DniPrCelkem=1"},
      {10, T(0, 2), 0, "GID=5 Ne=00:02 SmCelkem=00:02 Nei=1 DniCelkem=1"},
      // A minute or less is no entry at all.
      {9, T(0, 0, 30), T(0, 1), "GID=5"},
      {10, T(0, 1), 0, "GID=5"},
      {10, OfDay(March(10), 0, 1), OfDay(March(10), 0, 1), "GID=5"},
  };
  for (const auto &c : cases) {
    TCrosTable &t = Table();
    t.RozdelDnyPlusPrescas(5, March(c.day), c.den, c.prescas);
    EXPECT_EQ(Lines(t.kCross()), std::vector<std::string>{c.row}) << c.day;
  }
}

TEST_F(Cros, OneRowPerPersonSumsItsDays) {
  TCrosTable &t = Table();
  t.RozdelDnyPlusPrescas(5, March(4), T(8, 0), 0);
  t.RozdelDnyPlusPrescas(4, March(4), T(6, 0), 0);
  t.RozdelDnyPlusPrescas(5, March(5), T(7, 30), T(0, 15));
  t.RozdelDnyPlusPrescas(5, March(5), T(1, 0), 0); // a second call for a day is another entry
  EXPECT_EQ(Lines(t.kCross()),
            (std::vector<std::string>{"GID=5 PoPa=16:30 SmCelkem=16:30 PoPai=3 DniCelkem=3 "
                                      "PPoPa=00:15 PrCelkem=00:15 PPoPaI=1 DniPrCelkem=1",
                                      "GID=4 PoPa=06:00 SmCelkem=06:00 PoPai=1 DniCelkem=1"}));
  t.ClearTable();
  EXPECT_TRUE(t.kCross().IsEmpty());
}

// The shift results of the shift evaluator, with the fields the cross table reads.
void ShiftResults(TkbmMemTable &kVys, const std::vector<testsupport::Row> &rows) {
  testsupport::Build(kVys,
                     {{"DI", TFieldType::ftInteger},
                      {"GID", TFieldType::ftInteger},
                      {"SM_KEY", TFieldType::ftInteger},
                      {"SMS", TFieldType::ftString, 20},
                      {"DEN", TFieldType::ftFloat},
                      {"PRESCAS", TFieldType::ftFloat},
                      {"KsBeforeMidnight", TFieldType::ftFloat},
                      {"KsAfterMidnight", TFieldType::ftFloat}},
                     rows);
}

struct Shift {
  int day; // the day the shift is recorded on
  double before, after, prescas;
};

testsupport::Row ShiftRow(const Shift &s, int64_t smKey = 1, int64_t gid = 5) {
  // DEN is not read: the parts decide.
  return {int64_t{March(s.day)}, gid, smKey, "Noční", T(23, 0), s.prescas, s.before, s.after};
}

TEST_F(Cros, ShiftsByTheNightShiftRule) {
  const struct {
    bool arrivalDay;
    Shift shift;
    const char *row;
  } cases[] = {
      // Monday 06:00 to 14:00.
      {false,
       {4, T(8, 0), 0, 0},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=08:00 SmCelkem=08:00 PoPai=1 DniCelkem=1"},
      // Friday 22:00 to Saturday 06:00, on the Friday in arrival-day mode...
      {true,
       {8, T(2, 0), T(6, 0), T(1, 0)},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=02:00 So=06:00 SmCelkem=08:00 PoPai=1 Soi=1 DniCelkem=2 "
       "PPoPa=01:00 PrCelkem=01:00 PPoPaI=1 DniPrCelkem=1"},
      // ... and on the Saturday in departure-day mode, where the overtime goes to Saturday.
      {false,
       {9, T(2, 0), T(6, 0), T(1, 0)},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=02:00 So=06:00 SmCelkem=08:00 PoPai=1 Soi=1 DniCelkem=2 "
       "PSo=01:00 PrCelkem=01:00 PSoI=1 DniPrCelkem=1"},
      // Arrival-day mode, Monday to Thursday: the whole shift stays on its day.
      {true,
       {4, T(2, 0), T(6, 0), 0},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=08:00 SmCelkem=08:00 PoPai=1 DniCelkem=1"},
      // Sunday into Monday, arrival-day mode.
      {true,
       {10, T(2, 0), T(6, 0), 0},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=06:00 Ne=02:00 SmCelkem=08:00 PoPai=1 Nei=1 DniCelkem=2"},
      // Friday into the Saturday holiday, arrival-day mode.
      {true,
       {15, T(2, 0), T(6, 0), 0},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=02:00 Sv=06:00 SmCelkem=08:00 PoPai=1 Svi=1 DniCelkem=2"},
      // Tuesday into the Wednesday holiday, departure-day mode; the overtime goes by weekday.
      {false,
       {13, T(2, 0), T(6, 0), T(0, 30)},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=02:00 Sv=06:00 SmCelkem=08:00 PoPai=1 Svi=1 DniCelkem=2 "
       "PPoPa=00:30 PrCelkem=00:30 PPoPaI=1 DniPrCelkem=1"},
      // From the Tuesday holiday into Wednesday, departure-day mode.
      {false,
       {20, T(2, 0), T(6, 0), 0},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=06:00 Sv=02:00 SmCelkem=08:00 PoPai=1 Svi=1 DniCelkem=2"},
      // A day shift on the Monday holiday: its time to the holiday, its overtime to Monday.
      {false,
       {25, T(8, 0), 0, T(1, 0)},
       "GID=5 SM_KEY=1 SMS=Noční Sv=08:00 SmCelkem=08:00 Svi=1 DniCelkem=1 PPoPa=01:00 "
       "PrCelkem=01:00 PPoPaI=1 DniPrCelkem=1"},
      // A part that rounds to a minute or less counts nowhere.
      {false,
       {5, T(0, 1, 5), T(7, 0), 0},
       "GID=5 SM_KEY=1 SMS=Noční PoPa=07:00 SmCelkem=07:00 PoPai=1 DniCelkem=1"},
  };
  for (const auto &c : cases) {
    Tini({{"NtFD", c.arrivalDay ? "1" : "0"}});
    TCrosTable &t = Table();
    TkbmMemTable kVys{"kVys"};
    ShiftResults(kVys, {ShiftRow(c.shift)});
    t.Prepare(kVys);
    EXPECT_EQ(Lines(t.kCross()), std::vector<std::string>{c.row})
        << c.shift.day << (c.arrivalDay ? " arrival" : " departure");
  }
}

TEST_F(Cros, PartsAreRoundedAndMayLoseTheirLunch) {
  const struct {
    bool lunchSplit;
    int64_t dden;
    const char *row;
  } cases[] = {
      // Saturday 19:20 to Sunday 03:00 recorded on the Sunday: 4:40 before, 3:00 after midnight.
      {false, 0,
       "GID=5 SM_KEY=1 SMS=Noční So=04:40 Ne=03:00 SmCelkem=07:40 Soi=1 Nei=1 "
       "DniCelkem=2"},
      // The first pause from 4:30 straddles midnight: 0:10 before, 0:20 after.
      {true, 0,
       "GID=5 SM_KEY=1 SMS=Noční So=04:30 Ne=02:40 SmCelkem=07:10 Soi=1 Nei=1 "
       "DniCelkem=2"},
      // Each part rounded down to the group's 15 minutes.
      {false, 4,
       "GID=5 SM_KEY=1 SMS=Noční So=04:30 Ne=03:00 SmCelkem=07:30 Soi=1 Nei=1 "
       "DniCelkem=2"},
  };
  for (const auto &c : cases) {
    Tini({{"ObedyCros", c.lunchSplit ? "1" : "0"}});
    TCrosTable &t = Table({.dden = c.dden});
    TkbmMemTable kVys{"kVys"};
    ShiftResults(kVys, {ShiftRow({10, T(4, 40), T(3, 0), 0})});
    t.Prepare(kVys);
    EXPECT_EQ(Lines(t.kCross()), std::vector<std::string>{c.row}) << c.lunchSplit << c.dden;
  }
  // Without the group's lunch deduction the switch alone splits nothing.
  Tini({{"ObedyCros", "1"}});
  TCrosTable &t = Table({.dsmena = 1});
  TkbmMemTable kVys{"kVys"};
  ShiftResults(kVys, {ShiftRow({10, T(4, 40), T(3, 0), 0})});
  t.Prepare(kVys);
  EXPECT_EQ(Lines(t.kCross()),
            std::vector<std::string>{"GID=5 SM_KEY=1 SMS=Noční So=04:40 Ne=03:00 SmCelkem=07:40 "
                                     "Soi=1 Nei=1 DniCelkem=2"});
}

TEST_F(Cros, OneRowPerShiftInShiftOrder) {
  TCrosTable &t = Table();
  TkbmMemTable kVys{"kVys"};
  ShiftResults(kVys, {ShiftRow({4, T(8, 0), 0, 0}, 2), ShiftRow({5, T(7, 0), 0, 0}, 0),
                      ShiftRow({6, T(6, 0), 0, 0}, 1), ShiftRow({7, T(8, 0), 0, 0}, 2)});
  kVys.Last();
  t.Prepare(kVys);
  EXPECT_EQ(t.kCross().IndexName(), "sm_idx");
  EXPECT_EQ(Lines(t.kCross()),
            (std::vector<std::string>{
                "GID=5 SM_KEY=1 SMS=Noční PoPa=06:00 SmCelkem=06:00 PoPai=1 DniCelkem=1",
                "GID=5 SM_KEY=2 SMS=Noční PoPa=16:00 SmCelkem=16:00 PoPai=2 DniCelkem=2"}));
}

TEST_F(Cros, ShiftResultsOfAnotherPersonAddNothing) {
  TCrosTable &t = Table();
  TkbmMemTable kVys{"kVys"};
  ShiftResults(kVys, {ShiftRow({4, T(8, 0), 0, 0}, 1, 4)});
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { t.Prepare(kVys); }),
            "Neni spravne nastaven radek kVys fGlobal.gid(5)<>kVys.gid(4)");
  EXPECT_TRUE(t.kCross().IsEmpty());
  // An empty result table adds nothing and is no error.
  TkbmMemTable none{"kVys"};
  ShiftResults(none, {});
  t.Prepare(none);
  EXPECT_TRUE(t.kCross().IsEmpty());
}

TEST_F(Cros, SetOrCreateFindsTheRowOfPersonAndShift) {
  TCrosTable &t = Table();
  t.SetOrCreate(1, 5, "Ranní");
  t.SetOrCreate(2, 5, "Noční");
  t.SetOrCreate(1, 4, "Ranní");
  t.SetOrCreate(1, 5, "jiný název");
  EXPECT_EQ(t.kCross().FieldByName("SMS").AsString(), "Ranní");
  EXPECT_EQ(t.kCross().RecordCount(), 3);
}

TEST_F(Cros, DisplayTextsShowMoreThanAMinute) {
  TCrosTable &t = Table();
  t.SetOrCreate(1, 5, "Ranní");
  TkbmMemTable &k = t.kCross();
  k.FieldByName("PoPa").SetAsFloat(T(0, 1));
  k.FieldByName("So").SetAsFloat(T(0, 2));
  k.FieldByName("PrCelkem").SetAsFloat(T(10, 0));
  k.FieldByName("PoPai").SetAsInteger(0);
  k.Post();
  const struct {
    const char *field, *text;
  } cases[] = {{"PoPa", ""}, {"So", "00:02"}, {"Ne", ""},   {"PrCelkem", "10:00"},
               {"PSv", ""},  {"PoPai", "0"},  {"GID", "5"}, {"SMS", "Ranní"}};
  for (const auto &c : cases)
    EXPECT_EQ(k.FieldByName(c.field).DisplayText(), c.text) << c.field;
}

} // namespace
} // namespace engine
