#include "programs/service.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/rtl/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/program.h"
#include "platform/rtl/stopsignals.h"
#include "programs/startup.h"

extern char **environ;

namespace programs {

namespace fs = std::filesystem;

namespace {

bool SameSwitch(std::string_view argument, std::string_view name) {
  return std::ranges::equal(argument, name, [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  });
}

// A value in a unit file: systemd expands % specifiers in it, and a line break would end it.
std::string UnitValue(std::string_view value) {
  std::string text;
  for (const char c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw rtl::Exception("A control character cannot stand in a unit file: \"" +
                           std::string(value) + "\"");
    if (c == '%')
      text += '%';
    text += c;
  }
  return text;
}

// One word of ExecStart, quoted so that systemd passes it unchanged whatever it holds: blanks and
// quotes stay inside the word, and $ is doubled so that it is not taken for a variable.
std::string ExecWord(std::string_view word) {
  std::string quoted = "\"";
  for (const char c : UnitValue(word)) {
    if (c == '\\' || c == '"')
      quoted += '\\';
    else if (c == '$')
      quoted += '$';
    quoted += c;
  }
  return quoted + '"';
}

// The service starts as this run was started: with its settings folder, and with the server
// options that were given.
std::string ExecStart(const web::TServerOptions &options) {
  const web::TServerOptions defaults;
  std::string line = ExecWord(rtl::ProgramPath().string()) + " --service --settings " +
                     ExecWord(fs::weakly_canonical(fs::absolute(options.SettingsFolder)).string());
  if (options.Port != defaults.Port)
    line += " --port " + std::to_string(options.Port);
  if (options.BindAddress != defaults.BindAddress)
    line += " --bind " + ExecWord(options.BindAddress);
  if (options.SessionTimeout != defaults.SessionTimeout)
    line += " --session-timeout " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(options.SessionTimeout).count());
  // Only the limits given go on the line: the others the service reads from vk.ini at each start.
  if (options.MaxConnectionsPerAddress)
    line += " --max-connections-per-address " + std::to_string(*options.MaxConnectionsPerAddress);
  if (options.MaxBodyMemory)
    line += " --max-body-memory " + std::to_string(*options.MaxBodyMemory);
  return line;
}

std::string UnitFile(const iw::TServerSettings &settings, const web::TServerOptions &options) {
  std::ostringstream unit;
  unit << "# Written by ravkservice INSTALL; ravkservice UNINSTALL removes it.\n"
       << "[Unit]\n"
       << "Description=" << UnitValue(settings.Description) << "\n"
       << "After=network.target\n"
       << "\n"
       << "[Service]\n"
       << "Type=simple\n"
       << "ExecStart=" << ExecStart(options) << "\n"
       << "Restart=on-failure\n"
       // Spaced restarts wait for a database server that starts late without ever reaching
       // systemd's start limit.
       << "RestartSec=10\n"
       // Every connection is an open file: systemd's soft limit of 1,024 would cap the server
       // at about a thousand connections.
       << "LimitNOFILE=65536\n"
       << "\n"
       << "[Install]\n"
       << "WantedBy=multi-user.target\n";
  return unit.str();
}

std::string ErrorText(int error) { return std::system_category().message(error); }

// A temporary file beside the target that becomes the target at once, so that systemd never reads
// a half-written unit; it is removed when it is not committed.
class TAtomicFile {
public:
  explicit TAtomicFile(const fs::path &target)
      : target_(target),
        temp_((target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string()) {
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0)
      Fail(errno);
  }
  ~TAtomicFile() {
    if (fd_ >= 0)
      close(fd_);
    if (!committed_)
      unlink(temp_.c_str());
  }
  TAtomicFile(const TAtomicFile &) = delete;
  TAtomicFile &operator=(const TAtomicFile &) = delete;

  void Write(std::string_view text) {
    while (!text.empty()) {
      const ssize_t written = write(fd_, text.data(), text.size());
      if (written < 0 && errno == EINTR)
        continue;
      if (written < 0)
        Fail(errno);
      text.remove_prefix(static_cast<size_t>(written));
    }
  }

  void Commit() {
    if (fchmod(fd_, 0644) != 0 || fsync(fd_) != 0)
      Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 || rename(temp_.c_str(), target_.c_str()) != 0)
      Fail(errno);
    committed_ = true;
  }

private:
  [[noreturn]] void Fail(int error) const {
    throw rtl::Exception("Cannot write " + target_.string() + ": " + ErrorText(error));
  }

