// ravk: the standalone attendance web server. It serves until it is told to stop (Ctrl+C or
// SIGTERM) and writes the diagnostic log ravk.log beside its settings.
#include "core/ProgramKind.h"
#include "platform/log/log.h"
#include "programs/startup.h"

int main(int argc, char **argv) {
  core::SetProgramKind(core::TProgramKind::ravk);
  return programs::RunProgram([&] {
    const web::TServerOptions options = programs::ParseOptions(argc, argv);
    si::Enable(options.SettingsFolder / "ravk.log");
    const auto server = web::CreateServerController(options);
    return programs::Serve(*server);
  });
}
