// ravkservice: the attendance web application run as a system service.
#include "programs/startup.h"

int main() {
  return programs::RunProgram([] {
    const auto dataModule = programs::CreateDataModule();
    return 0;
  });
}
