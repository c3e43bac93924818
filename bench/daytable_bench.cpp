// What the evaluators pay for reading and writing the day-row table kTb, each beside the plainest
// way to do the same: a field looked up by name against a field pointer kept from before, and a
// pass of edits over a month of day rows against the same writes into a vector of structs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchmain.h"
#include "engine/aTableTypes.h"
#include "platform/memtable/memtable.h"

namespace {

using bench::Clock;
using memtable::TField;
using memtable::TkbmMemTable;

// A month of one person with ten rows a day, as the month evaluator leaves it.
constexpr int Rows = 300;
constexpr int64_t FirstDay = 45000;

void FillMonth(TkbmMemTable &kTb) {
  engine::CreatekTb(kTb);
  for (int i = 0; i < Rows; ++i) {
    kTb.Append();
    kTb.FieldByName("GID").SetAsInteger(7);
    kTb.FieldByName("DI").SetAsInteger(FirstDay + i / 10);
    kTb.FieldByName("POMKEY").SetAsInteger(kTb.FieldByName("PKEY").AsInteger() * 10);
    kTb.FieldByName("SONDA").SetAsString("Příchod");
    kTb.Post();
  }
  kTb.SetIndexName(engine::DiIdx);
}

// Names as the evaluators spell them, from the start, the middle and the end of the 120 fields.
const char *const Names[] = {"PKEY",     "gid",   "SOUCET",   "PRESCAS",
                             "fondSuma", "bUcet", "NocObedI", "nhRezI"};

// Each iteration reads the names a thousand times by name and then as many times through
// pointers kept from before, each timed.
void BM_FieldByName(benchmark::State &state) {
  constexpr int Rounds = 1000;
  TkbmMemTable kTb("kTb");
  FillMonth(kTb);
  kTb.First();
  std::vector<TField *> fields;
  for (const char *name : Names)
    fields.push_back(&kTb.FieldByName(name));
  Clock::duration byName{}, byPointer{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int round = 0; round < Rounds; ++round)
      for (const char *name : Names)
        benchmark::DoNotOptimize(kTb.FieldByName(name).AsFloat());
    const auto named = Clock::now();
    for (int round = 0; round < Rounds; ++round)
      for (TField *field : fields)
        benchmark::DoNotOptimize(field->AsFloat());
    byPointer += Clock::now() - named;
    byName += named - start;
  }
  bench::ReportPair(state, byName, byPointer);
  state.counters["reads"] = Rounds * std::size(Names);
}
BENCHMARK(BM_FieldByName);

// The five fields a day's evaluation writes on each row; none of them is a key of an index.
struct DayRow {
  int64_t gid = 0, di = 0, pomKey = 0;
  double soucet = 0, prescas = 0;
  std::string soucetText;
  int64_t prazdnyDen = 0;
  bool stravenka = false;
};

// Each iteration makes a pass of edits over the day rows and then the same writes into a vector
// of structs, each timed. With key:1 each row's POMKEY, a key of the current index di_idx, is
// written too, one apart from its old value so that the rows keep their order: the index then has
// to take the row out and put it back.
void BM_EditPostMonth(benchmark::State &state) {
  const bool writeKey = state.range(0) != 0;
  TkbmMemTable kTb("kTb");
  FillMonth(kTb);
  TField &pkey = kTb.FieldByName("PKEY");
  TField &pomKey = kTb.FieldByName("POMKEY");
  TField &soucet = kTb.FieldByName("SOUCET");
  TField &prescas = kTb.FieldByName("PRESCAS");
  TField &soucetText = kTb.FieldByName("SOUCETS");
  TField &prazdnyDen = kTb.FieldByName("PrazdnyDen");
  TField &stravenka = kTb.FieldByName("stravenka");
  std::vector<DayRow> rows(Rows);
  for (int i = 0; i < Rows; ++i) {
    rows[i].gid = 7;
    rows[i].di = FirstDay + i / 10;
    rows[i].pomKey = (i + 1) * 10;
  }
  Clock::duration editing{}, writing{};
  int pass = 0;
  for (auto _ : state) {
    ++pass;
    const auto start = Clock::now();
    for (kTb.First(); !kTb.Eof(); kTb.Next()) {
      kTb.Edit();
      soucet.SetAsFloat(pass / 96.0);
      prescas.SetAsFloat(pass / 1440.0);
      soucetText.SetAsString("8:30");
      prazdnyDen.SetAsInteger(pass % 3);
      stravenka.SetAsBoolean(pass % 2 == 0);
      if (writeKey)
        pomKey.SetAsInteger(pkey.AsInteger() * 10 + pass % 2);
      kTb.Post();
    }
    const auto edited = Clock::now();
    for (DayRow &row : rows) {
      row.soucet = pass / 96.0;
      row.prescas = pass / 1440.0;
      row.soucetText = "8:30";
      row.prazdnyDen = pass % 3;
      row.stravenka = pass % 2 == 0;
      if (writeKey)
        row.pomKey = (&row - rows.data() + 1) * 10 + pass % 2;
    }
    benchmark::DoNotOptimize(rows.data());
    benchmark::ClobberMemory();
    writing += Clock::now() - edited;
    editing += edited - start;
  }
  bench::ReportPair(state, editing, writing);
}
BENCHMARK(BM_EditPostMonth)->ArgName("key")->Arg(0)->Arg(1);

} // namespace
