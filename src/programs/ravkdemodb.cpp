// ravkdemodb: builds the demo database that the programs and the browser tests run against.
#include <iostream>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/program.h"
#include "programs/demodata.h"

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return demodata::RunDemoDb(args, rtl::ProgramPath().parent_path(), rtl::Now, std::cout,
                             std::cerr);
}
