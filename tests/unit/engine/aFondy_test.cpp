// Fund sums: the kind of a fund from its definition, the split of entries by the type of their
// day, the order and display texts of the sum table, and the balance-transfer fund.
#include "engine/aFondy.h"

#include <gtest/gtest.h>

#include "core/joMsgs.h"
#include "support/evalcontext.h"
#include "support/funds.h"
#include "support/memtable_rows.h"
#include "support/resultrows.h"

namespace engine {
namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::MessageOf;
using testsupport::T;

const int Mon4 = static_cast<int>(rtl::EncodeDate(2024, 3, 4)); // a Monday
const int Sat9 = Mon4 + 5;                                      // a holiday on a Saturday
const int Sat16 = Mon4 + 12;
const int Sun17 = Mon4 + 13;

// The rows of the sum table: amounts as hours and minutes, amounts in working days as numbers.
std::vector<std::string> Lines(TkbmMemTable &t) {
  return testsupport::FilledRows(
      t, {.skip = {"Pit"}, .plain = {"Sof", "Nef", "SoNef", "PoPaf", "Svf"}});
}

// Person 5 with a working time of 8 hours over two weeks from Monday 4 March 2024; Saturday 9
// March is a holiday.
class Fondy : public ::testing::Test, protected testsupport::EvalContext {
protected:
  Fondy() {
    testsupport::Holidays(db, {static_cast<double>(Sat9)});
    context = Make({}, Mon4, Sun17);
    testsupport::FundDefinitions(definitions);
    fondy = std::make_unique<TFondy>(definitions);
    fondy->SetGlobal(context.get());
  }

  TkbmMemTable definitions{"kfondy"};
  std::unique_ptr<TGlobal> context;
  std::unique_ptr<TFondy> fondy;
};

TEST_F(Fondy, EntriesAreSplitByTheirDayAndSummedByTheFundsKind) {
  fondy->AddFond(5, 23, Mon4, T(1, 0));
  fondy->AddFond(5, 23, Mon4 + 1, T(0, 30));
  fondy->AddFond(5, 22, Sat9, T(4, 0)); // a holiday wins over the Saturday
  fondy->AddFond(5, 21, Sat16, T(2, 0));
  fondy->AddFond(5, 21, Sun17, T(3, 0));
  fondy->AddFond(5, 18, Mon4, T(5, 0)); // the carried balance and the paid-out overtime
  fondy->AddFond(5, 19, Mon4, T(5, 0)); // are summed by the monthly results
  fondy->AddFond(4, 21, Mon4 + 1, T(6, 0));
  fondy->AddFond(5, 24, Mon4 + 2, T(0, 45));
  // By person and fund, both descending; the name is cut to 12 characters.
  EXPECT_EQ(Lines(fondy->Table()),
            (std::vector<std::string>{
                "FONDINDEX=24 FONDNAME=Služba GID=5 PoPa=00:45 PoPai=1 PoPaf=0.09375 "
                "foNic=00:45 addType=0",
                "FONDINDEX=23 FONDNAME=Lékař vyšetř GID=5 PoPa=01:30 PoPai=2 PoPaf=0.1875 "
                "foNic=01:30 addType=0",
                "FONDINDEX=22 FONDNAME=Nemoc GID=5 Sv=04:00 Svi=1 Svf=0.5 foPlan=04:00 addType=2",
                "FONDINDEX=21 FONDNAME=Dovolená GID=5 So=02:00 Ne=03:00 SoNe=05:00 Soi=1 Nei=1 "
                "SoNei=2 Sof=0.25 Nef=0.375 SoNef=0.625 foDen=05:00 addType=1",
                "FONDINDEX=21 FONDNAME=Dovolená GID=4 PoPa=06:00 PoPai=1 PoPaf=0.75 foDen=06:00 "
                "addType=1"}));
}

TEST_F(Fondy, DisplayTextsHideLessThanAMinuteAndNoEntries) {
  fondy->AddFond(5, 24, Mon4, T(0, 0, 30));
  fondy->AddFond(5, 21, Mon4, T(2, 0));
  fondy->AddFond(5, 21, Mon4 + 1, -T(2, 30));
  TkbmMemTable &t = fondy->Table();
  const struct {
    int fund;
    const char *field, *text;
  } cases[] = {
      {24, "foNic", ""},  {24, "PoPa", ""},        {24, "PoPai", "1"},     {24, "Soi", ""},
      {24, "So", ""},     {21, "foDen", "-00:30"}, {21, "PoPa", "-00:30"}, {21, "PoPai", "2"},
      {21, "foPlan", ""}, {21, "Nei", ""},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(t.Locate("GID;FONDINDEX", {int64_t{5}, int64_t{c.fund}})) << c.fund;
    EXPECT_EQ(t.FieldByName(c.field).DisplayText(), c.text) << c.fund << " " << c.field;
  }
  // Fields without a display text of their own show their value.
  EXPECT_EQ(t.FieldByName("FONDINDEX").DisplayText(), "21");
}

TEST_F(Fondy, FieldsCarryTheirTagsAndTheGidIsHidden) {
  TkbmMemTable &t = fondy->Table();
  for (int i = 0; i < t.FieldCount(); ++i) {
    const memtable::TField &f = t.Fields(i);
    const std::string name = f.FieldName();
    const bool tagged = name == "Pit" || name == "GID" || name == "FONDINDEX" ||
                        name == "addType" || name == "foNic";
    EXPECT_EQ(f.Tag, tagged ? 1 : 0) << name;
    EXPECT_EQ(f.Visible, name != "GID") << name;
  }
  EXPECT_EQ(t.FieldCount(), 23);
}

TEST_F(Fondy, AFundWithoutADefinitionStopsTheSumsAtThatEntry) {
  fondy->AddFond(5, 21, Mon4, T(1, 0));
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { fondy->AddFond(5, 30, Mon4, T(1, 0)); }),
            "Fond s indexem 30 neexistuje. Fond byl vymazan ?");
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { fondy->FillLine(5, 20); }),
            "Fond s indexem 20 neexistuje. Fond byl vymazan ?");
  EXPECT_EQ(Lines(fondy->Table()),
            (std::vector<std::string>{"FONDINDEX=21 FONDNAME=Dovolená GID=5 PoPa=01:00 PoPai=1 "
                                      "PoPaf=0.125 foDen=01:00 addType=1"}));
}

