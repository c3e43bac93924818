// The automatic funds under test: a context of person 5 for the week Monday 4 to Sunday 10 March
// 2024, the fund settings answered to the settings select, and day rows written as the month
// evaluator writes them, each punch registered as it is posted. Rows are shown one per line, so
// that a case compares the whole day-row table with what was worked out by hand:
//   "4 punch 10:00"                                  a punch row (day of the month, time)
//   "4 fund 10:00-12:15 2:15:10 b2 v11 k21 s2:15:10" a fund row: from-to, SOUCET, bUcet, vliv,
//                                                    POMKEY, fondSuma ("-" for an empty field)
//   "5 empty fund whole day 8:00:00 b2 v11 k40 s8:00:00"  an empty-day row filled as a fund
//   "4 total", "5 empty", "4 error FOND ERROR"
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "engine/aFondyInsert.h"
#include "engine/aTableTypes.h"
#include "platform/rtl/format.h"
#include "support/evalcontext.h"
#include "support/memtable_rows.h"

namespace engine::fundtest {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using testsupport::T;

constexpr double Zero = 1e-11;

// The group settings that the cases vary; lunch is deducted only where a case asks for it.
struct GroupSettings {
  int64_t dsmena = 1; // 11: lunch is deducted
  int64_t dden = 0, dpr = 0, dod = 0;
};

inline const int Mon = static_cast<int>(rtl::EncodeDate(2024, 3, 4));
inline const int Tue = Mon + 1, Wed = Mon + 2, Thu = Mon + 3, Fri = Mon + 4, Sat = Mon + 5,
                 Sun = Mon + 6;

// A FONDYCROSS row of terminal 1 "Vrátnice" joined with its fund, as the settings select returns
// it. The fund adds to the day unless told otherwise.
struct Trigger {
  int so = 2;
  int fondkey = 23;
  std::string nazev = "Lékař";
  int ctoev = 0, ctoendday = 0, adtime = 0, ctoendtime = 0, iprichod = 0, obed = 0, iplovouci = 0,
      sluzba = 0, ctovliv = 0;
  double ctime = 0, codchod = 0, cprichod = 0, plovpr1 = 0, plovpr2 = 0, plovodchod = 0;
  int pricitej = 1, plusdny = 1, minusnorma = 0, stravenky = 0, obednarok = 0;
  std::string t1 = "Příchod:Lékař:Odchod:Oběd:Ráno", t1d = "1:2:2:2:1";
  std::string t2 = "Pauza:Cesta", t2d = "0:2";
};

// The probes of the standard settings below.
constexpr int Doctor = 2, Add = 3, Lunch = 4, Top = 5, Floating = 6, Service = 7;

inline Trigger Btw(int ctoev) { return {.so = Doctor, .ctoev = ctoev}; }
inline Trigger FinSou(int ctoendday) { return {.so = Doctor, .ctoendday = ctoendday}; }
inline Trigger AddHour() { return {.so = Add, .fondkey = 24, .adtime = 1, .ctime = T(1, 0)}; }
inline Trigger Botm() { return {.so = Add, .fondkey = 24, .ctoendtime = 1, .codchod = T(15, 30)}; }
inline Trigger TopAt7() { return {.so = Top, .fondkey = 25, .iprichod = 1, .cprichod = T(7, 0)}; }
inline Trigger LunchFund(int ctovliv = 0) {
  return {.so = Lunch,
          .fondkey = 26,
          .nazev = "Oběd",
          .obed = 1,
          .ctovliv = ctovliv,
          .pricitej = 0,
          .plusdny = 0};
}
inline Trigger Plov() {
  return {
      .so = Floating, .fondkey = 27, .iplovouci = 1, .plovpr1 = T(6, 0), .plovodchod = T(18, 0)};
}
inline Trigger Sluzba() {
  return {.so = Service, .fondkey = 28, .nazev = "Služba", .ctoev = 8, .sluzba = 1, .plusdny = 0};
}

inline std::string SettingsSql() {
  return "select tld.tid,tld.\"Tlds\",tld.t1,tld.t1d,tld.t2,tld.t2d,fondycross.*,fondyres.* from "
         "tld,fondycross,fondyres where tld.tid=fondycross.tid and "
         "fondyres.pkey=fondycross.fondkey";
}

// The settings select's answer: the columns as the query names them, a repeated TID as TID_1.
inline void SettingsRows(TkbmMemTable &table, const std::vector<Trigger> &triggers) {
  std::vector<testsupport::Row> rows;
  for (const Trigger &t : triggers)
    rows.push_back({int64_t{1},
                    std::string("Vrátnice"),
                    t.t1,
                    t.t1d,
                    t.t2,
                    t.t2d,
                    int64_t{1},
                    int64_t{t.so},
                    int64_t{t.fondkey},
                    int64_t{t.ctoev},
                    int64_t{t.ctoendday},
                    int64_t{t.adtime},
                    int64_t{t.ctoendtime},
                    int64_t{t.iprichod},
                    int64_t{t.obed},
                    int64_t{t.iplovouci},
                    int64_t{t.sluzba},
                    int64_t{t.ctovliv},
                    t.ctime,
                    t.codchod,
                    t.cprichod,
                    t.plovpr1,
                    t.plovpr2,
                    t.plovodchod,
                    int64_t{t.fondkey},
                    t.nazev,
                    int64_t{t.pricitej},
                    int64_t{t.plusdny},
                    int64_t{t.minusnorma},
                    int64_t{t.stravenky},
                    int64_t{t.obednarok},
                    int64_t{0},
                    int64_t{0}});
  const TFieldType I = TFieldType::ftInteger, S = TFieldType::ftSmallint, F = TFieldType::ftFloat,
                   V = TFieldType::ftString;
  testsupport::Build(table, {{"TID", I},        {"Tlds", V, 30},    {"T1", V, 100},
                             {"T1D", V, 20},    {"T2", V, 100},     {"T2D", V, 20},
                             {"TID_1", I},      {"SO", I},          {"FONDKEY", I},
                             {"CTOEV", S},      {"CTOENDDAY", S},   {"ADTIME", S},
                             {"CTOENDTIME", S}, {"IPRICHOD", S},    {"OBED", S},
                             {"IPLOVOUCI", S},  {"SLUZBA", S},      {"CTOVLIV", S},
                             {"CTIME", F},      {"CODCHOD", F},     {"CPRICHOD", F},
                             {"PLOVPR1", F},    {"PLOVPR2", F},     {"PLOVODCHOD", F},
                             {"PKEY", I},       {"NAZEV", V, 30},   {"PRICITEJ_K_FONDU", S},
                             {"PLUS_DNY", S},   {"MINUS_NORMA", S}, {"STRAVENKY", S},
                             {"OBED_NAROK", S}, {"NHVOLNO", S},     {"PREVODSALDA", S}},
                     rows);
}

// A day row to write: a punch, a day total or an empty day.
struct R {
  enum Kind { Punch, Total, Empty } kind = Punch;
  int day = 0;
  double time = 0;
  int vliv = 0;
  int so = 1;
  double ksoucet = 0; // punches: KSOUCET; totals: SOUCET and soucet_ke_dnu
  double soucet = 0;
  int64_t fkey = 0; // the punch's REGISTER key; 0: the next one from 100000
};

inline R Arr(int day, double time, int so = 1) {
  return {.day = day, .time = time, .vliv = 1, .so = so};
}
inline R Dep(int day, double time, int so = 1, double ksoucet = 0, double soucet = 0) {
  return {.day = day, .time = time, .vliv = 2, .so = so, .ksoucet = ksoucet, .soucet = soucet};
}
inline R Total(int day, double soucetKeDnu = 0) {
  return {.kind = R::Total, .day = day, .ksoucet = soucetKeDnu};
}
inline R Empty(int day) { return {.kind = R::Empty, .day = day}; }

// Sets the program kind for the life of the object.
class ProgramKindScope {
public:
  explicit ProgramKindScope(core::TProgramKind kind) : before_(core::ProgramKind()) {
    core::SetProgramKind(kind);
  }
  ~ProgramKindScope() { core::SetProgramKind(before_); }
  ProgramKindScope(const ProgramKindScope &) = delete;
  ProgramKindScope &operator=(const ProgramKindScope &) = delete;

private:
  core::TProgramKind before_;
};

inline std::string Clock(double t) {
  const auto s = std::llround((t - std::floor(t)) * 86400);
  return rtl::Format(s % 60 == 0 ? "%d:%.2d" : "%d:%.2d:%.2d", {s / 3600, s / 60 % 60, s % 60});
}

inline std::string Span(double t) {
  const auto s = std::llround(t * 86400);
  return rtl::Format("%d:%.2d:%.2d", {s / 3600, s / 60 % 60, s % 60});
}

class FundsTest : public ::testing::Test {
protected:
  FundsTest() {
    core::SetupMessages[12] = "Záporná délka oběda %f";
    core::SetupMessages[15] = "Období od %d do %d je delší než 62 dnů";
    core::SetupMessages[16] = "Den %d leží mimo období";
    core::SetupMessages[18] = "Záporné datum %d při hledání svátku";
    core::SetupMessages[20] = "Den nebo období mimo rozsah fondů: %d, %d";
    core::SetupMessages[21] = "Sonda %d nemůže nést fond";
    core::SetupMessages[22] = "Fond terminálu %s a sondy %s nemá nastavenou logiku";
    core::SetupMessages[25] = "Pár od %f do %f je delší než 10 dnů";
    core::SetupMessages[34] = "Fond přes půlnoc";
    core::SetupMessages[35] = "Fond je delší než maximální doba";
    core::SetupMessages[36] = "Fond je kratší než 1 minuta";
    core::SetupMessages[39] = "Terminál %d a sonda %d nemají nastavení fondu";
    core::SetupMessages[40] = "Pro den %s nebyl nalezen žádný řádek";
    core::SetupMessages[41] = "Oběd přes půlnoc";
    core::SetupMessages[42] = "Konec oběda %s je před jeho začátkem %s";
    core::SetupMessages[43] = "Nelze vytvořit výpočet fondů: %s";
  }

