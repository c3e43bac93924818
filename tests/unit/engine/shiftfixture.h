// The shift evaluator under test: person 5 of group 10 evaluated for April 2024 (Monday 1 to
// Tuesday 30) or another month, with the shifts, the group's calendar and the punches made in
// code and answered to the evaluator's selects by their exact text. Terminal 1 "Vrátnice" has
// probe 1 "Příchod" (arrival), probe 2 "Odchod" (departure) and probe 3 "Lékař" (a departure
// that may trigger a fund); probe 9 is not in the terminal list. Results are read back as lines:
//   kVys: "2 R 8:00:00 den 8:00:00 pre 0:00:00 obed 0:00:00 noc 0:00:01"  (day of the month,
//         shift short name, SOUCET, DEN, PRESCAS, OBED, NOC; funds and holidays by their kind)
//   kTb:  "2 in 06:00 v6", "2 out 14:00 v7 8:00:30", "2 total R 8:00:00", "2 error Chybí pár",
//         "3 empty", "4 fund Dovolená", "1 holiday COMPUTER"; "shown" marks the row made visible
//         on a day that has no printed row
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/aFdt.h"
#include "engine/aShift.h"
#include "engine/aTLD.h"
#include "engine/eFondy.h"
#include "platform/rtl/format.h"
#include "support/evalcontext.h"
#include "support/memtable_rows.h"
#include "support/tempfile.h"
#include "unit/engine/fundsfixture.h"

namespace engine::shifttest {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::Row;
using testsupport::T;

constexpr double Zero = 1e-11;

// A TSMENA row.
struct Smena {
  int key;
  std::string name, abbr;
  double zac, kon, delka;
  int noc = 0, odp = 0;
  double prj = 0;
  int prje = 0;
  double odj = 0;
  int odje = 0;
};

inline const Smena Ranni{1, "Ranní", "R", T(6, 0), T(14, 0), T(8, 0)};
inline const Smena Odpoledni{2, "Odpolední", "O", T(14, 0), T(22, 0), T(8, 0), 0, 1};
inline const Smena Nocni{3, "Noční", "N", T(22, 0), T(6, 0), T(8, 0), 1};
inline const std::vector<Smena> TriSmeny = {Ranni, Odpoledni, Nocni};

// A punch: probe 1 arrives, 2 departs, 9 is unknown; terminal 0 is a fund entry.
struct Punch {
  double dt;
  int so = 1;
  int tid = 1;
  std::string note;
  int64_t rez = 0;
};
inline Punch In(double dt) { return {dt, 1, 1, "", 0}; }
inline Punch Out(double dt) { return {dt, 2, 1, "", 0}; }

// A calendar row: the day and its shift.
struct CalRow {
  int di;
  Smena smena;
};

// The columns of TSMENA and a shift as their row.
inline std::vector<testsupport::Column> ShiftColumns() {
  return {{"SM_KEY", TFieldType::ftInteger},      {"NAZEV", TFieldType::ftString, 20},
          {"ZKRATKA", TFieldType::ftString, 10},  {"ZACATEK", TFieldType::ftTime},
          {"KONEC", TFieldType::ftTime},          {"PRJ", TFieldType::ftTime},
          {"PRJ_ENABLED", TFieldType::ftInteger}, {"ODJ", TFieldType::ftTime},
          {"ODJ_ENABLED", TFieldType::ftInteger}, {"DELKA", TFieldType::ftFloat},
          {"NOC", TFieldType::ftInteger},         {"ODP", TFieldType::ftInteger}};
}
inline Row ShiftRow(const Smena &s) {
  return {int64_t{s.key},  s.name, s.abbr,          s.zac,   s.kon,          s.prj,
          int64_t{s.prje}, s.odj,  int64_t{s.odje}, s.delka, int64_t{s.noc}, int64_t{s.odp}};
}

// The priority rows: each allows one shift (with all its columns) to one group. Group 1 sees
// every group's rows.
class FakePriorities : public TShiftPriorities {
public:
  FakePriorities() {
    std::vector<testsupport::Column> columns = {{"PSID", TFieldType::ftInteger}};
    for (testsupport::Column c : ShiftColumns())
      columns.push_back(c);
    testsupport::Build(rows, columns, {});
  }
  void Allow(int psid, const Smena &s) {
    Row row = {int64_t{psid}};
    for (const auto &v : ShiftRow(s))
      row.push_back(v);
    testsupport::AddRow(rows, row);
  }
  void RefreshDB() override { ++refreshed; }
  void SetPsid(int Value) override {
    psid = Value;
    rows.SetFilter("PSID=" + std::to_string(Value));
    rows.SetFiltered(Value != 1);
  }
  TkbmMemTable &kShiftPrior() override { return rows; }
  TkbmMemTable rows{"kShiftPrior"};
  int refreshed = 0;
  int psid = 0;
};

inline std::string Hms(double x) {
  const long long s = std::llround(std::fabs(x) * 86400);
  return rtl::Format("%s%d:%.2d:%.2d", {x < -0.5 / 86400 ? "-" : "", static_cast<int>(s / 3600),
                                        static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)});
}

