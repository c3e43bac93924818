// ravk: the standalone attendance web server.
#include "programs/startup.h"

int main() {
  return programs::RunProgram([] {
    const auto dataModule = programs::CreateDataModule();
    return 0;
  });
}
