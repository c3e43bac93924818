// ravkservice as a systemd service: the switches that install and remove its unit file, and the
// run under systemd, where a worker thread holds the web server until the service is stopped.
// Every action runs after the server has opened the database, so a machine whose database cannot
// be reached cannot install the service either.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/web/server.h"
#include "programs/commandline.h"
#include "web/ServerController.h"

namespace programs {

enum class TServiceAction {
  Gui,       // serve on the console as ravk does
  Install,   // write the unit file
  Uninstall, // remove it
  Service,   // serve until systemd stops the service
};

struct TServiceCommand {
  TServiceAction Action = TServiceAction::Gui;
  bool Silent = false; // no confirmation after INSTALL or UNINSTALL
  std::filesystem::path UnitFolder = "/etc/systemd/system";
};

// ravkservice's command line: the server's options, --service (which the unit file puts on the
// command line), --unit-dir DIR, and the switches GUI, INSTALL, UNINSTALL and SILENT.
extern const TProgram ServiceProgram;

// Reads the program's own options and words as ParseCommandLine left them: the switches in any
// letter case, --service and --unit-dir DIR. GUI wins over everything, INSTALL over UNINSTALL, and
// either over --service; without any of them, or with only other words, the program serves as with
// GUI.
TServiceCommand ParseServiceCommand(const std::vector<std::string> &own);

// Carries out the command for the server, which was made from `options`; returns the exit code.
// INSTALL and UNINSTALL raise rtl::Exception when the unit file cannot be written or removed, or
// (UNINSTALL) is not there; a failed `systemctl daemon-reload` is only reported.
int RunService(iw::TIWServerController &server, const web::TServerOptions &options,
               const TServiceCommand &command);

} // namespace programs
