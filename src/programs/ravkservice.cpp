// ravkservice: the attendance web application run as a system service.
#include "programs/startup.h"

int main(int argc, char **argv) {
  return programs::RunProgram([&] {
    const auto dataModule = programs::CreateDataModule(programs::ParseOptions(argc, argv));
    return 0;
  });
}
