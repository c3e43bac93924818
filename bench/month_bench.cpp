// What the month evaluator costs beside the reading it cannot do without: InsertEvents over the
// flexible golden month (tests/data/month), as ravkservice runs it, against the punch and
// fund-entry selects that the evaluation itself runs, fetched through the data module into memory
// tables. Both run in turn on the same embedded database, alone and with a year of other persons'
// punches stored beside the month; the counters give each one's time and their ratio. Then how the
// cost grows: copies of the month's person with 4, 8 and 16 punches a day in the same month, and
// with 1, 12 and 60 months of punches stored up to it, each against its own fetch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "benchmain.h"
#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "engine/shadow.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "recordedselects.h"
#include "support/datamodule.h"
#include "support/workaday.h"

namespace {

// November 2023, as the attendance page asks for it, of person 101 and of the growth persons.
constexpr int Gid = 101;
const int FirstDay = static_cast<int>(rtl::EncodeDate(2023, 11, 1));
const int LastDay = static_cast<int>(rtl::EncodeDate(2023, 11, 30));

// Any date will do: the fixture does not limit transfers to the current month.
double Today() { return rtl::EncodeDate(2026, 12, 12) + 0.5; }

// 200 persons x 365 days of 2023 x arrival, lunch out and in, departure: 292,000 punches at the
// terminal and probes of the fixture, by persons 1001 to 1200, whose keys lie above the fixture's.
const char *const YearOfOthers =
    "insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) "
    "with recursive PERSONS as (select 0 as P from RDB$DATABASE union all "
    "  select P + 1 from PERSONS where P < 199), "
    "DAYS as (select 0 as D from RDB$DATABASE union all select D + 1 from DAYS where D < 364), "
    "PUNCHES as (select 0 as K, 7e0 / 24 as T, 1 as SO from RDB$DATABASE "
    "  union all select 1, 11.5e0 / 24, 2 from RDB$DATABASE "
    "  union all select 2, 12e0 / 24, 1 from RDB$DATABASE "
    "  union all select 3, 15.5e0 / 24, 2 from RDB$DATABASE) "
    "select 1000000 + (P * 365 + D) * 4 + K, 44927 + D + T, 1001 + P, 1, SO, 0, 0 "
    "from PERSONS cross join DAYS cross join PUNCHES";

// The growth persons, copies of person 101 without its punches: 200 + n punches n times a day in
// November 2023, 300 + m four times a day in the m months up to November 2023.
constexpr int PunchesADay[] = {4, 8, 16};
constexpr int MonthsStored[] = {1, 12, 60};
int PunchesPerson(int perDay) { return 200 + perDay; }
int HistoryPerson(int months) { return 300 + months; }

std::string CopyOf101(int gid) {
  return "insert into PERSON (GID, PS, PR, JM, TI, PID, IND) select " + std::to_string(gid) +
         ", PS, PR, JM || '" + std::to_string(gid) + "', TI, PID, IND from PERSON where GID = 101";
}

// Person gid's punches on every Monday to Friday from day `first` to day `last`: `perDay` of
// them evenly from 7:00 to 17:00, arrivals and departures in turn, keys gid * 100,000 and up.
std::string PunchesOf(int gid, int perDay, int first, int last) {
  const std::string g = std::to_string(gid), f = std::to_string(first);
  return "insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) "
         "with recursive T as (select 0 as N from RDB$DATABASE union all "
         "  select N + 1 from T where N < 99), "
         "K as (select 0 as K from RDB$DATABASE union all select K + 1 from K where K < " +
         std::to_string(perDay - 1) +
         "), "
         "DAYS as (select " +
         f + " + A.N * 100 + B.N as D from T A cross join T B where A.N * 100 + B.N <= " +
         std::to_string(last - first) + ") select " + g + " * 100000 + (D - " + f +
         ") * 16 + K, D + (420e0 + K * 600e0 / " + std::to_string(perDay - 1) + ") / 1440, " + g +
         ", 1, 1 + mod(K, 2), 0, 0 from DAYS cross join K where mod(D, 7) >= 2";
}

// The first day of the month `months` - 1 months before November 2023.
int FirstDayOfHistory(int months) {
  const int back = 2023 * 12 + 10 - (months - 1);
  return static_cast<int>(rtl::EncodeDate(back / 12, back % 12 + 1, 1));
}

std::vector<std::string> GrowthRows() {
  std::vector<std::string> statements;
  for (int perDay : PunchesADay) {
    statements.push_back(CopyOf101(PunchesPerson(perDay)));
    statements.push_back(PunchesOf(PunchesPerson(perDay), perDay, FirstDay, LastDay));
  }
  for (int months : MonthsStored) {
    statements.push_back(CopyOf101(HistoryPerson(months)));
    statements.push_back(PunchesOf(HistoryPerson(months), 4, FirstDayOfHistory(months), LastDay));
  }
  return statements;
}

// The databases of the benchmarks: what each holds beside the fixture.
enum class TStored { Month, YearOfOthers, Growth };

std::vector<std::string> RowsOf(TStored stored) {
  switch (stored) {
  case TStored::Month:
    return {};
  case TStored::YearOfOthers:
    return {YearOfOthers};
  case TStored::Growth:
    return GrowthRows();
  }
  return {};
}

using bench::Clock;

// The fixture's database with the rows of `stored`, and a data module with the evaluator wired
// over them in ravkservice. Every select of the evaluation is timed; the punch and fund-entry
// selects of the chosen person are recorded from a warm-up evaluation, for the plain fetch to run
// them again.
class Month {
public:
  explicit Month(TStored stored)
      : script_(std::string(RAVK_MONTH_DIR) + "/flexible.sql"), fixture_(Setup(script_)),
        dm_(Started(*fixture_, RowsOf(stored))), wired_(dm_, Today) {
    wired_.w.OnDataSet = [this, select = wired_.w.OnDataSet](rtl::TObject *sender,
                                                             const std::string &sql,
                                                             memtable::TkbmMemTable &table) {
      if (warmingUp_ && (&table == wired_.w.kRegister() || &table == wired_.w.Temp()))
        fetches_.Record(sql);
      const auto start = Clock::now();
      select(sender, sql, table);
      selecting_ += Clock::now() - start;
    };
  }

