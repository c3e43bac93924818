// ravkservice: the attendance web application run as a systemd service. INSTALL and UNINSTALL
// write and remove its unit file; systemd starts it with --service; GUI, or any other start,
// serves on the console as ravk does. It writes no diagnostic log.
#include "core/ProgramKind.h"
#include "programs/commandline.h"
#include "programs/service.h"
#include "programs/startup.h"

int main(int argc, char **argv) {
  core::SetProgramKind(core::TProgramKind::ravkservice);
  return programs::RunCommandLine(
      programs::ServiceProgram, argc, argv, [](const programs::TCommandLine &line) {
        return programs::RunProgram([&] {
          // The database is opened before the switches are carried out: installing checks it too.
          const auto server = web::CreateServerController(line.Options);
          return programs::RunService(*server, line.Options,
                                      programs::ParseServiceCommand(line.Own));
        });
      });
}
