#include "programs/startup.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "platform/log/log.h"
#include "platform/rtl/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/stopsignals.h"

namespace programs {

TModules::TModules() {
  core::CreateBroadcasters();
  try {
    core::LoadSetupMessage();
  } catch (...) {
    core::FreeBroadcasters();
    throw;
  }
}

TModules::~TModules() { core::FreeBroadcasters(); }

namespace {

// The address a browser on this machine opens: every IPv4 interface as localhost, an IPv6
// address in brackets.
std::string Address(const std::string &bind, int port) {
  const std::string host = bind == "0.0.0.0"                     ? "localhost"
                           : bind.find(':') != std::string::npos ? "[" + bind + "]"
                                                                 : bind;
  return "http://" + host + ":" + std::to_string(port) + "/";
}

// How long a stop signal may wait for a start to finish and take it. A start that waits for a
// database server that does not answer waits as long as Firebird does (ConnectionTimeout, 180 s
// by default), and is given up.
constexpr std::chrono::seconds StartGrace(3);

} // namespace

void StartServing(iw::TIWServerController &server, std::string_view note) {
  const iw::TServerSettings &settings = server.Settings();
  int port = 0;
  try {
    port = server.Start(settings.BindAddress, settings.Port);
  } catch (const iw::EAddressInUse &e) {
    throw rtl::Exception(std::string(e.what()) + " (--port N chooses another)");
  }
  std::cout << settings.DisplayName << ": serving on " << Address(settings.BindAddress, port)
            << note << std::endl;
  si::LogMessage(rtl::Format("Server started on port %d", {port}));
}

void StopServing(iw::TIWServerController &server) {
  std::cout << server.Settings().DisplayName << ": stopping" << std::endl;
  server.Stop();
  si::LogMessage("Server stopped");
}

int Serve(iw::TIWServerController &server) {
  StartServing(server, " (Ctrl+C stops)");
  rtl::WaitForStopSignal();
  StopServing(server);
  return 0;
}

int RunProgram(const std::function<int()> &body) {
  rtl::BlockStopSignals();
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const rtl::TStopSignalWatch stuckStart(
        [] {
          rtl::ShowError(rtl::Format("Stopped: the start had not finished %d s after the signal",
                                     {StartGrace.count()}));
          std::_Exit(1);
        },
        StartGrace);
    TModules modules;
    return body();
  } catch (const std::exception &e) {
    rtl::ShowError(e.what());
    return 1;
  }
}

} // namespace programs
