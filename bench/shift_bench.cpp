// What the shift evaluator costs beside the reading it cannot do without: Prepare of Šťastný Michal
// (GID 124) of the demo's three-shift production, March 2024, as the attendance page runs it,
// against the evaluator's own selects (the shifts, the group's calendar and the person's punches
// over the widened period it loads) fetched through the data module into memory tables. Both run
// in turn on the demo database of 15 April 2024; the counters give each one's time and their ratio,
// and how many statements the whole evaluation runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "benchmain.h"
#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "programs/demodata.h"
#include "recordedselects.h"
#include "support/tempfile.h"
#include "support/wiredshift.h"

namespace {

using bench::Clock;

constexpr int Production = 12;
constexpr int Gid = 124;
const int First = static_cast<int>(rtl::EncodeDate(2024, 3, 1));
const int Last = static_cast<int>(rtl::EncodeDate(2024, 3, 31));

// The demo database and a data module started over it in ravkservice, with the shift evaluator
// wired beside the module's own. Every select of the evaluation is timed and counted; the
// evaluator's own selects are recorded from the warm-up evaluation, for the fetch to run again.
class DemoShift {
public:
  DemoShift() {
    core::SetProgramKind(core::TProgramKind::ravkservice);
    core::LoadSetupMessage(RAVK_CZECH_ISL);
    const std::filesystem::path file = folder_.path() / "demo.fdb";
    std::ostringstream out, err;
    if (demodata::RunDemoDb({"--schema", RAVK_SCHEMA, "--today", "2024-04-15", file.string()},
                            "/nonexistent", rtl::Now, out, err) != 0)
      throw rtl::Exception("ravkdemodb: " + err.str());
    std::ofstream(folder_.path() / "vk.ini")
        << "[INWEB]\nDBPATH=" << file.string() << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
    dm_ = std::make_unique<web::Tdmd>(folder_.path());
    dm_->AfterStart();
    wired_ = std::make_unique<testsupport::WiredShift>(
        *dm_, [this](rtl::TObject *sender, const std::string &sql, memtable::TkbmMemTable &table) {
          const bool own = wired_ && wired_->OwnTable(table);
          if (warmingUp_ && own)
            fetches_.Record(sql);
          ++statements_;
          const auto start = Clock::now();
          dm_->DoDataSet(sender, sql, table);
          const auto took = Clock::now() - start;
          selecting_ += took;
          if (own)
            ownSelecting_ += took;
        });
    Evaluate();
    warmingUp_ = false;
    if (fetches_.Count() != 3 || wired_->shift->Punches().RecordCount() < 20)
      throw rtl::Exception("no shift month of Šťastný Michal");
    Fetch();
    Selecting();
    OwnSelecting();
    Statements();
  }

  void Evaluate() { wired_->Evaluate(Production, Gid, First, Last); }

  // The evaluator's own selects in its order, each into a memory table of its own.
  void Fetch() { fetches_.Fetch(*dm_); }

  // The time the evaluations spent in all their selects and in their own three, and how many
  // selects they ran, since the last call.
  Clock::duration Selecting() { return std::exchange(selecting_, {}); }
  Clock::duration OwnSelecting() { return std::exchange(ownSelecting_, {}); }
  int Statements() { return std::exchange(statements_, 0); }

  int Rows() const { return fetches_.Rows(); }
  int Punches() const { return wired_->shift->Punches().RecordCount(); }

private:
  testsupport::TempFolder folder_;
  std::unique_ptr<web::Tdmd> dm_;
  std::unique_ptr<testsupport::WiredShift> wired_;
  bench::RecordedSelects fetches_;
  bool warmingUp_ = true;
  Clock::duration selecting_{}, ownSelecting_{};
  int statements_ = 0;
};

// Made on first use; it goes before the program ends, while the embedded database engine is still
// there to close its database.
std::unique_ptr<DemoShift> demo;

// Each iteration evaluates the month and then fetches the evaluator's rows, each timed on its own.
// Beside the two times and their ratio: the part of the evaluation spent in selects (all of them,
// and its own three, which the fetch runs again), the statements it runs, the rows fetched and the
// punches among them.
void BM_ShiftAgainstFetch(benchmark::State &state) {
  if (!demo)
    demo = std::make_unique<DemoShift>();
  bench::RunPair(
      state, [] { demo->Evaluate(); }, [] { demo->Fetch(); });
  state.counters["eval_selects_us"] = bench::PerIteration(state, demo->Selecting());
  state.counters["own_selects_us"] = bench::PerIteration(state, demo->OwnSelecting());
  state.counters["statements"] =
      static_cast<double>(demo->Statements()) / static_cast<double>(state.iterations());
  state.counters["rows"] = demo->Rows();
  state.counters["punches"] = demo->Punches();
}
BENCHMARK(BM_ShiftAgainstFetch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return bench::RunBenchmarks(argc, argv, [] { demo.reset(); });
}