  // The person whose month the benchmark evaluates, with a warm-up evaluation that records its
  // selects, and a fetch.
  void Choose(int gid) {
    gid_ = gid;
    fetches_.Clear();
    warmingUp_ = true;
    Evaluate();
    warmingUp_ = false;
    Fetch();
    selecting_ = {};
  }

  void Evaluate() {
    engine::rLine res;
    if (!wired_.w.InsertEvents(FirstDay + 1e-11, LastDay + 0.9999, gid_, -1, res))
      throw rtl::Exception("the person is not in the person pool");
  }

  // The selects of the evaluation in its order, each into a memory table of its own.
  void Fetch() { fetches_.Fetch(dm_); }

  // The time the evaluations spent in all their selects since the last call.
  Clock::duration Selecting() { return std::exchange(selecting_, {}); }

  int Selects() const { return fetches_.Count(); }
  int Rows() const { return fetches_.Rows(); }

private:
  // ravkservice is set before the data module is made, as the program sets it.
  static std::unique_ptr<testsupport::DataModuleFixture> Setup(const std::string &script) {
    core::SetProgramKind(core::TProgramKind::ravkservice);
    core::LoadSetupMessage(RAVK_CZECH_ISL);
    return std::make_unique<testsupport::DataModuleFixture>(
        std::initializer_list<const char *>{script.c_str()});
  }

  // The rows are stored before the module starts, so that its persons pool holds the copies.
  static web::Tdmd &Started(testsupport::DataModuleFixture &fixture,
                            const std::vector<std::string> &rows) {
    for (const std::string &sql : rows)
      fixture.Database().Exec(sql);
    fixture.Database().Transaction().Commit();
    return fixture.Started();
  }

  std::string script_;
  std::unique_ptr<testsupport::DataModuleFixture> fixture_;
  web::Tdmd &dm_;
  testsupport::WiredWorkaday wired_;
  bench::RecordedSelects fetches_;
  int gid_ = Gid;
  bool warmingUp_ = true;
  Clock::duration selecting_{};
};

// The databases made so far; they go before the program ends, while the embedded database engine
// is still there to close them.
std::map<TStored, std::unique_ptr<Month>> months;

Month &Prepared(TStored stored, int gid) {
  std::unique_ptr<Month> &month = months[stored];
  if (!month)
    month = std::make_unique<Month>(stored);
  month->Choose(gid);
  return *month;
}

// Each iteration evaluates the month and then fetches its rows, each timed on its own. Beside
// the two times and their ratio: the part of the evaluation spent in selects (its punch and
// fund-entry selects and those of the settings it reads), the fetch's selects and rows, and the
// evaluation's time per row fetched.
void Run(benchmark::State &state, Month &month) {
  const Clock::duration evaluating = bench::RunPair(
      state, [&month] { month.Evaluate(); }, [&month] { month.Fetch(); });
  state.counters["eval_selects_us"] = bench::PerIteration(state, month.Selecting());
  state.counters["selects"] = month.Selects();
  state.counters["rows"] = month.Rows();
  state.counters["us_per_row"] =
      benchmark::Counter(std::chrono::duration<double, std::micro>(evaluating).count() /
                         static_cast<double>(state.iterations()) / std::max(month.Rows(), 1));
}

void BM_InsertEventsAgainstFetch(benchmark::State &state) {
  Run(state, Prepared(state.range(0) != 0 ? TStored::YearOfOthers : TStored::Month, Gid));
}
BENCHMARK(BM_InsertEventsAgainstFetch)
    ->ArgName("year")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// Linear in the punches: the same month with more punches a day.
void BM_GrowthPunchesADay(benchmark::State &state) {
  Run(state, Prepared(TStored::Growth, PunchesPerson(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_GrowthPunchesADay)
    ->ArgName("punches")
    ->Arg(PunchesADay[0])
    ->Arg(PunchesADay[1])
    ->Arg(PunchesADay[2])
    ->Unit(benchmark::kMicrosecond);

// Flat in the history: the same month with more of the person's months stored before it.
void BM_GrowthMonthsStored(benchmark::State &state) {
  Run(state, Prepared(TStored::Growth, HistoryPerson(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_GrowthMonthsStored)
    ->ArgName("months")
    ->Arg(MonthsStored[0])
    ->Arg(MonthsStored[1])
    ->Arg(MonthsStored[2])
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return bench::RunBenchmarks(argc, argv, [] { months.clear(); });
}
