// ravkservice: the attendance web application run as a systemd service. INSTALL and UNINSTALL
// write and remove its unit file; systemd starts it with --service; GUI, or any other start,
// serves on the console as ravk does. It writes no diagnostic log.
#include "core/ProgramKind.h"
#include "programs/service.h"
#include "programs/startup.h"

int main(int argc, char **argv) {
  core::SetProgramKind(core::TProgramKind::ravkservice);
  return programs::RunProgram([&] {
    const web::TServerOptions options = programs::ParseOptions(argc, argv);
    // The database is opened before the switches are looked at: installing checks it too.
    const auto server = web::CreateServerController(options);
    return programs::RunService(*server, options, programs::ParseServiceCommand(argc, argv));
  });
}
