// ravk as its users meet it: the program started as a process of its own on a fresh demo database
// that ravkdemodb writes into a temporary folder, serving on a free port of 127.0.0.1; and what
// /proc tells of the process (resident memory, processor time).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/tempfile.h"

extern char **environ;

namespace testsupport {

// Starts `program` with `args`, its output and errors going to the file `output`; returns its id.
// Raises std::runtime_error when it cannot start.
inline pid_t Spawn(const std::string &program, const std::vector<std::string> &args,
                   const std::filesystem::path &output) {
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0)
    throw std::runtime_error("cannot start " + program);
  return pid;
}

// Waits up to `limit` for the process to end; its wait status, or -1 when it runs on.
inline int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return status;
    if (std::chrono::steady_clock::now() > deadline)
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class RavkProcess {
public:
  // `bin` holds ravk and ravkdemodb; `schema` is db/schema.sql; `prepare`, when given, changes
  // the demo database (its file) before the program opens it. Raises std::runtime_error when the
  // database cannot be made or the program does not serve within 30 seconds.
  RavkProcess(const std::filesystem::path &bin, const std::string &schema,
              const std::function<void(const std::filesystem::path &)> &prepare = {}) {
    const std::filesystem::path database = folder_.path() / "demo.fdb";
    const pid_t demo = Spawn((bin / "ravkdemodb").string(), {"--schema", schema, database.string()},
                             folder_.path() / "demodb.txt");
    const int made = WaitFor(demo, std::chrono::minutes(2));
    if (made == -1 || !WIFEXITED(made) || WEXITSTATUS(made) != 0)
      throw std::runtime_error("ravkdemodb failed: " + ReadTextFile(folder_.path() / "demodb.txt"));
    if (prepare)
      prepare(database);
    std::ofstream(folder_.path() / "vk.ini")
        << "[INWEB]\nDBPATH=" << database.string() << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
    pid_ = Spawn((bin / "ravk").string(),
                 {"--settings", folder_.path().string(), "--port", "0", "--bind", "127.0.0.1"},
                 output());
    const std::regex serving("serving on http://127\\.0\\.0\\.1:(\\d+)/");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::smatch found;
    std::string text;
    while (!std::regex_search(text = ReadTextFile(output()), found, serving)) {
      if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) != 0) {
        Kill();
        throw std::runtime_error("ravk did not start: " + text);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    port_ = std::stoi(found[1]);
  }
  ~RavkProcess() { Kill(); }
  RavkProcess(const RavkProcess &) = delete;
  RavkProcess &operator=(const RavkProcess &) = delete;

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

  // The resident memory of the process (VmRSS) in KiB; 0 once it has ended.
  long ResidentKiB() const { return StatusKiB("VmRSS:"); }
  // The most the resident memory has been since the process started (VmHWM) in KiB.
  long PeakResidentKiB() const { return StatusKiB("VmHWM:"); }

  // The processor time the process has used so far, user and system, in seconds.
  double CpuSeconds() const {
    std::string stat = ReadTextFile("/proc/" + std::to_string(pid_) + "/stat");
    // The fields after the command name, which stands in parentheses and may hold spaces.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i >= 14)
        ticks += std::stod(field); // utime and stime
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

  // Stops the program as Ctrl+C does; true when it ended with exit code 0 within 30 seconds.
  bool Stop() {
    if (pid_ <= 0)
      return false;
    ::kill(pid_, SIGTERM);
    const int status = WaitFor(pid_, std::chrono::seconds(30));
    if (status == -1)
      Kill();
    pid_ = 0;
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // What the program wrote on its output and error streams.
  std::string Output() const { return ReadTextFile(output()); }

private:
  std::filesystem::path output() const { return folder_.path() / "ravk.txt"; }
  // A figure in KiB of /proc/<pid>/status, by the name of its line; 0 once the process has ended.
  long StatusKiB(const std::string &name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with(name))
        return std::stol(line.substr(name.size()));
    return 0;
  }
  void Kill() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  TempFolder folder_;
  pid_t pid_ = 0;
  int port_ = 0;
};

} // namespace testsupport
