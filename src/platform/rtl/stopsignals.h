// The signals that ask a program to stop, taken by the program itself instead of ending it where
// it stands: SIGINT (Ctrl+C), SIGTERM, and SIGHUP (its terminal has closed). SIGHUP counts only
// where the program did not start with it ignored, as nohup starts it, so that such a program goes
// on after its terminal closes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace rtl {

// Blocks the stop signals in the calling thread and in every thread it starts afterwards, so that
// each one stays pending until the program takes it. Call it first, before any other thread
// starts: the database engine starts threads of its own and installs a handler that shuts the
// engine down under the program, which must never run.
void BlockStopSignals();

// Waits until a stop signal comes and takes it.
void WaitForStopSignal();

// Whether a stop signal has been sent and not yet taken.
bool StopSignalPending();

// Runs `onStop` on a thread of its own once a stop signal has been sent and has stayed pending for
// `grace` while the program took none (WaitForStopSignal): at once, to interrupt work that looks
// for the signal itself, or after a while, for a program whose work should have taken it but is
// stuck. The signal is left pending, so StopSignalPending tells it from the moment it is sent.
// The stop signals must be blocked first.
class TStopSignalWatch {
public:
  explicit TStopSignalWatch(std::function<void()> onStop,
                            std::chrono::milliseconds grace = std::chrono::milliseconds(0));
  ~TStopSignalWatch();
  TStopSignalWatch(const TStopSignalWatch &) = delete;
  TStopSignalWatch &operator=(const TStopSignalWatch &) = delete;

private:
  int signals_; // signalfd of the stop signals
  int quit_;    // eventfd that ends the watch
  std::thread thread_;
};

} // namespace rtl
