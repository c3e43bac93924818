// Module start-up and shut-down shared by both programs: the message broadcasters and the
// message texts exist before the web server starts and until the program ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "web/DatamoduleUnit.h"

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

// What the command line of either program can say.
struct TProgramOptions {
  // Where vk.ini and morvex.ini are: beside the program unless "--settings DIR" says otherwise,
  // for installs whose program folder is read-only.
  std::filesystem::path SettingsFolder;
};

// Reads the options it knows and leaves every other argument to the program.
TProgramOptions ParseOptions(int argc, const char *const *argv);

// The data module over the database that vk.ini names. Raises rtl::Exception
// "Nelze se pripojit k ..." when the database cannot be opened.
std::unique_ptr<web::Tdmd> CreateDataModule(const TProgramOptions &options);

// Starts the modules and runs `body`, returning its exit code. A failure of the start-up (a
// missing or short czech.isl, a database that cannot be opened) or of `body` is shown to the
// server's operator and ends the program with exit code 1, so that whatever started it sees the
// failure.
int RunProgram(const std::function<int()> &body);

} // namespace programs
