/*
 * Turns a program's argv into a TCommandLine and prints its usage, from one table of the server's
 * options that both Parse and Usage read, so the help shown and the options taken always match.
 * Parse walks argv once, giving each server option's value to its Take function and passing the
 * program's own options and words through as text. RunCommandLine checks for help first, then
 * parses, prints any warnings, and only then calls the body.
 */
#include "programs/commandline.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <limits>
#include <sstream>

#include "platform/rtl/program.h"

namespace programs {

namespace {

// The upper bound for options that are only "at least 1", so that every value still fits an int;
// "3000000000" is refused.
constexpr unsigned long long Unbounded = std::numeric_limits<int>::max();

// A whole number from `least` to `most` of decimal digits only: no sign, blank or base prefix.
unsigned long long Number(std::string_view option, std::string_view value, unsigned long long least,
                          unsigned long long most) {
  // from_chars on an unsigned type takes no sign, blank or prefix, and leading zeros are accepted,
  // so "080" is 80. "0x10" stops at 'x' and fails the stop check. A value beyond unsigned long
  // long fails with result_out_of_range.
  unsigned long long number = 0;
  const char *end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc() || stop != end || number < least || number > most)
    throw EBadCommandLine(std::string(option) + " takes a whole number from " +
                          std::to_string(least) + " to " + std::to_string(most) + ", not \"" +
                          std::string(value) + "\"");
  return number;
}

// A folder that is there: "" or a path to nothing or to a file is refused, and so is a path that
// the system will not look along (a folder on the way that the user may not enter), with its
// reason.
std::filesystem::path Folder(std::string_view option, std::string_view value) {
  std::error_code error;
  // The empty value is refused before the file system is asked.
  const bool folder = !value.empty() && std::filesystem::is_directory(value, error);
  // A missing path, or a file on the way, reports one of these two codes and falls to the "exists"
  // message below; anything else, such as a denied folder, is told with its reason.
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    throw EBadCommandLine(std::string(option) + " cannot use \"" + std::string(value) +
                          "\": " + error.message());
  if (!folder)
    throw EBadCommandLine(std::string(option) + " takes a folder that exists, not \"" +
                          std::string(value) + "\"");
  // The path is kept as given, not made absolute.
  return value;
}

// An option of the server's, which both programs take; each takes a value.
struct TServerOption {
  // Help is a std::string because it is built with the defaults; Take is a captureless lambda
  // stored as a plain function pointer.
  std::string_view Name, Value;
  std::string Help; // with its range and default
  void (*Take)(web::TServerOptions &options, std::string_view name, std::string_view value);
};

std::vector<TServerOption> ServerOptions() {
  // The defaults shown in Help come from default-built options, so Usage cannot drift from them.
  const web::TServerOptions defaults;
  const iw::TConnectionSettings connections;
  return {
      {"--settings", "DIR", "the folder of vk.ini and morvex.ini (default: the program's folder)",
       [](web::TServerOptions &options, std::string_view name, std::string_view value) {
         options.SettingsFolder = Folder(name, value);
       }},
      {"--port", "N",
       "the HTTP port, 0 to 65535; 0 takes a free one (default: " + std::to_string(defaults.Port) +
           ")",
       [](web::TServerOptions &options, std::string_view name, std::string_view value) {
         // The range 0..65535 fits an int, so the cast loses nothing.
         options.Port = static_cast<int>(Number(name, value, 0, 65535));
       }},
      {"--bind", "ADDRESS",
       "the address to listen on (default: " + defaults.BindAddress + ", every IPv4 interface)",
       [](web::TServerOptions &options, std::string_view, std::string_view value) {
         options.BindAddress = value;
       }},
      {"--session-timeout", "S",
       "seconds a logged-in session lives after its last request, at least 1 (default: " +
           std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(defaults.SessionTimeout).count()) +
           ")",
       [](web::TServerOptions &options, std::string_view name, std::string_view value) {
         options.SessionTimeout = std::chrono::seconds(Number(name, value, 1, Unbounded));
       }},
      {"--max-connections-per-address", "N",
       "connections one client address may hold at once, at least 1\n      (default: vk.ini "
       "[INWEB] MAXCONNECTIONSPERADDRESS, else " +
           std::to_string(connections.MaxConnectionsPerAddress) + ")",
       [](web::TServerOptions &options, std::string_view name, std::string_view value) {
         options.MaxConnectionsPerAddress = Number(name, value, 1, Unbounded);
       }},
      {"--max-body-memory", "MB",
       "megabytes that the bodies of requests being read may hold together, at least 1\n      "
       "(default: vk.ini [INWEB] MAXBODYMEMORY, else " +
           std::to_string(connections.BodyMemory >> 20) + ")",
       [](web::TServerOptions &options, std::string_view name, std::string_view value) {
         options.MaxBodyMemory = Number(name, value, 1, Unbounded);
       }},
  };
}

