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

// Serves until the process is told to stop (Ctrl+C, SIGTERM, or SIGHUP when its terminal closes,
// unless it was started with SIGHUP ignored, as nohup starts it), telling the console the address
// and the state; returns the exit code.
int Serve(iw::TIWServerController &server);

// The parts of Serve for a program that waits for the stop in its own way (rtl::WaitForStopSignal).
// Starts the server on its settings' address and port and tells the console, with `note` after
// the address, and the log; raises what the server's Start raises, and where it cannot listen
// says which option to change: --port for a port in use or one below 1024 that only root may
// take, --bind for an address that is not this machine's.
void StartServing(iw::TIWServerController &server, std::string_view note);
void StopServing(iw::TIWServerController &server);

// Blocks the stop signals before anything else runs, so that they stay pending until the program
// takes one (no thread of the database engine or the server ever sees them), and ignores SIGPIPE,
// so that a console that has gone away never ends the program before its stop: a write to it
// fails and is let go. A stop signal that comes while the program starts is taken once it serves,
// and it stops at once; a start still not finished 10 s after the signal (a database server that
// does not answer) is given up with exit code 1. Then starts the modules and runs `body`,
// returning its exit code. A failure of the start-up (a missing or short czech.isl, a database
// that cannot be opened) or of `body` is shown to the server's operator and ends the program with
// exit code 1, so that whatever started it sees the failure.
int RunProgram(const std::function<int()> &body);

} // namespace programs
