// What the month evaluator costs beside the reading it cannot do without: InsertEvents over the
// flexible golden month (tests/data/month), as ravkservice runs it, against the punch and
// fund-entry selects that the evaluation itself runs, fetched through the data module into memory
// tables. Both run in turn on the same embedded database, alone and with a year of other persons'
// punches stored beside the month; the counters give each one's time and their ratio.
#include <benchmark/benchmark.h>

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
#include "support/datamodule.h"
#include "support/workaday.h"

namespace {

// November 2023 of person 101, as the attendance page asks for it.
constexpr int Gid = 101;
const double From = rtl::EncodeDate(2023, 11, 1) + 1e-11;
const double To = rtl::EncodeDate(2023, 11, 30) + 0.9999;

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

using bench::Clock;

// The fixture's database and data module with the evaluator wired over them in ravkservice. Every
// select of the evaluation is timed; the punch and fund-entry selects are recorded from the
// warm-up evaluation, for the plain fetch to run them again.
class Month {
public:
  explicit Month(bool withYear)
      : script_(std::string(RAVK_MONTH_DIR) + "/flexible.sql"), fixture_(Setup(script_)),
        dm_(Started(*fixture_, withYear)), wired_(dm_, Today) {
    wired_.w.OnDataSet = [this, select = wired_.w.OnDataSet](rtl::TObject *sender,
                                                             const std::string &sql,
                                                             memtable::TkbmMemTable &table) {
      if (warmingUp_ && (&table == wired_.w.kRegister() || &table == wired_.w.Temp()))
        fetches_.push_back({sql, std::make_unique<memtable::TkbmMemTable>("fetch")});
      const auto start = Clock::now();
      select(sender, sql, table);
      selecting_ += Clock::now() - start;
    };
    Evaluate();
    warmingUp_ = false;
    Fetch();
    selecting_ = {};
  }

  void Evaluate() {
    engine::rLine res;
    if (!wired_.w.InsertEvents(From, To, Gid, -1, res))
      throw rtl::Exception("person 101 is not in the person pool");
  }

  // The selects of the evaluation in its order, each into a memory table of its own.
  void Fetch() {
    for (auto &[sql, table] : fetches_)
      dm_.DoDataSet(nullptr, sql, *table);
  }

  // The time the evaluations spent in all their selects since the last call.
  Clock::duration Selecting() { return std::exchange(selecting_, {}); }

  int Selects() const { return static_cast<int>(fetches_.size()); }
  int Rows() const {
    int rows = 0;
    for (const auto &[sql, table] : fetches_)
      rows += table->RecordCount();
    return rows;
  }

private:
  // ravkservice is set before the data module is made, as the program sets it.
  static std::unique_ptr<testsupport::DataModuleFixture> Setup(const std::string &script) {
    core::SetProgramKind(core::TProgramKind::ravkservice);
    core::LoadSetupMessage(RAVK_CZECH_ISL);
    return std::make_unique<testsupport::DataModuleFixture>(
        std::initializer_list<const char *>{script.c_str()});
  }

  static web::Tdmd &Started(testsupport::DataModuleFixture &fixture, bool withYear) {
    web::Tdmd &dm = fixture.Started();
    if (withYear)
      dm.DoSql(nullptr, YearOfOthers);
    return dm;
  }

  std::string script_;
  std::unique_ptr<testsupport::DataModuleFixture> fixture_;
  web::Tdmd &dm_;
  testsupport::WiredWorkaday wired_;
  std::vector<std::pair<std::string, std::unique_ptr<memtable::TkbmMemTable>>> fetches_;
  bool warmingUp_ = true;
  Clock::duration selecting_{};
};

// The months made so far; they go before the program ends, while the embedded database engine is
// still there to close their databases.
std::map<bool, std::unique_ptr<Month>> months;

Month &Prepared(bool withYear) {
  std::unique_ptr<Month> &month = months[withYear];
  if (!month)
    month = std::make_unique<Month>(withYear);
  return *month;
}

// Each iteration evaluates the month and then fetches its rows, each timed on its own. Beside
// the two times and their ratio: the part of the evaluation spent in selects (its punch and
// fund-entry selects and those of the settings it reads), the fetch's selects and rows.
void BM_InsertEventsAgainstFetch(benchmark::State &state) {
  Month &month = Prepared(state.range(0) != 0);
  month.Selecting();
  Clock::duration evaluating{}, fetching{};
  for (auto _ : state) {
    const auto start = Clock::now();
    month.Evaluate();
    const auto evaluated = Clock::now();
    month.Fetch();
    fetching += Clock::now() - evaluated;
    evaluating += evaluated - start;
  }
  bench::ReportPair(state, evaluating, fetching);
  state.counters["eval_selects_us"] = bench::PerIteration(state, month.Selecting());
  state.counters["selects"] = month.Selects();
  state.counters["rows"] = month.Rows();
}
BENCHMARK(BM_InsertEventsAgainstFetch)
    ->ArgName("year")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return bench::RunBenchmarks(argc, argv, [] { months.clear(); });
}
