// ravk: the standalone attendance web server.
#include "platform/log/log.h"
#include "programs/startup.h"

int main(int argc, char **argv) {
  return programs::RunProgram([&] {
    const programs::TProgramOptions options = programs::ParseOptions(argc, argv);
    si::Enable(options.SettingsFolder / "ravk.log");
    const auto dataModule = programs::CreateDataModule(options);
    return 0;
  });
}
