#include "programs/startup.h"

#include <exception>

#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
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

std::unique_ptr<web::Tdmd> CreateDataModule() {
  return std::make_unique<web::Tdmd>(rtl::ProgramPath().parent_path());
}

int RunProgram(const std::function<int()> &body) {
  try {
    TModules modules;
    return body();
  } catch (const std::exception &e) {
    rtl::ShowMessage(e.what());
    return 1;
  }
}

} // namespace programs
