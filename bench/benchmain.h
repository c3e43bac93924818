// What the benchmark programs share: the figures of an operation timed against its raw baseline,
// and the main of a program whose fixtures hold databases.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace bench {

using Clock = std::chrono::steady_clock;

// Microseconds per iteration of a time summed over the iterations.
inline benchmark::Counter PerIteration(const benchmark::State &state, Clock::duration total) {
  return benchmark::Counter(std::chrono::duration<double, std::micro>(total).count() /
                            static_cast<double>(state.iterations()));
}

// An operation and its baseline run in turn in each iteration: their times per iteration are
// "time_us" and "baseline_us", and "ratio" is the first over the second. scripts/test --bench
// gathers these three of every benchmark into its table.
inline void ReportPair(benchmark::State &state, Clock::duration measured,
                       Clock::duration baseline) {
  state.counters["time_us"] = PerIteration(state, measured);
  state.counters["baseline_us"] = PerIteration(state, baseline);
  state.counters["ratio"] =
      static_cast<double>(measured.count()) / static_cast<double>(baseline.count());
}

// Runs the operation and then its baseline in each iteration, each timed on its own, and reports
// them through ReportPair. Returns the operation's time over all iterations.
template <class Operation, class Baseline>
Clock::duration RunPair(benchmark::State &state, Operation operation, Baseline baseline) {
  Clock::duration measured{}, plain{};
  for (auto _ : state) {
    const auto start = Clock::now();
    operation();
    const auto done = Clock::now();
    baseline();
    plain += Clock::now() - done;
    measured += done - start;
  }
  ReportPair(state, measured, plain);
  return measured;
}

// The main of a benchmark program whose fixtures hold databases: they are released after the runs
// and before the program ends, so that their temporary folders go with them and nothing of them
// is left for the engine's shutdown at exit.
inline int RunBenchmarks(int argc, char **argv, const std::function<void()> &release) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  release();
  benchmark::Shutdown();
  return 0;
}

} // namespace bench
