// ravk: the standalone attendance web server.
#include "programs/startup.h"

int main() {
  return programs::RunProgram("ravk", [] { return 0; });
}
