// The presence test against the schema: the persons of the model rows with punches around a fixed
// "now", over the group model and the data module's select callback.
#include "engine/aTestPritomnosti.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/formatdatetime.h"
#include "support/datamodule.h"
#include "support/memtable_rows.h"

namespace engine {
namespace {

struct Punch {
  const char *at; // "d.m.yyyy h:nn"
  int tid, so;
  int rez = 0;
};

// Friday 15 March 2024, 10:00. The window opens at midnight 18 days before: 26 February, 0:00.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(10, 0, 0, 0);

// Terminal 1 "Vrátnice": probe 1 arrival, 2 departure. Terminal 2 "Dílna": probe 1 without
// influence, 2 with the influence 3 that no punch may end on, 3 with none stored.
// Line: PR|JM|TI|SKUPINA|DATIM|BRANA|SONDA|VLIV, "-" for an empty cell. List: Y present, N absent,
// - in neither.
const struct Case {
  int gid;
  std::vector<Punch> punches;
  char list;
  const char *line;
} Cases[] = {
    // An arrival, then a probe whose influence is not stored.
    {101,
     {{"15.3.2024 7:55", 1, 1}, {"15.3.2024 9:30", 2, 3}},
     'Y',
     "Novák|Jan||Kancelář|15.3.2024 07:55:00|Vrátnice|Příchod|1"},
    {102,
     {{"15.3.2024 7:00", 1, 1}, {"15.3.2024 9:00", 1, 2}},
     'N',
     "Novák|Petr|Ing.|Kancelář|15.3.2024 09:00:00|Vrátnice|Odchod|2"},
    // Just before the window.
    {103, {{"25.2.2024 23:59", 1, 1}}, 'N', "Čermák|Tomáš||-|-|-|-|-"},
    // More than 18 times 24 hours ago, but after the window's midnight.
    {104,
     {{"26.2.2024 8:00", 1, 1}},
     'Y',
     "Cibulka|Adam||Údržba a opravy stro|26.2.2024 08:00:00|Vrátnice|Příchod|1"},
    // A terminal clock 1 minute ahead counts, 3 minutes ahead not.
    {105,
     {{"15.3.2024 9:00", 1, 2}, {"15.3.2024 10:01", 1, 1}},
     'Y',
     "Chalupa|Řehoř||Údržba a opravy stro|15.3.2024 10:01:00|Vrátnice|Příchod|1"},
    {106,
     {{"15.3.2024 9:00", 1, 1}, {"15.3.2024 10:03", 1, 2}},
     'Y',
     "Hrubý|Karel||Údržba a opravy stro|15.3.2024 09:00:00|Vrátnice|Příchod|1"},
    // Only probes without influence: absent, with the latest of them.
    {107,
     {{"15.3.2024 8:00", 2, 1}, {"15.3.2024 9:00", 2, 1}},
     'N',
     "Šťastný|Ivo||Směny|15.3.2024 09:00:00|Dílna|Servis|0"},
    // A struck-out arrival still counts.
    {108,
     {{"15.3.2024 7:00", 1, 2}, {"15.3.2024 8:00", 1, 1, 30002}},
     'Y',
     "Svoboda|Eva||Směny|15.3.2024 08:00:00|Vrátnice|Příchod|1"},
    {109, {}, 'N', "Žák|Ondřej||-|-|-|-|-"},
    // The latest punch decides across days.
    {110,
     {{"13.3.2024 6:00", 1, 1}, {"14.3.2024 16:00", 1, 2}, {"14.3.2024 7:00", 1, 1}},
     'N',
     "Dvořák|Lukáš||Nezařazení|14.3.2024 16:00:00|Vrátnice|Odchod|2"},
    // Deleted.
    {111, {{"15.3.2024 8:00", 1, 1}}, '-', ""},
    // Texts longer than their fields are cut.
    {113,
     {{"15.3.2024 6:30", 1, 1}},
     'Y',
     "Novotná-Procház|Maximilián|Ing.A|Údržba a opravy stro|15.3.2024 06:30:00|Vrátnice|Příchod|1"},
};

std::string Line(memtable::TkbmMemTable &table) {
  std::string line;
  for (const char *field : {"PR", "JM", "TI", "SKUPINA"})
    line += testsupport::Cell(table, field) + "|";
  memtable::TField &datim = table.FieldByName("DATIM");
  line += (datim.IsNull() ? "-" : rtl::FormatDateTime("d.m.yyyy hh:nn:ss", datim.AsDateTime()));
  for (const char *field : {"BRANA", "SONDA", "VLIV"})
    line += "|" + testsupport::Cell(table, field);
  return line;
}

class PresenceTest : public ::testing::Test {
protected:
  PresenceTest() : fixture_({"model_rows.sql"}) {
    testsupport::SchemaDatabase &database = fixture_.Database();
    database.Exec("insert into TLD (TID, \"Tlds\", ACTIVESUP, TLTI) values (1, 'Vrátnice', 1, 0)");
    database.Exec("insert into TLD (TID, \"Tlds\", ACTIVESUP, TLTI) values (2, 'Dílna', 1, 0)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 1, 'Příchod', 1)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 2, 'Odchod', 2)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (2, 1, 'Servis', 0)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (2, 2, 'Porucha', 3)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (2, 3, 'Kontrola', null)");
    database.Exec("update GROUPS set PS = 'Údržba a opravy strojů' where ID = 11");
    database.Exec("insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) values "
                  "(113, 11, 'Novotná-Procházková', 'Maximiliána', 'Ing.Arch.', '1013', 1)");
    database.Transaction().Commit();

    web::Tdmd &module = Module();
    module.fGroup = std::make_unique<core::TGroup>(1, module.fTemp);
    module.loadBazen();
    Group().setLgNum(1);
    test_ = std::make_unique<TTestPritomnosti>(Group(), [] { return Now; });
    test_->OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                              memtable::TkbmMemTable &table) {
      ++selects_;
      Module().DoDataSet(sender, sql, table);
    };
    test_->SetTestVse(true);
  }