  void Settings(const std::vector<Trigger> &triggers) {
    SettingsRows(context.db.Answer(SettingsSql()), triggers);
  }

  // A fresh day-row table, the context and the funds over it, with the settings given before.
  void Start(const GroupSettings &group = {},
             std::vector<std::pair<std::string, std::string>> tini = {}) {
    funds.reset();
    tini.emplace_back("VarovneHlasky", "1");
    context.Tini(std::move(tini));
    global = context.Make(
        {.dsmena = group.dsmena, .dden = group.dden, .dpr = group.dpr, .dod = group.dod}, Mon, Sun);
    CreatekTb(kTb);
    kTb.SetAutoIncMinValue(1); // rows numbered from 1, as the cases count them
    funds = std::make_unique<TFondVypocty>(context.db.Callback(), kTb, Mon, Sun);
    funds->SetGl(global.get());
    nextKey = 100000;
  }

  // Writes the rows in order, registering each punch as it is posted when there are funds.
  void Write(const std::vector<R> &rows) {
    for (const R &r : rows) {
      kTb.Append();
      const int64_t pkey = kTb.FieldByName("PKEY").AsInteger();
      auto set = [this](const char *name, memtable::Value v) { kTb.FieldByName(name).SetValue(v); };
      set("GID", int64_t{5});
      set("DI", int64_t{r.day});
      switch (r.kind) {
      case R::Punch:
        set("POMKEY", pkey * 10);
        set("DT", r.day + r.time);
        set("TID", int64_t{1});
        set("SO", int64_t{r.so});
        set("vliv", int64_t{r.vliv});
        set("FKEY", r.fkey != 0 ? r.fkey : nextKey++);
        set("KSOUCET", r.ksoucet);
        if (r.soucet > 0)
          set("SOUCET", r.soucet);
        break;
      case R::Total:
        set("POMKEY", pkey * 10 + 9);
        set("DT", static_cast<double>(r.day));
        set("bUcet", int64_t{1});
        set("SOUCET", r.ksoucet);
        set("soucet_ke_dnu", r.ksoucet);
        set("plan_ke_dnu", global->Obdobi().Plan_Tento_Den(r.day));
        set("saldo_ke_dnu", r.ksoucet - global->Obdobi().Plan_Tento_Den(r.day));
        break;
      case R::Empty:
        set("POMKEY", pkey * 10);
        set("DT", static_cast<double>(r.day));
        set("PRAZDNYDEN", int64_t{1});
        break;
      }
      kTb.Post();
      if (r.kind == R::Punch && funds)
        funds->AddPoint();
    }
  }

