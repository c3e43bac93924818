/*
 * Runs jobs on a growing set of worker threads that share one mutex-guarded queue. Run starts a
 * thread when the waiting threads are no more than the queued jobs, up to maxThreads_, then queues
 * the job and wakes one worker. Each worker loops in Work, taking jobs from the front and running
 * them outside the lock.
 */
#include "platform/web/handlerthreads.h"

#include <algorithm>
#include <system_error>

namespace iw {

// A limit of 0 is raised to 1.
THandlerThreads::THandlerThreads(size_t maxThreads)
    : maxThreads_(std::max<size_t>(maxThreads, 1)) {}

THandlerThreads::~THandlerThreads() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto &thread : threads_)
    thread.join();
}

void THandlerThreads::Run(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (waiting_ <= jobs_.size() && threads_.size() < maxThreads_) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error &) {
      if (threads_.empty())
        throw;
      // The running threads take the job in their turn.
    }
  }
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_one();
}

THandlerThreads::TCounts THandlerThreads::Counts() {
  std::lock_guard lock(mutex_);
  return {threads_.size(), waiting_, wakeups_};
}

void THandlerThreads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waiting_;
    while (!stopping_ && jobs_.empty()) {
      changed_.wait(lock);
      ++wakeups_;
    }
    --waiting_;
    // The queue is empty here only once stopping is set, so every queued job has run before the
    // destructor's join returns.
    if (jobs_.empty())
      return;
    const std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

} // namespace iw