// The option that the server no longer has: a service unit written while it had it still names it.
constexpr std::string_view FormerGuestSessions = "--max-guest-sessions";

bool IsHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// The value of the option at argv[i], which it takes from argv[i + 1].
std::string_view ValueOf(int argc, const char *const *argv, int i) {
  if (i + 1 >= argc)
    throw EBadCommandLine(std::string(argv[i]) + " needs a value");
  // The next argument is taken whatever it is, so in "--port --bind" the value "--bind" goes to
  // Number, which refuses it.
  return argv[i + 1];
}

// An option in the usage: its name and value, and under them what it does.
std::string UsageLines(std::string_view name, std::string_view value, std::string_view help) {
  // An option without a value name gets no space after its name, as "  --help, -h".
  return "  " + std::string(name) + (value.empty() ? "" : " ") + std::string(value) + "\n      " +
         std::string(help) + "\n";
}

TCommandLine Parse(const TProgram &program, int argc, const char *const *argv,
                   std::vector<std::string> &warnings) {
  const std::vector<TServerOption> server = ServerOptions();
  TCommandLine line;
  // Set before the loop so that --settings overrides it; a later occurrence of any server option
  // overwrites an earlier one.
  line.Options.SettingsFolder = rtl::ProgramPath().parent_path();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Server options are matched first, so an own option named like a server option is never
    // reached.
    const auto serverOption = std::ranges::find(server, argument, &TServerOption::Name);
    const auto own = std::ranges::find(program.Own, argument, &TOwnOption::Name);
    if (serverOption != server.end()) {
      serverOption->Take(line.Options, argument, ValueOf(argc, argv, i));
      // Skips the value that ValueOf has just read.
      ++i;
    } else if (argument == FormerGuestSessions) {
      // The value must still be present and is skipped, so the argument after it is not taken as a
      // word.
      ValueOf(argc, argv, i++);
      warnings.push_back(std::string(FormerGuestSessions) + " is no longer used and is ignored");
    } else if (own != program.Own.end()) {
      line.Own.emplace_back(argument);
      // A switch (empty Value) takes no argument after it.
      if (!own->Value.empty())
        line.Own.emplace_back(ValueOf(argc, argv, i++));
    } else if (argument.starts_with("-")) {
      throw EBadCommandLine("unknown option \"" + std::string(argument) + "\"");
    } else if (program.Words.empty()) {
      throw EBadCommandLine("unexpected argument \"" + std::string(argument) + "\"");
    } else {
      // Words stay in their place among the own options.
      line.Own.emplace_back(argument);
    }
  }
  return line;
}

} // namespace

TCommandLine ParseCommandLine(const TProgram &program, int argc, const char *const *argv) {
  std::vector<std::string> warnings;
  // Warnings are dropped here; only RunCommandLine prints them.
  return Parse(program, argc, argv, warnings);
}

std::string Usage(const TProgram &program) {
  std::ostringstream usage;
  usage << "Usage: " << program.Name << " [OPTION]..."
        << (program.Words.empty() ? "" : " [WORD]...") << "\n\nOptions:\n";
  for (const TServerOption &option : ServerOptions())
    usage << UsageLines(option.Name, option.Value, option.Help);
  for (const TOwnOption &option : program.Own)
    usage << UsageLines(option.Name, option.Value, option.Help);
  usage << UsageLines("--help, -h", "", "prints this and ends");
  if (!program.Words.empty())
    usage << "\nWords:\n" << program.Words;
  usage << "\nSettings: vk.ini and morvex.ini in the settings folder, which must be writable\n"
        << "(" << rtl::ProgramPath().parent_path().string()
        << " unless --settings says otherwise); czech.isl beside the program.\n";
  return usage.str();
}

int RunCommandLine(const TProgram &program, int argc, const char *const *argv,
                   const std::function<int(const TCommandLine &)> &body) {
  // Help is looked for before parsing and in every argument, so "--port x --help" and even "--bind
  // --help" print the usage instead of an error.
  if (std::any_of(argv + 1, argv + argc, IsHelp)) {
    std::cout << Usage(program);
    return 0;
  }
  std::vector<std::string> warnings;
  TCommandLine line;
  try {
    line = Parse(program, argc, argv, warnings);
  } catch (const EBadCommandLine &e) {
    std::cerr << program.Name << ": " << e.what() << " (" << program.Name
              << " --help lists the options)" << std::endl;
    return 2;
  }
  // Warnings are printed only after a successful parse, just before the body runs.
  for (const std::string &warning : warnings)
    std::cerr << program.Name << ": " << warning << std::endl;
  return body(line);
}

} // namespace programs
