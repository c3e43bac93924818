// What the presence test costs beside the reading it cannot do without: TestPritomnosti over groups
// of 500, 2,000 and 5,000 persons with 18 days of punches each, against its own selects (the same
// texts, recorded from a warm-up run) through the data module into memory tables. Both run in turn
// on one embedded database made from the schema and the model rows, the groups and punches written
// by a few statements in the setup; the counters give each one's time, their ratio and the time
// per person.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "benchmain.h"
#include "engine/aTestPritomnosti.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "recordedselects.h"
#include "support/datamodule.h"

namespace {

using bench::Clock;

// Friday 15 March 2024, 10:00; the test looks back to 26 February, 0:00.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(10, 0, 0, 0);

// The groups of the benchmark, by size; group 20 + i holds Sizes[i] persons.
constexpr int Sizes[] = {500, 2000, 5000};

// The persons of group G, numbered from 0: GID G * 10000 + N, surnames in the order of N.
std::string Persons(int group, int count) {
  const std::string g = std::to_string(group);
  return "insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) "
         "with recursive T as (select 0 as N from RDB$DATABASE union all "
         "  select N + 1 from T where N < 99) "
         "select " +
         g + " * 10000 + A.N * 100 + B.N, " + g +
         ", 'Osoba' || (10000 + A.N * 100 + B.N), 'X', '', " + g +
         " * 10000 + A.N * 100 + B.N, 1 from T A cross join T B where A.N * 100 + B.N < " +
         std::to_string(count);
}

// Every benchmark person arrives at 7:00 and leaves at 15:30 on each of the 18 days from
// 26 February to 14 March 2024; today every second one has arrived, the rest not yet.
const char *const Punches = "insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) "
                            "with recursive DAYS as (select 0 as D from RDB$DATABASE union all "
                            "  select D + 1 from DAYS where D < 17), "
                            "PUNCHES as (select 7e0 / 24 as T, 1 as SO from RDB$DATABASE "
                            "  union all select 15.5e0 / 24, 2 from RDB$DATABASE) "
                            "select gen_id(REGISTER_GEN, 1), 45348 + D + T, GID, 1, SO, 0, 0 "
                            "from PERSON cross join DAYS cross join PUNCHES where PS >= 20";
const char *const Arrivals = "insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) "
                             "select gen_id(REGISTER_GEN, 1), 45366 + 7e0 / 24, GID, 1, 1, 0, 0 "
                             "from PERSON where PS >= 20 and mod(GID, 2) = 0";

// The database, the data module with its group model for the administrator, and the presence test
// over them with every select it runs timed.
class Presence {
public:
  Presence() : fixture_({"model_rows.sql"}) {
    testsupport::SchemaDatabase &database = fixture_.Database();
    database.Exec("insert into TLD (TID, \"Tlds\", ACTIVESUP, TLTI) values (1, 'Vrátnice', 1, 0)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 1, 'Příchod', 1)");
    database.Exec("insert into TSONDY (TID, SO, SOS, VLIV) values (1, 2, 'Odchod', 2)");
    for (int i = 0; i < 3; ++i) {
      database.Exec("insert into GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DMAX) values (?, ?, 0, "
                    "0.3333333, 12)",
                    {int64_t{20 + i}, "Po " + std::to_string(Sizes[i])});
      database.Exec(Persons(20 + i, Sizes[i]));
    }
    database.Exec(Punches);
    database.Exec(Arrivals);
    database.Transaction().Commit();

    web::Tdmd &module = fixture_.Module();
    module.fGroup = std::make_unique<core::TGroup>(1, module.fTemp);
    module.loadBazen();
    module.fGroup->setLgNum(1);
    test_ = std::make_unique<engine::TTestPritomnosti>(*module.fGroup, [] { return Now; });
    test_->SetTestVse(true);
    test_->OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                              memtable::TkbmMemTable &table) {
      const auto start = Clock::now();
      fixture_.Module().DoDataSet(sender, sql, table);
      selecting_ += Clock::now() - start;
      if (recording_)
        fetches_.Record(sql);
    };
  }

  // The group of the given size chosen, a warm-up run that records the selects, and a fetch.
  void Choose(int index) {
    fixture_.Module().fGroup->SetPsid(20 + index);
    fetches_.Clear();
    recording_ = true;
    Test();
    recording_ = false;
    if (test_->kY().RecordCount() != Sizes[index] / 2 ||
        test_->kN().RecordCount() != Sizes[index] - Sizes[index] / 2)
      throw rtl::Exception("the group is not half present");
    Fetch();
    Selecting();
  }

  void Test() { test_->TestPritomnosti(); }

  void Fetch() { fetches_.Fetch(fixture_.Module()); }

  // The time the test spent in its selects since the last call.
  Clock::duration Selecting() { return std::exchange(selecting_, {}); }

  int Selects() const { return fetches_.Count(); }
  int Rows() const { return fetches_.Rows(); }

private:
  testsupport::DataModuleFixture fixture_;
  std::unique_ptr<engine::TTestPritomnosti> test_;
  bench::RecordedSelects fetches_;
  bool recording_ = false;
  Clock::duration selecting_{};
};

// Made on first use; it goes before the program ends, while the embedded database engine is still
// there to close its database.
std::unique_ptr<Presence> presence;

// Each iteration runs the test and then its selects alone, each timed on its own.
void BM_PresenceAgainstSelects(benchmark::State &state) {
  if (!presence)
    presence = std::make_unique<Presence>();
  const int index = static_cast<int>(state.range(0));
  presence->Choose(index);
  const Clock::duration testing = bench::RunPair(
      state, [] { presence->Test(); }, [] { presence->Fetch(); });
  state.SetLabel(std::to_string(Sizes[index]) + " persons");
  state.counters["test_selects_us"] = bench::PerIteration(state, presence->Selecting());
  state.counters["us_per_person"] =
      benchmark::Counter(std::chrono::duration<double, std::micro>(testing).count() /
                         static_cast<double>(state.iterations()) / Sizes[index]);
  state.counters["selects"] = presence->Selects();
  state.counters["rows"] = presence->Rows();
}
BENCHMARK(BM_PresenceAgainstSelects)
    ->ArgName("group")
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return bench::RunBenchmarks(argc, argv, [] { presence.reset(); });
}
