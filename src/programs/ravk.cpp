// ravk: the standalone attendance web server. It serves until it is told to stop (Ctrl+C or
// SIGTERM) and writes the diagnostic log ravk.log beside its settings. A log that cannot be
// written is told to the operator and the server runs without it: nothing else depends on it.
#include <exception>
#include <string>

#include "core/ProgramKind.h"
#include "platform/log/log.h"
#include "platform/rtl/dialogs.h"
#include "platform/web/server.h"
#include "programs/commandline.h"
#include "programs/startup.h"

int main(int argc, char **argv) {
  core::SetProgramKind(core::TProgramKind::ravk);
  return programs::RunCommandLine(
      {"ravk", {}, ""}, argc, argv, [](const programs::TCommandLine &line) {
        return programs::RunProgram([&] {
          iw::RaiseOpenFileLimit();
          try {
            si::Enable(line.Options.SettingsFolder / "ravk.log");
          } catch (const std::exception &e) {
            rtl::ShowMessage(std::string(e.what()) + ". The server goes on without the log.");
          }
          const auto server = web::CreateServerController(line.Options);
          return programs::Serve(*server);
        });
      });
}
