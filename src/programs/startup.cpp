#include "programs/startup.h"

#include <exception>
#include <string_view>

#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "platform/log/log.h"
#include "platform/rtl/dialogs.h"
#include "platform/rtl/program.h"
#include "web/DatamoduleUnit.h"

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

TProgramOptions ParseOptions(int argc, const char *const *argv) {
  TProgramOptions options;
  options.SettingsFolder = rtl::ProgramPath().parent_path();
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--settings" && i + 1 < argc)
      options.SettingsFolder = argv[++i];
  return options;
}

std::unique_ptr<web::Tdmd> CreateDataModule(const TProgramOptions &options) {
  return std::make_unique<web::Tdmd>(options.SettingsFolder);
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
