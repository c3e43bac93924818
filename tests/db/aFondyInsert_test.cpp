// The fund settings loaded through their select against the schema: the columns of TLD,
// FONDYCROSS and FONDYRES as the joined result names them, null flags, and a setting without a
// logic.
#include "engine/aFondyInsert.h"

#include <gtest/gtest.h>

#include "core/joMsgs.h"
#include "engine/aTableTypes.h"
#include "platform/db/query.h"
#include "support/memtable_rows.h"
#include "support/schemadb.h"

namespace engine {
namespace {

class FundSettingsFromDatabase : public ::testing::Test {
protected:
  FundSettingsFromDatabase() : database_({"fund_rows.sql"}) {
    core::SetupMessages[22] = "Fond terminálu %s a sondy %s nemá nastavenou logiku";
    core::SetupMessages[43] = "Nelze vytvořit výpočet fondů: %s";
    settings_.OnDataSet = Select();
  }

  // As the data module wires it: every select reloads the table with structure and properties.
  core::TOnDataSet Select() {
    return [this](rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &table) {
      db::TIBQuery select(database_.Transaction());
      select.SQL = sql;
      select.Open();
      table.Close();
      table.LoadFromDataSet(select, memtable::mtcpoStructure | memtable::mtcpoProperties);
    };
  }

  FondLogic Of(int tid, int so) {
    FondLogic fl;
    EXPECT_TRUE(settings_.Value(tid, so, fl)) << tid << "/" << so;
    return fl;
  }

  testsupport::SchemaDatabase database_;
  TFondNastaveni settings_;
};

TEST_F(FundSettingsFromDatabase, EveryRowLoadsWithItsFund) {
  settings_.PrepareData();
  const FondLogic doctor = Of(1, 2);
  EXPECT_EQ(doctor.finTyp, lOf::bBtw);
  EXPECT_TRUE(doctor.DopocitejDen);
  EXPECT_TRUE(doctor.DopocitejDoPrichodu);
  EXPECT_EQ(static_cast<double>(doctor.vPlovPR1), 0.25);
  EXPECT_EQ(static_cast<double>(doctor.vAdd), 0.0);
  EXPECT_EQ(doctor.FondIndex, 23);
  EXPECT_EQ(doctor.JmenoSondy, "Lékař");
  EXPECT_EQ(doctor.PricitejKFondu, 1);
  EXPECT_TRUE(doctor.PlusDen);
  EXPECT_FALSE(doctor.MinusPlan);
  EXPECT_TRUE(doctor.Stravenky);
  EXPECT_TRUE(doctor.ObedNarok);
  EXPECT_FALSE(doctor.bObed); // the fund's OBED_NAROK is not the trigger's OBED

  const FondLogic lunch = Of(1, 4);
  EXPECT_EQ(lunch.finTyp, lOf::bObed);
  EXPECT_TRUE(lunch.cToVliv);
  EXPECT_EQ(lunch.PricitejKFondu, 0);
  EXPECT_FALSE(lunch.Stravenky);
  EXPECT_EQ(settings_.JmenoSondyObed(), "Oběd");

  EXPECT_EQ(Of(1, 12).finTyp, lOf::bSluzba);
  const FondLogic add = Of(2, 1);
  EXPECT_EQ(add.finTyp, lOf::bAdd);
  EXPECT_EQ(static_cast<double>(add.vAdd), 0.0625);
  EXPECT_TRUE(add.MinusPlan);
  const FondLogic rest = Of(2, 2);
  EXPECT_EQ(rest.finTyp, lOf::bFin);
  EXPECT_TRUE(rest.ObedKFondu);

  FondLogic none;
  EXPECT_FALSE(settings_.Value(1, 1, none));
}

TEST_F(FundSettingsFromDatabase, ARowWithoutLogicNamesTheTerminalAndProbe) {
  database_.Exec("INSERT INTO FONDYCROSS (TID, SO, FONDKEY) VALUES (2, 1, 23)");
  memtable::TkbmMemTable kTb("kTb");
  CreatekTb(kTb);
  EXPECT_EQ(testsupport::MessageOf<EFondException>(
                [&] { TFondVypocty funds(Select(), kTb, 45355, 45361); }),
            "Nelze vytvořit výpočet fondů: Fond terminálu Dílna a sondy Vstup nemá nastavenou "
            "logiku");
}

} // namespace
} // namespace engine
