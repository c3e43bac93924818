// The evaluation context built from the data module's tables and selects against the schema: the
// person pool with the group settings, the TINI parameters, the users, the holidays and the
// working-time plans of a person and of a group.
#include "engine/global.h"

#include <gtest/gtest.h>

#include "support/datamodule.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

// Each test starts from the model rows plus the global rows, with the module's database-related
// objects created before any context is built.
class ContextFromDatabase : public ::testing::Test {
protected:
  ContextFromDatabase() : fixture_({"model_rows.sql", "global_rows.sql"}) {
    Module().CreateDbRelated();
  }

  web::Tdmd &Module() { return fixture_.Module(); }

  // Builds the context of one person over all of March 2024. It takes the INI parameters, the
  // group's O table and the shad table from the module, and sends every data set request through
  // the module's DoDataSet.
  std::unique_ptr<TGlobal> March(int gid) {
    TGlobalSources sources;
    sources.IniPar = Module().fIniPar.get();
    sources.OsobyTable = &Module().fGroup->O();
    sources.OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                               memtable::TkbmMemTable &table) {
      Module().DoDataSet(sender, sql, table);
    };
    sources.ShadTable = &Module().kShad;
    return TGlobal::Create(gid, First, Last, sources);
  }

  // 1 March 2024 is a Friday, so First + 1 is Saturday 2 March and First + 3 is Monday 4 March.
  // Good Friday, 29 March, falls inside the period.
  const int First = static_cast<int>(rtl::EncodeDate(2024, 3, 1)); // a Friday
  const int Last = static_cast<int>(rtl::EncodeDate(2024, 3, 31));
  const int GoodFriday = static_cast<int>(rtl::EncodeDate(2024, 3, 29));
  testsupport::DataModuleFixture fixture_;
};

// PrD is 480 minutes as a fraction of a day: 480 / 1440 = 1/3. A lunch asked for at 0.1875 + one
// minute (4:31) gives 0.0208333, which is 30 minutes. HolidayTest holds at noon of Good Friday but
// not at the following midnight.
TEST_F(ContextFromDatabase, TakesTheGroupSettingsParametersAndUsers) {
  auto g = March(104);
  EXPECT_EQ(g->GidS(), "Cibulka Adam 1004");
  EXPECT_EQ(g->PsidS(), "Dílna");
  EXPECT_TRUE(g->OdectiObed());
  EXPECT_TRUE(g->VicPrichoduOK());
  EXPECT_EQ(g->Dpr(), 15);
  EXPECT_EQ(g->PrD(), 480.0L / 1440);
  EXPECT_EQ(g->MaxDoba(), static_cast<double>(14 / 23.9999999L));
  EXPECT_TRUE(g->UrizniPrescas());
  EXPECT_FALSE(g->SvatkyToPrace());
  EXPECT_EQ(g->Editoval(2), "vedouci");
  EXPECT_EQ(static_cast<double>(g->Obed(0.1875 + 1.0 / 1440)), 0.0208333333333333);
  EXPECT_TRUE(g->HolidayTest(GoodFriday + 0.5));
  EXPECT_FALSE(g->HolidayTest(GoodFriday + 1));
}

// 0.3125 is 450 minutes, 0.25 is 360 minutes and 0.2916… is 7:00. Kancelář's rule counts 20 of
// March's 21 weekdays at 480 minutes each, and gives Good Friday only the 1e-11 zero.
TEST_F(ContextFromDatabase, PlansOfThePersonTheGroupAndTheFixedRule) {
  const struct {
    int gid;
    bool own;
    int workdays, holidays, minutes;
    double goodFriday, cutFrom;
  } cases[] = {
      {104, true, 21, 1, 21 * 450, 0.3125, 0.2916666666666667}, // his own plan over Dílna's
      {105, true, 21, 1, 21 * 360, 0.25, 0},                    // Dílna's plan
      {101, false, 20, 1, 20 * 480, 1e-11, 0},                  // Kancelář: Monday to Friday
  };
  for (const auto &c : cases) {
    auto g = March(c.gid);
    TObdobi &o = g->Obdobi();
    EXPECT_EQ(o.PruznaDoba(), c.own) << c.gid;
    EXPECT_EQ(o.PracDnu(), c.workdays) << c.gid;
    EXPECT_EQ(o.SvatkyDnu(), c.holidays) << c.gid;
    EXPECT_DOUBLE_EQ(o.TotalPlan(), c.minutes / 1440.0) << c.gid;
    EXPECT_EQ(o.PracovniDoba(GoodFriday), c.goodFriday) << c.gid;
    EXPECT_EQ(o.CutPrichod(First + 3), c.cutFrom) << c.gid; // Monday 4 March
    EXPECT_EQ(g->DayType(GoodFriday), TypDne::Svatek);
    EXPECT_EQ(g->DayType2(First + 1), TypDne::Sobota);
  }
}

// Building the context for gid 111 throws an exception naming the gid that was not found.
TEST_F(ContextFromDatabase, ADeletedPersonIsNotInThePool) {
  EXPECT_EQ(testsupport::MessageOf<rtl::Exception>([&] { March(111); }),
            "Global.SetOsoby Gid 111 nebyl nalezen");
}

} // namespace
} // namespace engine
