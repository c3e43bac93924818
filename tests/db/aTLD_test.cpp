// The terminal list loaded from the data module's selects: lookups by terminal and probe, the
// current terminal, and the default probes between vk.ini and morvex.ini.
#include "engine/aTLD.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/ini/inifile.h"
#include "support/memtable_rows.h"
#include "support/schemadb.h"

namespace engine {
namespace {

using testsupport::MessageOf;

class Terminals : public ::testing::Test {
protected:
  Terminals() : database_({"terminal_rows.sql"}) {}

  // The two tables as the data module loads them: the active terminals by name, and every probe
  // with its terminal's name, showing the probes of the terminal that kTid stands on.
  void Load(TSearchTLD &tld) {
    SelectTerminals();
    Select("select TSONDY.*,TLD.\"Tlds\" as TIDS from TSONDY,TLD where TSONDY.TID=TLD.TID", kSondy,
           memtable::mtcpoStructure | memtable::mtcpoProperties);
    kSondy.SetMasterSource(&kTid);
    kSondy.SetMasterFields("TID");
    kSondy.SetDetailFields("TID");
    tld.LoadFromDb(kTid, kSondy);
  }

  void SelectTerminals() {
    Select("select * from TLD where ACTIVESUP=1 and TLD.TID>0 order by \"Tlds\" ", kTid,
           memtable::mtcpoStructure);
  }

  void Select(const std::string &sql, memtable::TkbmMemTable &table, unsigned options) {
    db::TIBQuery query(database_.Transaction());
    query.SQL = sql;
    query.Open();
    table.LoadFromDataSet(query, options);
  }

  void WriteFile(const char *name, const std::string &text) {
    std::ofstream(Folder() / name, std::ios::binary) << text;
  }

  const std::filesystem::path &Folder() const { return database_.Folder(); }