  const fs::path target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// systemd reads a changed unit folder only when told to. A machine without systemctl has no
// systemd to tell; a failure leaves the unit file as it is, for the administrator to reload.
// systemctl starts with the signals as a program usually does: none blocked, SIGPIPE not ignored
// (this program blocks its stop signals and ignores SIGPIPE, which a child would inherit).
void ReloadSystemd() {
  const char *const argv[] = {"systemctl", "daemon-reload", nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error =
      posix_spawnp(&pid, argv[0], nullptr, &attributes, const_cast<char *const *>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  if (error == ENOENT)
    return;
  if (error != 0) {
    rtl::ShowMessage("Cannot run systemctl daemon-reload: " + ErrorText(error));
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    rtl::ShowMessage("systemctl daemon-reload failed; run it before starting the service");
}

fs::path UnitPath(const iw::TServerSettings &settings, const TServiceCommand &command) {
  return command.UnitFolder / (settings.AppName + ".service");
}

int Install(const iw::TServerSettings &settings, const web::TServerOptions &options,
            const TServiceCommand &command) {
  const fs::path unit = UnitPath(settings, command);
  TAtomicFile file(unit);
  file.Write(UnitFile(settings, options));
  file.Commit();
  ReloadSystemd();
  if (!command.Silent)
    std::cout << "Service " << settings.AppName << " installed as " << unit.string()
              << "; systemctl enable --now " << settings.AppName << " starts it" << std::endl;
  return 0;
}

int Uninstall(const iw::TServerSettings &settings, const TServiceCommand &command) {
  const fs::path unit = UnitPath(settings, command);
  std::error_code error;
  if (!fs::remove(unit, error))
    throw rtl::Exception(error ? "Cannot remove " + unit.string() + ": " + error.message()
                               : "Service " + settings.AppName +
                                     " is not installed: " + unit.string() + " does not exist");
  ReloadSystemd();
  if (!command.Silent)
    std::cout << "Service " << settings.AppName << " uninstalled" << std::endl;
  return 0;
}

// The worker thread holds the server and looks every 5 seconds whether the service is stopping;
// the main thread waits for systemd's SIGTERM and says so. A server that cannot start wakes the
// main thread, and its error ends the program, so that systemd sees the failure.
int RunUnderSystemd(iw::TIWServerController &server) {
  std::atomic<bool> stopping = false;
  std::exception_ptr failure;
  const pthread_t main = pthread_self();
  std::thread worker([&] {
    try {
      StartServing(server, " as the service " + server.Settings().AppName);
      while (!stopping)
        std::this_thread::sleep_for(std::chrono::seconds(5));
      StopServing(server);
    } catch (...) {
      failure = std::current_exception();
      pthread_kill(main, SIGTERM);
    }
  });
  rtl::WaitForStopSignal();
  stopping = true;
  worker.join();
  if (failure)
    std::rethrow_exception(failure);
  return 0;
}

} // namespace

namespace {

constexpr TOwnOption ServiceOptions[] = {
    {"--service", "", "serve under systemd until it stops the service (the unit runs so)"},
    {"--unit-dir", "DIR",
     "where INSTALL and UNINSTALL put the unit (default: /etc/systemd/system)"},
};

} // namespace

const TProgram ServiceProgram = {
    "ravkservice", ServiceOptions,
    "  GUI        serve on the console, as any other word or none does\n"
    "  INSTALL    write the service's unit file, which runs it with the options given\n"
    "  UNINSTALL  remove it\n"
    "  SILENT     no confirmation after INSTALL or UNINSTALL\n"
    "  (in any letter case)\n"};

TServiceCommand ParseServiceCommand(const std::vector<std::string> &own) {
  TServiceCommand command;
  bool gui = false, install = false, uninstall = false, service = false;
  for (size_t i = 0; i < own.size(); ++i) {
    const std::string_view argument = own[i];
    if (argument == "--service")
      service = true;
    else if (argument == "--unit-dir")
      command.UnitFolder = own[++i];
    else if (SameSwitch(argument, "GUI"))
      gui = true;
    else if (SameSwitch(argument, "INSTALL"))
      install = true;
    else if (SameSwitch(argument, "UNINSTALL"))
      uninstall = true;
    else if (SameSwitch(argument, "SILENT"))
      command.Silent = true;
  }
  command.Action = gui         ? TServiceAction::Gui
                   : install   ? TServiceAction::Install
                   : uninstall ? TServiceAction::Uninstall
                   : service   ? TServiceAction::Service
                               : TServiceAction::Gui;
  return command;
}

int RunService(iw::TIWServerController &server, const web::TServerOptions &options,
               const TServiceCommand &command) {
  switch (command.Action) {
  case TServiceAction::Install:
    return Install(server.Settings(), options, command);
  case TServiceAction::Uninstall:
    return Uninstall(server.Settings(), command);
  case TServiceAction::Service:
    return RunUnderSystemd(server);
  case TServiceAction::Gui:
    break;
  }
  return Serve(server);
}

} // namespace programs
