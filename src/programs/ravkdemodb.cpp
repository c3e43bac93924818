// ravkdemodb: builds the demo database that the programs and the browser tests run against.
// Ctrl+C, SIGTERM or a closed terminal interrupts the build: the statement that runs is cancelled
// and nothing is left behind.
#include <exception>
#include <iostream>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/program.h"
#include "platform/rtl/stopsignals.h"
#include "programs/demodata.h"

int main(int argc, char **argv) {
  // Before the database engine loads: its threads and its own handler never see the signals.
  rtl::BlockStopSignals();
  std::stop_source stop;
  try {
    const rtl::TStopSignalWatch watch([&stop] { stop.request_stop(); });
    const std::vector<std::string> args(argv + 1, argv + argc);
    return demodata::RunDemoDb(args, rtl::ProgramPath().parent_path(), rtl::Now, std::cout,
                               std::cerr, stop.get_token());
  } catch (const std::exception &e) {
    std::cerr << "ravkdemodb: " << e.what() << '\n';
    return 1;
  }
}