  testsupport::SchemaDatabase database_;
  memtable::TkbmMemTable kTid{"kTid"};
  memtable::TkbmMemTable kSondy{"kSondy"};
};

TEST_F(Terminals, LooksUpTerminalsAndProbes) {
  TSearchTLD tld(Folder());
  Load(tld);
  const struct {
    int tid, so;
    bool found;
    int vliv = 0;
    const char *name = "", *probe = "";
  } cases[] = {
      // A terminal's own entry is named by its place in the list plus one.
      {2, 0, true, 0, "Dílna", "2>>"},
      {3, 0, true, 0, "Sklad", "6>>"},
      {1, 0, true, 0, "Vrátnice", "10>>"},
      {2, 3, true, 3, "Dílna", "Porucha"},
      {3, 4, true, 0, "Sklad", "  "},
      {1, 5, true, 1, "Vrátnice", "Lékař"},
      {1, 2, true, 2, "Vrátnice", "Odchod nový"}, // the later of two rows
      {4, 1, false},                              // a terminal that is not active
      {0, 0, false},                              // the fund entries' terminal
      {3, 3, false},
      {9, 1, false},
  };
  for (const auto &c : cases) {
    RTld entry;
    entry.sos = "untouched";
    ASSERT_EQ(tld.getTLD(c.tid, c.so, entry), c.found) << c.tid << "," << c.so;
    if (!c.found) {
      EXPECT_EQ(entry.sos, "untouched");
      continue;
    }
    EXPECT_EQ(entry.Tid, c.tid);
    EXPECT_EQ(entry.so, c.so);
    EXPECT_EQ(entry.vliv, c.vliv) << c.tid << "," << c.so;
    EXPECT_EQ(entry.Tld, c.name) << c.tid << "," << c.so;
    EXPECT_EQ(entry.sos, c.probe) << c.tid << "," << c.so;
    EXPECT_EQ(entry.TidIndex, -1);
    EXPECT_EQ(entry.SoIndex, -1);
    EXPECT_EQ(entry.SoAbsoluteIndex, -1);
  }
  // The probes' own table keeps its link for the data module: Dílna's three probes.
  EXPECT_EQ(kSondy.MasterSource(), &kTid);
  EXPECT_EQ(kSondy.RecordCount(), 3);
}

TEST_F(Terminals, NamesTerminalsAndProbes) {
  TSearchTLD tld(Folder());
  Load(tld);
  EXPECT_EQ(tld.TIDS(1), "Vrátnice");
  EXPECT_EQ(tld.TIDS(4), "Brana s indexem 4 NEBYLA nalezena ");
  const struct {
    int tid, so;
    const char *name;
  } cases[] = {
      {1, 5, "Lékař"},
      {1, 7, "Vrátnice[7] nepopsaná"},
      {9, 1, "Index pro [Brana,Sonda]=[9,1] NEBYL nalezen"},
      {4, 1, "Index pro [Brana,Sonda]=[4,1] NEBYL nalezen"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tld.TSO(c.tid, c.so), c.name) << c.tid << "," << c.so;
}

TEST_F(Terminals, TheCurrentTerminalListsItsProbes) {
  TSearchTLD tld(Folder());
  Load(tld);
  EXPECT_EQ(tld.BranyTS(), (TNameIdList{{"Dílna", 2}, {"Sklad", 3}, {"Vrátnice", 1}}));
  // The first terminal by name is current after the load.
  EXPECT_EQ(tld.TID(), 2);
  EXPECT_EQ(tld.Brana(), "Dílna");

  TNameIdList signalled;
  tld.OnChangeTid = [&](rtl::TObject *sender, const TNameIdList &probes) {
    EXPECT_EQ(sender, &tld);
    signalled = probes;
  };
  const struct {
    int tid;
    std::optional<TSetVliv> vliv;
    int index;
    TNameIdList probes;
    const char *first;
  } cases[] = {
      // Influence 3 is never listed; a probe without influence only with a name.
      {2, {}, 0, {{"Servis", 1}, {"Odchod dílna", 2}}, "Servis"},
      {3, {}, 1, {{"Příchod sklad", 1}, {"Odchod sklad", 2}}, "Příchod sklad"},
      {1, {}, 2, {{"Příchod", 1}, {"Odchod", 2}, {"Lékař", 5}, {"Odchod nový", 2}}, "Příchod"},
      {1, TSetVliv{TVliv::odchod}, 2, {{"Odchod", 2}, {"Odchod nový", 2}}, "Odchod"},
      {2, TSetVliv{TVliv::bezvlivu, TVliv::prichod}, 0, {{"Servis", 1}}, "Servis"},
  };
  for (const auto &c : cases) {
    if (c.vliv)
      tld.setVliv(*c.vliv);
    tld.setTID(c.tid);
    EXPECT_EQ(tld.TID(), c.tid);
    EXPECT_EQ(tld.TidIndex(), c.index) << c.tid;
    EXPECT_EQ(tld.SondyS(), c.probes) << c.tid;
    EXPECT_EQ(signalled, c.probes) << c.tid;
    EXPECT_EQ(tld.Sonda(), c.first) << c.tid;
  }
}

TEST_F(Terminals, FeaturesOfTheCurrentTerminal) {
  TSearchTLD tld(Folder());
  Load(tld);
  EXPECT_FALSE(tld.IsEmpty());
  EXPECT_FALSE(tld.IsOnlyOnLine());
  EXPECT_FALSE(tld.IsOnlyOffLine());

  tld.setTID(3);
  EXPECT_EQ(tld.Cislo(), "01-0000A0B0C0D0*3C");
  EXPECT_TRUE(tld.LOnly()); // the sixth serial digit is 0
  EXPECT_TRUE(tld.OnLine());
  EXPECT_TRUE(tld.SecondMedium());
  EXPECT_FALSE(tld.Kredit());
  EXPECT_TRUE(tld.Turniket());
  EXPECT_TRUE(tld.Active());
  EXPECT_TRUE(tld.Casom());
  EXPECT_EQ(tld.CasomS(), "Časomíra");
  EXPECT_EQ(tld.Osobi(), 250);
  EXPECT_EQ(tld.Osobs(), "osob");
  EXPECT_FALSE(tld.LED());
  EXPECT_EQ(tld.LEDs(), "zelená");
  EXPECT_TRUE(tld.Rele());
  EXPECT_EQ(tld.ReleS(), "relé");
  EXPECT_TRUE(tld.Pink());
  EXPECT_EQ(tld.Pinks(), "pin");
  EXPECT_EQ(tld.DipSwitch(), 37);
  EXPECT_DOUBLE_EQ(tld.DipTime(), 45306 + 6.5 / 24);
  EXPECT_TRUE(tld.dipUp());

  // Any other digit in that place, or no identifier at all, is not a local-only terminal.
  for (const int tid : {2, 1}) {
    tld.setTID(tid);
    EXPECT_FALSE(tld.LOnly()) << tid;
    EXPECT_FALSE(tld.OnLine()) << tid;
  }
}

TEST_F(Terminals, AMissingTerminalCannotBeCurrent) {
  TSearchTLD tld(Folder());
  Load(tld);
  EXPECT_EQ(MessageOf<ESearchTLD>([&] { tld.setTID(99); }), "Nelze najit branu s indexem 99");
  EXPECT_EQ(tld.TID(), -1);

  // A reload keeps the current terminal while it is there.
  tld.setTID(1);
  Load(tld);
  EXPECT_EQ(tld.TID(), 1);
  EXPECT_EQ(tld.TidIndex(), 2);

  database_.Exec("update TLD set ACTIVESUP=0 where TID=1");
  EXPECT_EQ(MessageOf<ESearchTLD>([&] { Load(tld); }), "Nelze najit branu s indexem 1");
  EXPECT_EQ(tld.TID(), -1);
  // The lookups answer from the new load all the same.
  RTld entry;
  EXPECT_TRUE(tld.getTLD(3, 1, entry));
  EXPECT_FALSE(tld.getTLD(1, 0, entry));
}

TEST_F(Terminals, AnEmptyTerminalTable) {
  database_.Exec("delete from TLD");
  TSearchTLD tld(Folder());
  Load(tld);
  EXPECT_TRUE(tld.IsEmpty());
  EXPECT_TRUE(tld.IsOnlyOnLine());
  EXPECT_TRUE(tld.IsOnlyOffLine());
  EXPECT_EQ(tld.TID(), -1);
  EXPECT_TRUE(tld.BranyTS().empty());
  RTld def;
  EXPECT_FALSE(tld.getDefPrichod(def));
  EXPECT_FALSE(tld.getDefOdchod(def));
}

TEST_F(Terminals, WithoutTheProbeTableOnlyTerminalsAreMapped) {
  TSearchTLD tld(Folder());
  SelectTerminals();
  tld.LoadFromDb(kTid, kSondy); // kSondy was never loaded
  RTld entry;
  EXPECT_TRUE(tld.getTLD(1, 0, entry));
  EXPECT_FALSE(tld.getTLD(1, 1, entry));
  EXPECT_EQ(tld.TID(), 2);
  EXPECT_TRUE(tld.SondyS().empty());
  EXPECT_FALSE(tld.getDefPrichod(entry));
}

TEST_F(Terminals, ProbesWithoutTheirTerminalCannotBeLinked) {
  TSearchTLD tld(Folder());
  SelectTerminals();
  Select("select SO, SOS, VLIV from TSONDY", kSondy, memtable::mtcpoStructure);
  EXPECT_EQ(MessageOf<ESearchTLD>([&] { tld.LoadFromDb(kTid, kSondy); }),
            "Neni definovana Master->Detail vazba mezi Brana (kTid) -> Sondy (kSondy)");
}

TEST_F(Terminals, DefaultProbesComeFromVkIniOrTheProbeList) {
  struct Default {
    int Tid, so, TidIndex, SoIndex, SoAbsoluteIndex;
    double dt;
    const char *Tld, *sos;
  };
  const struct {
    const char *name;
    std::optional<std::string> vkIni;
    int PTID, PSO, OTID, OSO, PTIDIndex;
    Default arrival, departure;
  } cases[] = {
      // The first arrival probe in name order is Sklad's: Dílna has none.
      {"no file",
       {},
       3,
       1,
       2,
       2,
       1,
       {3, 1, 1, 0, 0, 0, "Sklad", "Příchod sklad"},
       {2, 2, 0, 0, 1, 0, "Dílna", "Odchod dílna"}},
      {"no keys",
       "[INWEB]\nDBPATH=x\n",
       3,
       1,
       2,
       2,
       1,
       {3, 1, 1, 0, 0, 0, "Sklad", "Příchod sklad"},
       {2, 2, 0, 0, 1, 0, "Dílna", "Odchod dílna"}},
      // Configured probes keep their own numbers and take their places from the list.
      {"configured",
       "[attend]\nPTID=1\nPSO=5\nPDT=1,5\nOTID=3\nOSO=2\nODT=2,25\n",
       0,
       0,
       0,
       0,
       2,
       {1, 5, 2, 1, 2, 1.5, "", ""},
       {3, 2, 1, 0, 1, 2.25, "", ""}},
      // A configured probe that is not loaded takes the places of the first of its influence.
      {"not loaded",
       "[ATTEND]\nPTID=4\nPSO=1\n",
       0,
       0,
       2,
       2,
       1,
       {4, 1, 1, 0, 0, 0, "", ""},
       {2, 2, 0, 0, 1, 0, "Dílna", "Odchod dílna"}},
  };
  for (const auto &c : cases) {
    std::filesystem::remove(Folder() / "vk.ini");
    if (c.vkIni)
      WriteFile("vk.ini", *c.vkIni);
    TSearchTLD tld(Folder());
    Load(tld);
    EXPECT_EQ((std::vector<int>{tld.PTID(), tld.PSO(), tld.OTID(), tld.OSO(), tld.PTIDIndex()}),
              (std::vector<int>{c.PTID, c.PSO, c.OTID, c.OSO, c.PTIDIndex}))
        << c.name;
    RTld arrival, departure;
    EXPECT_TRUE(tld.getDefPrichod(arrival)) << c.name;
    EXPECT_TRUE(tld.getDefOdchod(departure)) << c.name;
    for (const auto &[got, want] : {std::pair{arrival, c.arrival}, {departure, c.departure}}) {
      EXPECT_EQ(
          (std::vector<int>{got.Tid, got.so, got.TidIndex, got.SoIndex, got.SoAbsoluteIndex}),
          (std::vector<int>{want.Tid, want.so, want.TidIndex, want.SoIndex, want.SoAbsoluteIndex}))
          << c.name;
      EXPECT_DOUBLE_EQ(got.dt, want.dt) << c.name;
      EXPECT_EQ(got.Tld, want.Tld) << c.name;
      EXPECT_EQ(got.sos, want.sos) << c.name;
    }
  }
}

TEST_F(Terminals, DestructionWritesTheDefaultsToMorvexIni) {
  const struct {
    const char *name;
    std::optional<std::string> vkIni;
    bool load;
    std::vector<std::string> written; // PTID, PSO, PDT, OTID, OSO, ODT
  } cases[] = {
      {"never configured or loaded", {}, false, {"0", "0", "0", "0", "0", "0"}},
      {"taken from the probes", {}, true, {"3", "1", "0", "2", "2", "0"}},
      {"configured",
       "[ATTEND]\nPTID=1\nPSO=5\nPDT=1,5\nOTID=3\nOSO=2\nODT=2,25\n",
       true,
       {"1", "5", "1,5", "3", "2", "2,25"}},
  };
  for (const auto &c : cases) {
    std::filesystem::remove(Folder() / "vk.ini");
    if (c.vkIni)
      WriteFile("vk.ini", *c.vkIni);
    WriteFile("morvex.ini", "[INWEB]\nDBPATH=/data/db.fdb\n[ATTEND]\nPTID=9\nJINE=ponechat\n");
    {
      TSearchTLD tld(Folder());
      if (c.load)
        Load(tld);
    }
    const ini::TIniFile morvex(Folder() / "morvex.ini");
    std::vector<std::string> written;
    for (const char *key : {"PTID", "PSO", "PDT", "OTID", "OSO", "ODT"})
      written.push_back(morvex.ReadString("ATTEND", key, "missing"));
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(morvex.ReadString("ATTEND", "JINE", ""), "ponechat") << c.name;
    EXPECT_EQ(morvex.ReadString("INWEB", "DBPATH", ""), "/data/db.fdb") << c.name;
  }
  // vk.ini is only read.
  EXPECT_EQ(ini::TIniFile(Folder() / "vk.ini").ReadString("ATTEND", "PDT", ""), "1,5");
}

TEST_F(Terminals, AnUnwritableMorvexIniIsReportedNotThrown) {
  ::testing::internal::CaptureStderr();
  { TSearchTLD tld(Folder() / "missing"); }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("morvex.ini"), std::string::npos);
}

} // namespace
} // namespace engine
