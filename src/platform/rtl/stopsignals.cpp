#include "platform/rtl/stopsignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rtl/exceptions.h"

namespace rtl {

namespace {

// Decided once, at the first call, which BlockStopSignals makes at the program's start: whether
// SIGHUP was ignored is read before anything changes its handling. A blocked signal is kept
// pending even where it is ignored, so an ignored SIGHUP must stay out of the set.
const sigset_t &StopSignals() {
  static const sigset_t signals = [] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
      sigaddset(&set, SIGHUP);
    return set;
  }();
  return signals;
}

// Set once WaitForStopSignal has taken a signal: the program's own stop has begun.
std::atomic<bool> taken = false;

[[noreturn]] void Fail(const std::string &what) {
  throw Exception("Cannot watch the stop signals (" + what + "): " + std::strerror(errno));
}

} // namespace

void BlockStopSignals() { pthread_sigmask(SIG_BLOCK, &StopSignals(), nullptr); }

void WaitForStopSignal() {
  int signal = 0;
  sigwait(&StopSignals(), &signal);
  taken = true;
}

bool StopSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    if (sigismember(&StopSignals(), signal) == 1 && sigismember(&pending, signal) == 1)
      return true;
  return false;
}

TStopSignalWatch::TStopSignalWatch(std::function<void()> onStop, std::chrono::milliseconds grace)
    : signals_(signalfd(-1, &StopSignals(), SFD_CLOEXEC)), quit_(-1) {
  if (signals_ < 0)
    Fail("signalfd");
  quit_ = eventfd(0, EFD_CLOEXEC);
  if (quit_ < 0) {
    const int error = errno;
    ::close(signals_);
    errno = error;
    Fail("eventfd");
  }
  // The signal is never read from the signalfd: it stays pending until the program takes it or
  // ends.
  thread_ = std::thread([this, onStop = std::move(onStop), grace] {
    pollfd both[] = {{signals_, POLLIN, 0}, {quit_, POLLIN, 0}};
    while (poll(both, 2, -1) < 0 && errno == EINTR) {
    }
    if ((both[0].revents & POLLIN) == 0 || (both[1].revents & POLLIN) != 0)
      return;
    pollfd quit = {quit_, POLLIN, 0};
    int ended = 0;
    while ((ended = poll(&quit, 1, static_cast<int>(grace.count()))) < 0 && errno == EINTR) {
    }
    if (ended == 0 && !taken && StopSignalPending())
      onStop();
  });
}

TStopSignalWatch::~TStopSignalWatch() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(quit_, &one, sizeof one);
  thread_.join();
  ::close(quit_);
  ::close(signals_);
}

} // namespace rtl
