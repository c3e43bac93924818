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
// the address, and the log; raises what the server's Start raises, and for a port in use says how
// to choose another.
void StartServing(iw::TIWServerController &server, std::string_view note);
void StopServing(iw::TIWServerController &server);

// Starts the modules and runs `body`, returning its exit code. A failure of the start-up (a
// missing or short czech.isl, a database that cannot be opened) or of `body` is shown to the
// server's operator and ends the program with exit code 1, so that whatever started it sees the
// failure.
int RunProgram(const std::function<int()> &body);

} // namespace programs