  web::Tdmd &Module() { return fixture_.Module(); }
  core::TGroup &Group() { return *Module().fGroup; }

  void AddPunches(int gid, const std::vector<Punch> &punches) {
    for (const Punch &p : punches) {
      rtl::TDateTime at = 0;
      ASSERT_TRUE(rtl::TryStrToDateTime(p.at, at)) << p.at;
      fixture_.Database().Exec(
          "insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) values (?, ?, ?, ?, ?, 0, ?)",
          {int64_t{++pkey_}, at, int64_t{gid}, int64_t{p.tid}, int64_t{p.so}, int64_t{p.rez}});
    }
  }

  void AddCasePunches() {
    for (const Case &c : Cases)
      AddPunches(c.gid, c.punches);
    fixture_.Database().Transaction().Commit();
  }

  testsupport::DataModuleFixture fixture_;
  std::unique_ptr<TTestPritomnosti> test_;
  int selects_ = 0;
  int pkey_ = 0;
};

TEST_F(PresenceTest, EachPersonByHisLatestPunchWithInfluence) {
  AddCasePunches();
  test_->TestPritomnosti();
  memtable::TkbmMemTable &kY = test_->kY();
  memtable::TkbmMemTable &kN = test_->kN();
  EXPECT_EQ(kN.FieldByName("GID").AsInteger(), 103); // kN stands on its first row
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.gid);
    const bool present = kY.Locate("GID", {int64_t{c.gid}});
    const bool absent = kN.Locate("GID", {int64_t{c.gid}});
    EXPECT_EQ(present ? 'Y' : absent ? 'N' : '-', c.list);
    if (present != absent) {
      EXPECT_EQ(Line(present ? kY : kN), c.line);
    }
  }
  // By surname, in Czech order.
  EXPECT_EQ(testsupport::Walk(kY, "GID"), "104,106,105,101,113,108");
  EXPECT_EQ(testsupport::Walk(kN, "GID"), "103,110,102,107,109");
  // Selecting the group again selected its first person.
  EXPECT_EQ(Group().GID(), 104);
}

