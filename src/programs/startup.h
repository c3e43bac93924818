// Module start-up and shut-down shared by both programs: the message broadcasters and the
// message texts exist before the web server starts and until the program ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/web/server.h"
#include "web/ServerController.h"

namespace programs {

// Creates the four broadcasters and reads czech.isl beside the program; the destructor frees the
// broadcasters.
class TModules {
public:
  TModules();
  ~TModules();
  TModules(const TModules &) = delete;
  TModules &operator=(const TModules &) = delete;
};

// What the command line of either program can say:
//   --settings DIR      where vk.ini and morvex.ini are (beside the program by default), for
//                       installs whose program folder is read-only;
//   --port N            the HTTP port, 8888 by default;
//   --bind ADDRESS      the address to listen on, every interface by default;
//   --session-timeout S seconds a session lives after its last request, 120 by default;
//   --max-connections-per-address N  how many connections one client address may hold at once;
//   --max-body-memory MB  how many megabytes the bodies of requests being read may hold together.
// The last two override vk.ini's [INWEB] MAXCONNECTIONSPERADDRESS and MAXBODYMEMORY, which default
// to 2,000 and 32 (each at least 1). Every other argument is left to the program. A value that is
// not a number raises rtl::Exception.
web::TServerOptions ParseOptions(int argc, const char *const *argv);

// Serves until the process is told to stop (SIGINT or SIGTERM), telling the console the address
// and the state; returns the exit code.
int Serve(iw::TIWServerController &server);

// The parts of Serve for a program that waits for the stop in its own way.
// BlockStopSignals keeps SIGINT and SIGTERM from the calling thread and from every thread it
// starts afterwards (the server's too), so that they stay pending until WaitForStopSignal takes
// one.
void BlockStopSignals();
void WaitForStopSignal();
// Starts the server on its settings' address and port and tells the console, with `note` after
// the address, and the log; raises what the server's Start raises.
void StartServing(iw::TIWServerController &server, std::string_view note);
void StopServing(iw::TIWServerController &server);

// Starts the modules and runs `body`, returning its exit code. A failure of the start-up (a
// missing or short czech.isl, a database that cannot be opened) or of `body` is shown to the
// server's operator and ends the program with exit code 1, so that whatever started it sees the
// failure.
int RunProgram(const std::function<int()> &body);

} // namespace programs
