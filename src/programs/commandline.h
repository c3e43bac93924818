// The command lines of ravk and ravkservice: the server's options, which both take, beside each
// program's own options and words. A command line is taken whole before anything else runs; what
// it cannot take is refused with one line that names it.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "web/ServerController.h"

namespace programs {

// A command line that cannot be taken; what() is the line that tells why.
class EBadCommandLine : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An option of a program's own, beside the server's.
struct TOwnOption {
  std::string_view Name;  // as "--unit-dir"
  std::string_view Value; // its value as the usage names it, as "DIR"; "" for a switch
  std::string_view Help;
};

// What a program's command line takes besides the server's options.
struct TProgram {
  std::string_view Name;
  std::span<const TOwnOption> Own;
  // The words the program takes, as its usage tells them; "" when it takes none, and a word on its
  // command line is refused.
  std::string_view Words;
};

struct TCommandLine {
  web::TServerOptions Options;
  // The program's own options, each followed by its value, and its words, in their order.
  std::vector<std::string> Own;
};

// Takes the command line. The server's options:
//   --settings DIR  where vk.ini and morvex.ini are, a folder that exists, the program's folder
//     by default;
//   --port N  0 to 65535 (0: a free one), 8888 by default;
//   --bind ADDRESS  every IPv4 interface (0.0.0.0) by default;
//   --session-timeout S  seconds, at least 1, 120 by default;
//   --max-connections-per-address N, --max-body-memory MB  at least 1, over vk.ini's [INWEB]
//     MAXCONNECTIONSPERADDRESS and MAXBODYMEMORY (2,000 and 32 by default).
// A number is decimal digits only; the last of an option given twice holds. The former
// --max-guest-sessions N is taken and ignored with a warning, so that a service unit that names it
// still starts. Raises EBadCommandLine for an unknown option, an option without its value, a value
// out of its range, a settings folder that is not there, or a word the program does not take.
TCommandLine ParseCommandLine(const TProgram &program, int argc, const char *const *argv);

// The usage: every option with its range and default, the words, and where the settings files
// are looked for.
std::string Usage(const TProgram &program);

// Runs `body` with the command line taken. --help (or -h) prints the usage and ends with 0; a
// command line that cannot be taken is told on the standard error stream and ends with 2. Either
// way nothing else runs: no settings, database or log is touched.
int RunCommandLine(const TProgram &program, int argc, const char *const *argv,
                   const std::function<int(const TCommandLine &)> &body);

} // namespace programs