TEST_F(PresenceTest, PersonsCoveredByUserGroupAndTestVse) {
  AddCasePunches();
  const struct {
    int user;
    bool testVse;
    int group;
    const char *present, *absent;
  } cases[] = {
      {1, true, 1, "104,106,105,101,113,108", "103,110,102,107,109"},
      {1, true, 10, "101", "103,102"},
      // The supervisor sees group 10 and person 107.
      {2, false, 1, "101", "103,102,107"},
      {2, false, 12, "", "107"},
      // Every person not deleted, granted or not; the present ones too are found present.
      {2, true, 1, "104,106,105,101,113,108", "103,110,102,107,109"},
      {2, true, 12, "108", "107,109"},
      {3, false, 1, "", "109"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "user " << c.user << " group " << c.group);
    Group().setLgNum(c.user);
    Group().SetPsid(c.group);
    test_->SetTestVse(c.testVse);
    test_->TestPritomnosti();
    EXPECT_EQ(testsupport::Walk(test_->kY(), "GID"), c.present);
    EXPECT_EQ(testsupport::Walk(test_->kN(), "GID"), c.absent);
  }
}

TEST_F(PresenceTest, NoPersonRunsNoSelectAndGivesTwoEmptyLists) {
  AddCasePunches();
  test_->TestPritomnosti(); // the lists of a run before must not stay
  ASSERT_EQ(selects_, 1);
  Group().setLgNum(4); // sees no one
  test_->SetTestVse(false);
  test_->TestPritomnosti();
  EXPECT_EQ(selects_, 1);
  EXPECT_TRUE(test_->kY().IsEmpty());
  EXPECT_TRUE(test_->kN().IsEmpty());
}

TEST_F(PresenceTest, MorePersonsThanOneInListTakes) {
  testsupport::SchemaDatabase &database = fixture_.Database();
  for (int i = 0; i < 1600; ++i)
    database.Exec("insert into PERSON (GID, PS, PR, JM, PID) values (?, 12, ?, 'X', ?)",
                  {int64_t{1000 + i}, "P" + std::to_string(10000 + i), std::to_string(i)});
  // No title. The first by surname leaves; the last is in, with punches on either side of his
  // arrival.
  AddPunches(1000, {{"15.3.2024 7:00", 1, 1}, {"15.3.2024 9:00", 1, 2}});
  AddPunches(2599, {{"14.3.2024 16:00", 1, 2}, {"15.3.2024 7:00", 1, 1}, {"15.3.2024 9:00", 2, 1}});
  database.Transaction().Commit();
  Module().loadBazen();
  Group().setLgNum(1);
  Group().SetPsid(12);

  test_->TestPritomnosti();
  EXPECT_EQ(selects_, 17); // 1,603 persons: 16 lists of 100 and one of 3
  memtable::TkbmMemTable &kY = test_->kY();
  memtable::TkbmMemTable &kN = test_->kN();
  EXPECT_EQ(testsupport::Walk(kY, "GID"), "2599");
  EXPECT_EQ(Line(kY), "P11599|X|-|Směny|15.3.2024 07:00:00|Vrátnice|Příchod|1");
  EXPECT_EQ(kN.RecordCount(), 1602); // the other 1,599 and persons 107, 108 and 109
  ASSERT_TRUE(kN.Locate("GID", {int64_t{1000}}));
  EXPECT_EQ(Line(kN), "P10000|X|-|Směny|15.3.2024 09:00:00|Vrátnice|Odchod|2");
}

TEST_F(PresenceTest, Errors) {
  AddPunches(101, {{"15.3.2024 7:00", 1, 1}, {"15.3.2024 9:50", 2, 2}, {"15.3.2024 9:55", 2, 1}});
  fixture_.Database().Transaction().Commit();
  EXPECT_EQ(testsupport::MessageOf<rtl::Exception>([&] { test_->TestPritomnosti(); }),
            "Chyba ToVliv vratil true, ale vliv=3");
  test_->OnDataSet = nullptr;
  EXPECT_EQ(testsupport::MessageOf<rtl::Exception>([&] { test_->TestPritomnosti(); }),
            "Neni pripojen OnDataSet");
}

} // namespace
} // namespace engine
