// The data module's engine side over a small firm: the objects it wires evaluate months and shifts
// and hand their results over into the module's tables with their display texts, the group model's
// rebuilds reach the shift priorities, rounding by terminal and probe applies, each login reads
// again what other programs may have changed, and the absent list covers what the user may see.
#include "web/DatamoduleUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "core/oc.h"
#include "support/datamodule.h"
#include "support/dayrows.h"

namespace web {
namespace {

using testsupport::Lines;

const int Mar1 = static_cast<int>(rtl::EncodeDate(2024, 3, 1));
const int Apr1 = static_cast<int>(rtl::EncodeDate(2024, 4, 1));

class DatamoduleEngine : public ::testing::Test {
protected:
  DatamoduleEngine()
      : fixture_(
            {"model_rows.sql", "workaday_rows.sql", "shiftprior_rows.sql", "datamodule_rows.sql"}),
        dm(fixture_.Module()) {
    core::SetupMessages[24] = "nepočítá se";
    core::SetupMessages[26] = "Chybí příchod";
    core::SetupMessages[27] = "Chybí odchod";
    core::SetupMessages[28] = "Jen průchody";
    core::SetupMessages[29] = "Žádný pár";
    // The monthly results carry balances only in ravk, where nothing here is stored.
    core::SetProgramKind(core::TProgramKind::ravkservice);
    dm.fNow = [] { return rtl::EncodeDate(2024, 4, 15) + 0.5; };
    dm.AfterStart();
  }
  ~DatamoduleEngine() override { core::SetProgramKind(core::TProgramKind::ravk); }

  // The month evaluation as the attendance page runs it: the whole month of the day `first`.
  Lines Month(int gid, int first, int days) {
    engine::rLine line;
    EXPECT_TRUE(dm.fWorkDay->InsertEvents(first + 1e-11, first + days - 1 + 0.9999, gid, -1, line));
    return testsupport::Sheet(dm.kTb);
  }
  // April 2024 of Šťastný (107) by the shift evaluator.
  void ShiftApril() {
    dm.fGroup->SetPsid(12);
    dm.fGroup->setGID(107);
    dm.fShift->Prepare(107, Apr1 + 1e-11, Apr1 + 29 + 0.9999, dm.fGroup->MaxDoba());
  }
  void Exec(const std::string &sql) {
    fixture_.Database().Exec(sql);
    fixture_.Database().Transaction().Commit();
  }
  // The display text of a field in the row of table whose field key equals value.
  static std::string Shown(memtable::TkbmMemTable &table, const char *key,
                           const memtable::Value &value, const char *field) {
    if (!table.Locate(key, {value}))
      return "<no row>";
    return table.FieldByName(field).DisplayText();
  }
  // The GIDs of a table, in ascending order.
  static std::vector<int> Gids(memtable::TkbmMemTable &table) {
    std::vector<int> gids;
    for (table.First(); !table.Eof(); table.Next())
      gids.push_back(static_cast<int>(table.FieldByName("GID").AsInteger()));
    std::sort(gids.begin(), gids.end());
    return gids;
  }

