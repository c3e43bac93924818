#include "programs/startup.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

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

// What to change when the server cannot listen on `port`: the port or the address, where the
// reason lies there.
std::string ListenAdvice(std::error_code reason, int port) {
  if (reason == std::errc::address_in_use)
    return " (--port N chooses another)";
  if (reason == std::errc::address_not_available)
    return " (--bind takes an address of this machine; 0.0.0.0 is every IPv4 interface)";
  if (reason == std::errc::permission_denied && port < 1024)
    return " (a port below 1024 needs root: --port N chooses another)";
  return "";
}

// How long a stop signal may wait for a start to finish and take it. A start that waits for a
// database server that does not answer waits as long as Firebird does (ConnectionTimeout, 180 s
// by default), and is given up; one that works, which takes a second or less but several on a
// busy machine, finishes well within it.
constexpr std::chrono::seconds StartGrace(10);

} // namespace

void StartServing(iw::TIWServerController &server, std::string_view note) {
  const iw::TServerSettings &settings = server.Settings();
  int port = 0;
  try {
    port = server.Start(settings.BindAddress, settings.Port);
  } catch (const iw::EListenFailed &e) {
    throw rtl::Exception(std::string(e.what()) + ListenAdvice(e.Code(), settings.Port));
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
