// Module start-up and shut-down shared by both programs: the message broadcasters and the
// message texts exist before the web server starts and until the program ends.
#pragma once

#include <functional>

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

// Starts the modules and runs `body`, returning its exit code. A failure of the start-up (a
// missing or short czech.isl) or of `body` is printed as "<program>: <message>" on standard error
// and ends the program with exit code 1.
int RunProgram(const char *program, const std::function<int()> &body);

} // namespace programs