  testsupport::DataModuleFixture fixture_;
  Tdmd &dm;
};

TEST_F(DatamoduleEngine, MonthResultsShowAsHoursAndDayCounts) {
  Month(101, Mar1, 31);
  // Novák's leave of Wednesday 6 March: eight hours on a working day, none at weekends.
  const struct {
    const char *field, *text;
  } funds[] = {{"PoPa", "08:00"}, {"PoPai", "1"}, {"So", ""}, {"Soi", ""}, {"Ne", ""},
               {"Nei", ""},       {"SoNe", ""},   {"Sv", ""}, {"Svi", ""}};
  for (const auto &c : funds)
    EXPECT_EQ(Shown(dm.kVysFon, "FONDNAME", "Dovolená", c.field), c.text) << c.field;
  // Every result shows its value as hours and minutes.
  ASSERT_GT(dm.kVysledky.RecordCount(), 0);
  for (dm.kVysledky.First(); !dm.kVysledky.Eof(); dm.kVysledky.Next())
    EXPECT_EQ(dm.kVysledky.FieldByName("ShowValue").DisplayText(),
              core::FloatToTime(dm.kVysledky.FieldByName("Value").AsFloat()));
  // The month's detail line: 25:29 worked against 21 days of 8 hours.
  ASSERT_EQ(Gids(dm.kT), (std::vector<int>{101}));
  dm.kT.First();
  EXPECT_EQ(core::FloatToTime(testsupport::Num(dm.kT, "Soucet_ke_dnu")), "25:29");
  EXPECT_EQ(core::FloatToTime(testsupport::Num(dm.kT, "Plan_ke_dnu")), "168:00");
}

TEST_F(DatamoduleEngine, AShiftEvaluationReplacesOnlyItsOwnTablesAndShowsHours) {
  // Novák Petr's March, into which half an hour of January's overtime was sent, then Novák
  // Jan's: the transfers collect what each evaluation counted since they were loaded.
  Month(102, Mar1, 31);
  Month(101, Mar1, 31);
  const int cro = dm.kCro.RecordCount();
  ASSERT_GT(cro, 0);
  ASSERT_TRUE(dm.kCro.Locate("GID", {int64_t{101}}));
  ASSERT_EQ(dm.kmPrijato.RecordCount(), 1);
  EXPECT_EQ(dm.kmOdeslano.RecordCount(), 0);
  EXPECT_EQ(dm.kSmeny.RecordCount(), 0);

  ShiftApril();
  // The cross table and the transfers stay the month evaluation's.
  EXPECT_EQ(dm.kCro.RecordCount(), cro);
  EXPECT_TRUE(dm.kCro.Locate("GID", {int64_t{101}}));
  ASSERT_EQ(dm.kmPrijato.RecordCount(), 1);
  dm.kmPrijato.First();
  EXPECT_EQ(dm.kmPrijato.FieldByName("GID").AsInteger(), 102);
  EXPECT_EQ(dm.kmOdeslano.RecordCount(), 0);
  ASSERT_TRUE(dm.kSmeny.Locate("GID", {int64_t{107}}));
  EXPECT_TRUE(dm.kVysledky.Locate("GID", {int64_t{107}}));
  EXPECT_FALSE(dm.kVysledky.Locate("GID", {int64_t{101}}));
  // 3 April: eight hours of leave on a working day, shown as hours, not as a day fraction.
  EXPECT_EQ(Shown(dm.kVysFon, "FONDNAME", "Dovolená", "PoPa"), "08:00");
  EXPECT_EQ(Shown(dm.kVysFon, "FONDNAME", "Dovolená", "PoPai"), "1");
  // The morning shift of 2 April: eight hours, read as such.
  bool eight = false;
  for (dm.kVysledky.First(); !dm.kVysledky.Eof(); dm.kVysledky.Next()) {
    const double value = dm.kVysledky.FieldByName("Value").AsFloat();
    EXPECT_EQ(dm.kVysledky.FieldByName("ShowValue").DisplayText(), core::FloatToTime(value));
    eight = eight || std::fabs(value - 8.0 / 24) < 1e-9;
  }
  EXPECT_TRUE(eight);
}

TEST_F(DatamoduleEngine, DetailLinesKeepOneRowPerPerson) {
  engine::RFinType line;
  line.Gid = 5;
  line.Soucet = 0.25;
  dm.DoDetailRadek(line);
  line.Soucet = 0.5;
  line.Saldo_Celkem = -0.125;
  dm.DoDetailRadek(line);
  line.Gid = 6;
  dm.DoDetailRadek(line);
  EXPECT_EQ(Gids(dm.kT), (std::vector<int>{5, 6}));
  ASSERT_TRUE(dm.kT.Locate("GID", {int64_t{5}}));
  EXPECT_EQ(core::FloatToTime(testsupport::Num(dm.kT, "Soucet")), "12:00");
  EXPECT_EQ(core::FloatToTime(testsupport::Num(dm.kT, "Saldo_ke_dnu")), "-03:00");
  line.Gid = -2;
  dm.DoDetailRadek(line);
  EXPECT_EQ(dm.kT.RecordCount(), 0);
}

TEST_F(DatamoduleEngine, ShiftPrioritiesFollowEachLoginNotTheStart) {
  EXPECT_THROW(
      try { dm.DoLoadShiftPriority(&dm); } catch (const rtl::Exception &e) {
        EXPECT_STREQ(e.what(), "Tato funkce musi byt volana tridou TGroup. Neni k dispozici "
                               "parametr sum_psid");
        throw;
      },
      rtl::Exception);
  // The copy stands on the first group by name, the workshop, which may work the morning shift.
  auto shown = [this] { return dm.fShiftPriority->kShiftPrior().RecordCount(); };
  EXPECT_EQ(shown(), 1);
  Exec("insert into SHIFTPRIOR (PKEY, SM_KEY, PSID) values (10, 2, 11)");
  EXPECT_EQ(shown(), 1);
  // The foreman's first group is the office, which works no shift.
  dm.Prihlaseni(2);
  EXPECT_EQ(shown(), 0);
  dm.Prihlaseni(1);
  EXPECT_EQ(shown(), 2);
}

TEST_F(DatamoduleEngine, AGroupRoundingByProbeEvaluates) {
  const Lines sheet = Month(104, Mar1, 31);
  // 7:58 rounds up to 8:00 at the arrival probe, 16:37 down to 16:30 at the departure probe.
  EXPECT_NE(std::find(sheet.begin(), sheet.end(), "4 total 08:00-16:30 08:30 den 08:00 obed 00:30"),
            sheet.end())
      << ::testing::PrintToString(sheet);
}

TEST_F(DatamoduleEngine, ALoginReadsWhatOtherProgramsChanged) {
  Exec("update GROUPS set PRACDOBA = 0.2916666666666667 where ID = 10");
  Exec("insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) values (113, 10, 'Nová', 'Jana', "
       "'', '1013', 1)");
  Exec("insert into FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, "
       "OBED_NAROK, NHVOLNO, PREVODSALDA) values (22, 'Školení', 1, 1, 0, 1, 0, 0, 0)");
  auto listed = [this] {
    return std::any_of(dm.fGroup->Osoby().begin(), dm.fGroup->Osoby().end(),
                       [](const core::TListItem &item) { return item.Number == 113; });
  };
  auto plan = [this] {
    Month(101, Mar1, 31);
    dm.kT.First();
    return core::FloatToTime(testsupport::Num(dm.kT, "Plan_ke_dnu"));
  };
  // Until the next login the module works with what it loaded.
  EXPECT_EQ(plan(), "168:00");
  EXPECT_FALSE(listed());
  EXPECT_FALSE(dm.kfondy.Locate("PKEY", {int64_t{22}}));

  dm.Prihlaseni(1);
  // 21 working days of 7 hours.
  EXPECT_EQ(plan(), "147:00");
  EXPECT_TRUE(listed());
  EXPECT_TRUE(dm.kfondy.Locate("PKEY", {int64_t{22}}));
}

TEST_F(DatamoduleEngine, ALoginShowsAUserRenamedElsewhereOnEitherSheet) {
  // The foreman entered Novák's departure of 6 March and Šťastný's arrival of 2 April.
  Exec("update REGISTER set SP = 2 where PKEY in (5, 22)");
  // The editors named on an office worker's March and on a shift worker's April.
  auto editors = [this] {
    auto named = [](const Lines &sheet) {
      std::string names;
      for (const std::string &line : sheet)
        if (const size_t at = line.find(" ed="); at != std::string::npos)
          names += (names.empty() ? "" : ",") + line.substr(at + 4);
      return names;
    };
    const std::string month = named(Month(101, Mar1, 31));
    ShiftApril();
    return std::vector<std::string>{month, named(testsupport::Sheet(dm.kTb))};
  };
  dm.Prihlaseni(1);
  EXPECT_EQ(editors(), (std::vector<std::string>{"vedouci", "vedouci"}));
  Exec("update SHAD set LGNAME = 'mistr' where LGNUM = 2");
  dm.Prihlaseni(1);
  EXPECT_EQ(editors(), (std::vector<std::string>{"mistr", "mistr"}));
}

TEST_F(DatamoduleEngine, TheAbsentListCoversWhatTheUserMaySee) {
  const struct {
    int user;
    std::vector<int> absent;
  } cases[] = {
      // Every person not deleted, whatever his group.
      {1, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
      // The office and Šťastný, granted by name; not the workshop nor anyone else.
      {2, {101, 102, 103, 107}},
      {1, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
  };
  for (const auto &c : cases) {
    dm.Prihlaseni(c.user);
    dm.fTestPritomnosti->TestPritomnosti();
    EXPECT_EQ(Gids(dm.fTestPritomnosti->kN()), c.absent) << c.user;
    EXPECT_EQ(dm.fTestPritomnosti->kY().RecordCount(), 0) << c.user;
  }
}

TEST_F(DatamoduleEngine, LookupsByPersonalNumberAndMonth) {
  const struct {
    const char *pid;
    int gid;
  } persons[] = {{"1001", 101}, {"1010", 110}, {"1011", -1} /* deleted */, {"x' or 1=1", -1}};
  for (const auto &c : persons)
    EXPECT_EQ(dm.FindGid(c.pid), c.gid) << c.pid;
  EXPECT_EQ(dm.fGroup->O().IndexName(), "filteredIndex");

  rtl::TDateTime start = 0, end = 0;
  Tdmd::NastavMesic(rtl::EncodeDate(2024, 2, 17) + 0.75, start, end);
  EXPECT_EQ(start, rtl::EncodeDate(2024, 2, 1));
  EXPECT_EQ(end, rtl::EncodeDate(2024, 2, 29) + 0.99999);

  // The module's month period is the month of its clock, 15 April 2024.
  memtable::Value from = std::string("unchanged"), to, other = std::string("unchanged");
  dm.frxReportGetValue("dateFrom", from);
  dm.frxReportGetValue("dateTo", to);
  dm.frxReportGetValue("dateNone", other);
  EXPECT_EQ(std::get<std::string>(from), "1.4.2024");
  EXPECT_EQ(std::get<std::string>(to), "30.4.2024");
  EXPECT_EQ(std::get<std::string>(other), "unchanged");
}

TEST_F(DatamoduleEngine, OnlyRavkCarriesBalances) {
  fPrevodSalda.reset();
  for (const auto kind : {core::TProgramKind::ravkservice, core::TProgramKind::ravk}) {
    core::SetProgramKind(kind);
    Tdmd module(fixture_.Database().Folder());
    module.AfterStart();
    EXPECT_EQ(fPrevodSalda != nullptr, kind == core::TProgramKind::ravk);
    if (fPrevodSalda) {
      EXPECT_NO_THROW(fPrevodSalda->LoadTabSaldo());
    }
  }
  // The carry-over outlives its module, which no longer answers for it.
  ASSERT_NE(fPrevodSalda, nullptr);
  EXPECT_THROW(fPrevodSalda->LoadTabSaldo(), rtl::Exception);
  fPrevodSalda.reset();
}

} // namespace
} // namespace web