TEST_F(Fondy, WithoutAContextOnlyTheFundsBelowTwentyPass) {
  TFondy alone(definitions);
  alone.AddFond(5, 19, Mon4, T(1, 0));
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { alone.AddFond(5, 21, Mon4, T(1, 0)); }),
            "Global je nil");
  EXPECT_TRUE(alone.Table().IsEmpty());
}

TEST_F(Fondy, FillLineMakesOneEmptyRowPerPersonAndFund) {
  fondy->FillLine(5, 22);
  fondy->FillLine(5, 22);
  EXPECT_EQ(Lines(fondy->Table()),
            (std::vector<std::string>{"FONDINDEX=22 FONDNAME=Nemoc GID=5 addType=2"}));
}

TEST_F(Fondy, SumsAColumnAndStaysOnItsRow) {
  fondy->AddFond(5, 21, Mon4, T(2, 0));
  fondy->AddFond(4, 21, Mon4, T(3, 0));
  fondy->AddFond(5, 22, Mon4, T(7, 0));
  TkbmMemTable &t = fondy->Table();
  ASSERT_TRUE(t.Locate("GID;FONDINDEX", {int64_t{5}, int64_t{22}}));
  EXPECT_NEAR(fondy->foDen(), T(5, 0) + 1e-11, 1e-15);
  EXPECT_NEAR(fondy->sum("foPlan"), T(7, 0) + 1e-11, 1e-15);
  EXPECT_EQ(fondy->sum("Sv"), 1e-11);
  EXPECT_EQ(t.FieldByName("FONDINDEX").AsInteger(), 22);
  fondy->Clear();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(fondy->foDen(), 1e-11);
}

TEST_F(Fondy, KindsOfFunds) {
  const struct {
    int fund;
    bool plusDen, minusPlan;
  } cases[] = {{21, true, false}, {22, false, true}, {23, false, false}, {24, false, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(fondy->IsPlusDen(c.fund), c.plusDen) << c.fund;
    EXPECT_EQ(fondy->IsMinusPlan(c.fund), c.minusPlan) << c.fund;
  }
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { fondy->IsPlusDen(25); }),
            "Fond s indexem 25 neexistuje. Fond byl vymazan ?");
}

TEST(FondPrevoduSalda, FlagsOfTheFirstTransferFund) {
  TkbmMemTable with{"kfondy"};
  testsupport::FundDefinitions(with);
  const rFond f = TFondy(with).FondPrevoduSalda();
  EXPECT_TRUE(f.JePrevodSalda);
  EXPECT_TRUE(f.plus_dny);
  EXPECT_FALSE(f.minus_norma);
  EXPECT_TRUE(f.obed_narok); // any value but 0
  EXPECT_FALSE(f.stravenky);

  TkbmMemTable without{"kfondy"};
  testsupport::FundDefinitions(without, false);
  EXPECT_FALSE(TFondy(without).FondPrevoduSalda().JePrevodSalda);

  // The column without a transfer fund: only the paid-out overtime's 2.
  with.Locate("PKEY", {int64_t{26}});
  with.FieldByName("PREVODSALDA").SetAsInteger(0);
  with.Post();
  const rFond none = TFondy(with).FondPrevoduSalda();
  EXPECT_FALSE(none.JePrevodSalda);
  EXPECT_FALSE(none.plus_dny);
}

} // namespace
} // namespace engine