class ShiftRun : public ::testing::Test {
protected:
  ShiftRun() {
    // The terminal table with the columns the terminal list reads; only the name is filled.
    std::vector<testsupport::Column> terminal = {{"TID", TFieldType::ftInteger},
                                                 {"Tlds", TFieldType::ftString, 30}};
    for (const char *name : {"Tldss", "CASOMS", "OSOBS", "LEDS", "RELES", "PINKS"})
      terminal.push_back({name, TFieldType::ftString, 30});
    for (const char *name : {"TLTI", "SECMEDIUM", "KREDIT", "TURNIKET", "ACTIVE", "CASOM", "OSOBI",
                             "LED", "RELE", "PINK", "DIPSWITCH", "DIP6"})
      terminal.push_back({name, TFieldType::ftInteger});
    terminal.push_back({"SWTIME", TFieldType::ftDateTime});
    testsupport::Build(kTid, terminal, {{int64_t{1}, "Vrátnice"}});
    testsupport::Build(kSondy,
                       {{"TID", TFieldType::ftInteger},
                        {"SO", TFieldType::ftInteger},
                        {"VLIV", TFieldType::ftInteger},
                        {"SOS", TFieldType::ftString, 30}},
                       {{int64_t{1}, int64_t{1}, int64_t{1}, "Příchod"},
                        {int64_t{1}, int64_t{2}, int64_t{2}, "Odchod"},
                        {int64_t{1}, int64_t{3}, int64_t{2}, "Lékař"}});
    tld = std::make_unique<TSearchTLD>(folder.path());
    tld->LoadFromDb(kTid, kSondy);
    // 21 adds to the day, 22 lowers the plan, 24 claims both.
    const auto I = TFieldType::ftSmallint;
    testsupport::Build(kFondy,
                       {{"PKEY", TFieldType::ftInteger},
                        {"NAZEV", TFieldType::ftString, 30},
                        {"PRICITEJ_K_FONDU", I},
                        {"PLUS_DNY", I},
                        {"MINUS_NORMA", I},
                        {"STRAVENKY", I},
                        {"OBED_NAROK", I},
                        {"NHVOLNO", I},
                        {"PREVODSALDA", I}},
                       {{int64_t{21}, "Dovolená", int64_t{1}, int64_t{1}, int64_t{0}, int64_t{1},
                         int64_t{0}, int64_t{0}, int64_t{0}},
                        {int64_t{22}, "Nemoc", int64_t{1}, int64_t{0}, int64_t{1}, int64_t{0},
                         int64_t{0}, int64_t{0}, int64_t{0}},
                        {int64_t{24}, "Služební cesta", int64_t{1}, int64_t{1}, int64_t{1},
                         int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}}});
    fondyDef.loadFromDataSet(kFondy);
    CreatekTb(kTb);
    fundtest::SettingsRows(ctx.db.Answer(fundtest::SettingsSql()), {});
    shift = std::make_unique<TShift>(ctx.db.Callback());
    Wire();
    testsupport::PersonTable(ctx.persons, person);
  }

  // Hands the evaluator its tables, objects and callbacks, as the data module does.
  void Wire() {
    shift->SetSearchTLD(tld.get());
    shift->SetKTBTable(&kTb);
    shift->SetFondyDef(&fondyDef);
    shift->SetkFondy(&kFondy);
    shift->SetBazen(&ctx.persons);
    shift->SetOsobyTable(&ctx.persons);
    shift->SetShadTable(&ctx.shad);
    shift->SetOnDataSet(ctx.db.Callback());
    shift->SetShiftPriority(&priorities);
    shift->SetIniPar(ctx.par.get());
  }

  // The month of the evaluation: its first and last day numbers.
  void Month(int year, int month) {
    first = static_cast<int>(rtl::EncodeDate(year, month, 1));
    last = static_cast<int>(rtl::EncodeDate(month == 12 ? year + 1 : year, month % 12 + 1, 1)) - 1;
  }
  // The date-time of a day of the month (0 the day before it, 31 a day after April) at h:m.
  double At(int day, int h, int m) const { return first - 1 + day + T(h, m); }

  // Evaluates the month with the person's DMAX as the attendance page asks for it.
  void Evaluate() {
    testsupport::PersonTable(ctx.persons, person);
    shift->Prepare(5, first + Zero, last + 0.9999, person.dmax / 24.0);
  }

  // Answers the three selects and evaluates the month.
  void Run(const std::vector<Smena> &smeny, const std::vector<CalRow> &calendar,
           const std::vector<Punch> &punches) {
    const double maxSmena = person.dmax / 24.0;
    const int iOd = static_cast<int>(rtl::Trunc(first + Zero - maxSmena));
    const int iDo = static_cast<int>(rtl::Trunc(maxSmena + last + 0.9999));
    std::vector<Smena> sorted = smeny;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Smena &a, const Smena &b) { return a.zac < b.zac; });
    std::vector<Row> rows;
    for (const Smena &s : sorted)
      rows.push_back(ShiftRow(s));
    testsupport::Build(ctx.db.Answer("select * from TSMENA order by TSMENA.ZACATEK"),
                       ShiftColumns(), rows);

    std::vector<testsupport::Column> calColumns = {{"DI", TFieldType::ftDate},
                                                   {"SM_KEY", TFieldType::ftInteger},
                                                   {"GR_KEY", TFieldType::ftInteger}};
    for (testsupport::Column c : ShiftColumns()) {
      if (c.name == "SM_KEY")
        c.name = "SM_KEY_1";
      calColumns.push_back(c);
    }
    std::vector<Row> cal;
    for (const CalRow &c : calendar) {
      Row r = {static_cast<double>(c.di), int64_t{c.smena.key}, int64_t{10}};
      for (const auto &v : ShiftRow(c.smena))
        r.push_back(v);
      cal.push_back(r);
    }
    testsupport::Build(
        ctx.db.Answer(
            rtl::Format("select * from TCALENDAR,TSMENA where  TSMENA.SM_KEY=TCALENDAR.SM_KEY and "
                        "TCALENDAR.GR_KEY=%d and TCALENDAR.DI>'%s' and TCALENDAR.DI<='%s' order by "
                        "TCAlendar.DI ",
                        {10, core::formatDateTime2("dd.mm.yyyy", iOd),
                         core::formatDateTime2("dd.mm.yyyy", iDo)})),
        calColumns, cal);

    std::vector<Row> reg;
    int64_t pkey = 1000;
    for (const Punch &p : punches)
      reg.push_back({pkey++, p.dt, int64_t{5}, int64_t{p.tid}, int64_t{p.so}, int64_t{0}, p.rez,
                     p.note, int64_t{p.so == 9 ? 1 : p.so}});
    testsupport::Build(
        ctx.db.Answer(rtl::Format("select REGISTER.*,TSONDY.VLIV from REGISTER  right join "
                                  "TSONDY on TSondy.SO=REGISTER.SO and "
                                  "TSondy.TID=REGISTER.TID  where  rez < 30000 and  gid=%d and "
                                  "DT>%d and DT<%d order by DT ",
                                  {5, iOd, iDo + 1})),
        {{"PKEY", TFieldType::ftInteger},
         {"DT", TFieldType::ftDateTime},
         {"GID", TFieldType::ftInteger},
         {"TID", TFieldType::ftInteger},
         {"SO", TFieldType::ftInteger},
         {"SP", TFieldType::ftInteger},
         {"REZ", TFieldType::ftLargeint},
         {"POZNAMKA", TFieldType::ftString, 50},
         {"VLIV", TFieldType::ftInteger}},
        reg);
    Evaluate();
  }

  std::string Abbr(int64_t key) const {
    for (const Smena &s : {Ranni, Odpoledni, Nocni})
      if (s.key == key)
        return s.abbr;
    return "k" + std::to_string(key);
  }

  // The shift results, one line per kVys row in day and shift order.
  std::vector<std::string> Vys() {
    TkbmMemTable &v = shift->Vys();
    v.SetIndexName("di_index");
    std::vector<std::string> lines;
    for (v.First(); !v.Eof(); v.Next()) {
      const auto f = [&](const char *name) { return Hms(v.FieldByName(name).AsFloat()); };
      std::string line = std::to_string(v.FieldByName("DI").AsInteger() - first + 1) + " ";
      const int64_t ucet = v.FieldByName("bUcet").AsInteger();
      if (ucet == 1)
        line += Abbr(v.FieldByName("SM_KEY").AsInteger()) + " " + f("SOUCET") + " den " + f("DEN") +
                " pre " + f("PRESCAS") + " obed " + f("OBED") + " noc " + f("NOC");
      else if (ucet == 5)
        line += "svatek " + f("DEN");
      else
        line += "fond " + std::to_string(v.FieldByName("fondPricitani").AsInteger()) + " " +
                f("SOUCET") + " " + v.FieldByName("foShort").AsString();
      lines.push_back(line);
    }
    v.SetIndexName("");
    return lines;
  }

  // The day rows of days `from` to `to` of the month in the order of the printed sheet.
  std::vector<std::string> Ktb(int from, int to) {
    kTb.SetFiltered(false);
    kTb.SetIndexName(DiIdx);
    std::vector<std::string> lines;
    for (kTb.First(); !kTb.Eof(); kTb.Next()) {
      const int day = static_cast<int>(kTb.FieldByName("DI").AsInteger() - first + 1);
      if (day < from || day > to)
        continue;
      std::string line = std::to_string(day) + " ";
      const int64_t vliv = kTb.FieldByName("vliv").AsInteger();
      const int64_t ucet = kTb.FieldByName("bUcet").AsInteger();
      const double dt = kTb.FieldByName("DT").AsFloat();
      const std::string time = core::formatDateTime2("hh:nn", dt);
      if (ucet == 1)
        line += "total " + kTb.FieldByName("SmShort").AsString() + " " +
                Hms(kTb.FieldByName("SOUCET").AsFloat());
      else if (kTb.FieldByName("PRIZNAK").AsInteger() > 0)
        line += "error " + kTb.FieldByName("SONDA").AsString();
      else if (kTb.FieldByName("PRAZDNYDEN").AsInteger() == 1)
        line += "empty";
      else if (ucet == 2)
        line += "fund " + kTb.FieldByName("TLD").AsString();
      else if (ucet == 5)
        line += "holiday " + kTb.FieldByName("editoval").AsString();
      else {
        const bool out = !kTb.FieldByName("ODCHOD").IsNull();
        const int64_t so = kTb.FieldByName("SO").AsInteger();
        line +=
            std::string(so == 2 || so == 3 ? "out " : "in ") + time + " v" + std::to_string(vliv);
        if (out)
          line += " " + Hms(kTb.FieldByName("SOUCET").AsFloat());
      }
      if (kTb.FieldByName("PRAZDNYDEN").AsInteger() == 4)
        line += " shown";
      lines.push_back(line);
    }
    return lines;
  }

  testsupport::EvalContext ctx;
  testsupport::Person person{.dsmena = 1};
  testsupport::TempFolder folder;
  TkbmMemTable kTid{"kTid"}, kSondy{"kSondy"}, kFondy{"kFondy"}, kTb{"kTb"};
  std::unique_ptr<TSearchTLD> tld;
  TFondyDef fondyDef;
  FakePriorities priorities;
  std::unique_ptr<TShift> shift;
  int first = static_cast<int>(rtl::EncodeDate(2024, 4, 1));
  int last = static_cast<int>(rtl::EncodeDate(2024, 4, 30));
};

} // namespace engine::shifttest