  // Runs one case: the settings, a fresh start, the rows and the pass; the table as lines.
  std::vector<std::string> Pass(const std::vector<Trigger> &triggers, const std::vector<R> &rows,
                                const GroupSettings &group = {},
                                std::vector<std::pair<std::string, std::string>> tini = {}) {
    Settings(triggers);
    Start(group, std::move(tini));
    Write(rows);
    funds->InsertFond();
    return Rows();
  }

  std::string Describe() {
    auto field = [this](const char *name) -> memtable::TField & { return kTb.FieldByName(name); };
    auto cell = [this](const char *name) { return testsupport::Cell(kTb, name); };
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(field("DI").AsInteger(), y, m, d);
    std::string line = std::to_string(d) + " ";
    if (field("PRAZDNYDEN").AsInteger() == 1)
      line += "empty";
    if (field("fondComp").AsBoolean()) {
      if (field("PRAZDNYDEN").AsInteger() == 1)
        line += " ";
      const std::string span = field("PRICHOD").IsNull() ? "whole day"
                                                         : Clock(field("PRICHOD").AsFloat()) + "-" +
                                                               Clock(field("ODCHOD").AsFloat());
      return line + "fund " + span + " " + Span(field("SOUCET").AsFloat()) + " b" + cell("bUcet") +
             " v" + cell("vliv") + " k" + cell("POMKEY") + " s" + Span(field("fondSuma").AsFloat());
    }
    if (field("PRAZDNYDEN").AsInteger() == 1)
      return line;
    if (field("bUcet").AsInteger() == 1)
      return line + "total";
    if (!field("SONDA").AsString().empty())
      return line + "error " + field("SONDA").AsString();
    return line + "punch " + Clock(field("DT").AsFloat());
  }

  // Every row in the table's current order.
  std::vector<std::string> Rows() {
    std::vector<std::string> lines;
    for (kTb.First(); !kTb.Eof(); kTb.Next())
      lines.push_back(Describe());
    return lines;
  }

  // Goes to the row with this PKEY.
  void GoToRow(int64_t pkey) { testsupport::GoTo(kTb, pkey, "PKEY"); }

  testsupport::EvalContext context;
  std::unique_ptr<TGlobal> global;
  TkbmMemTable kTb{"kTb"};
  std::unique_ptr<TFondVypocty> funds;
  int64_t nextKey = 100000;
};

} // namespace engine::fundtest
