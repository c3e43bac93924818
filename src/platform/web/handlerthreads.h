// The threads that run the handlers of the server's requests: a job that finds no thread waiting
// starts one more, up to a limit, and a queued job wakes one waiting thread only, so that a burst
// of work does not stir every idle thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace iw {

class THandlerThreads {
public:
  // What the threads have done so far.
  struct TCounts {
    size_t Threads = 0; // started, and not ended
    size_t Waiting = 0; // waiting for a job
    size_t Wakeups = 0; // times a waiting thread woke up, with or without a job for it
  };

  explicit THandlerThreads(size_t maxThreads);
  // Runs the queued jobs, then ends the threads.
  ~THandlerThreads();
  THandlerThreads(const THandlerThreads &) = delete;
  THandlerThreads &operator=(const THandlerThreads &) = delete;

  // Queues the job. Raises std::system_error when no thread can run it.
  void Run(std::function<void()> job);

  TCounts Counts();

private:
  void Work();

  const size_t maxThreads_;
  std::mutex mutex_; // guards the rest
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t waiting_ = 0;
  size_t wakeups_ = 0;
  bool stopping_ = false;
};

} // namespace iw
