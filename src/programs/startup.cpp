#include "programs/startup.h"

#include <exception>
#include <iostream>

#include "core/aMsgCentral.h"
#include "core/joMsgs.h"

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

int RunProgram(const char *program, const std::function<int()> &body) {
  try {
    TModules modules;
    return body();
  } catch (const std::exception &e) {
    std::cerr << program << ": " << e.what() << '\n';
    return 1;
  }
}

} // namespace programs
