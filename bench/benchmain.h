// The main of a benchmark program whose fixtures hold databases: they are released after the runs
// and before the program ends, so that their temporary folders go with them and nothing of them
// is left for the engine's shutdown at exit.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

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
