#include "programs/startup.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <string_view>

#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "platform/log/log.h"
#include "platform/rtl/dialogs.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/program.h"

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

web::TServerOptions ParseOptions(int argc, const char *const *argv) {
  web::TServerOptions options;
  options.SettingsFolder = rtl::ProgramPath().parent_path();
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--settings")
      options.SettingsFolder = argv[++i];
    else if (option == "--port")
      options.Port = rtl::StrToInt(argv[++i]);
    else if (option == "--bind")
      options.BindAddress = argv[++i];
    else if (option == "--session-timeout")
      options.SessionTimeout = std::chrono::seconds(rtl::StrToInt(argv[++i]));
  }
  return options;
}

int Serve(iw::TIWServerController &server) {
  // The signals are taken by this thread alone, so the server's threads never see them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  const iw::TServerSettings &settings = server.Settings();
  const int port = server.Start(settings.BindAddress, settings.Port);
  std::cout << settings.DisplayName << ": serving on http://"
            << (settings.BindAddress == "0.0.0.0" ? "localhost" : settings.BindAddress) << ":"
            << port << "/ (Ctrl+C stops)" << std::endl;
  si::LogMessage(rtl::Format("Server started on port %d", {port}));
  int signal = 0;
  sigwait(&stop, &signal);
  std::cout << settings.DisplayName << ": stopping" << std::endl;
  server.Stop();
  si::LogMessage("Server stopped");
  return 0;
}

int RunProgram(const std::function<int()> &body) {
  try {
    TModules modules;
    return body();
  } catch (const std::exception &e) {
    si::LogError(e.what());
    rtl::ShowMessage(e.what());
    return 1;
  }
}

} // namespace programs
