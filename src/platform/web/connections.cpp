// The connection loop: accepting, the growing pool of connection threads, the deadlines of a
// request and of an idle connection, and the stream through which the library reads and writes.
#include "platform/web/connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace iw {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or the deadline passes, looking every 100 ms
// whether `halted` asks it to give up.
bool WaitFor(socket_t sock, short events, Clock::time_point deadline,
             const std::atomic<bool> *halted = nullptr) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || (halted && *halted))
      return false;
    pollfd entry{sock, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (ready > 0)
      return true;
    if (ready < 0 && errno != EINTR)
      return false;
  }
}

void AddressOf(const sockaddr_storage &address, std::string &ip, int &port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// A connection as the library reads and writes it. Reads fail once the request's deadline has
// passed, however steadily the client trickles.
class TDeadlineStream : public httplib::Stream {
public:
  TDeadlineStream(socket_t sock, std::chrono::milliseconds writeTime)
      : sock_(sock), writeTime_(writeTime) {}

  void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }

  bool is_readable() const override { return begin_ < end_ || WaitFor(sock_, POLLIN, deadline_); }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, Clock::now() + writeTime_); }

  ssize_t read(char *ptr, size_t size) override {
    if (begin_ == end_) {
      if (!WaitFor(sock_, POLLIN, deadline_))
        return -1;
      // A large read goes straight to the caller; the buffer serves the library's reading of
      // the headers byte by byte.
      if (size >= sizeof buffer_)
        return Receive(ptr, size);
      const ssize_t got = Receive(buffer_, sizeof buffer_);
      if (got <= 0)
        return got;
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const size_t taken = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, taken);
    begin_ += taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char *ptr, size_t size) override {
    if (!is_writable())
      return -1;
    ssize_t sent;
    do
      sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
      AddressOf(address, ip, port);
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
      AddressOf(address, ip, port);
  }
  socket_t socket() const override { return sock_; }

private:
  ssize_t Receive(char *ptr, size_t size) {
    ssize_t got;
    do
      got = ::recv(sock_, ptr, size, 0);
    while (got < 0 && errno == EINTR);
    return got;
  }

  const socket_t sock_;
  const std::chrono::milliseconds writeTime_;
  Clock::time_point deadline_;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

// Threads for the connections: connections that find none free start as many, up to the limit,
// and a thread that has had nothing to do for a minute ends.
class TConnectionThreads {
public:
  explicit TConnectionThreads(size_t maxThreads) : maxThreads_(maxThreads) {}

  // Queues the connections and starts the threads they need beyond the idle ones.
  void Run(std::vector<std::function<void()>> batch) {
    {
      std::lock_guard lock(mutex_);
      for (auto &job : batch)
        jobs_.push_back(std::move(job));
      const size_t ready = idle_ + starting_;
      const size_t start =
          jobs_.size() > ready ? std::min(jobs_.size() - ready, maxThreads_ - threads_) : 0;
      threads_ += start;
      starting_ += start;
      unstarted_ += start;
    }
    changed_.notify_all();
    StartSome();
  }

  // Runs the connections already accepted, then waits for every thread to end.
  ~TConnectionThreads() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return threads_ == 0; });
  }

private:
  // Starts two of the threads still to be started. The caller and every new thread do it, so a
  // burst of connections gets its threads in a few rounds: while the connections in service keep
  // the processors busy, one thread gets a turn seldom, and the accepting thread that started a
  // thousand threads alone kept the last connections waiting for many seconds. The threads are
  // started without the lock, which each new thread takes first thing.
  void StartSome() {
    for (int i = 0; i < 2; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (unstarted_ == 0)
          return;
        --unstarted_;
      }
      try {
        std::thread([this] { Work(); }).detach();
      } catch (const std::system_error &) {
        // No more threads for now: the queued connections wait for the running ones.
        std::lock_guard lock(mutex_);
        threads_ -= unstarted_ + 1;
        starting_ -= unstarted_ + 1;
        unstarted_ = 0;
        changed_.notify_all();
        return;
      }
    }
  }

  void Work() {
    StartSome();
    std::unique_lock lock(mutex_);
    --starting_;
    for (;;) {
      ++idle_;
      const bool woken = changed_.wait_for(lock, std::chrono::minutes(1),
                                           [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (!jobs_.empty()) {
        const std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
      } else if (stopping_ || !woken) {
        break;
      }
    }
    --threads_;
    changed_.notify_all();
  }

  const size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  size_t threads_ = 0;
  size_t idle_ = 0;
  size_t starting_ = 0;  // counted, not yet waiting for a connection
  size_t unstarted_ = 0; // counted, not yet started
  bool stopping_ = false;
};

} // namespace

int THttpServer::Bind(const std::string &host, int port) {
  const int bound = port == 0 ? bind_to_any_port(host) : bind_to_port(host, port) ? port : 0;
  // The library listens with a backlog of 5: a burst of new connections (a page and its files in
  // a few browsers) would see its connects dropped and retried a second later. Listening again
  // only raises the backlog.
  if (bound > 0) {
    ::listen(svr_sock_, SOMAXCONN);
    // Accepting stops at an empty queue rather than waiting in accept (Serve).
    ::fcntl(svr_sock_, F_SETFL, ::fcntl(svr_sock_, F_GETFL) | O_NONBLOCK);
  }
  return std::max(bound, 0);
}

void THttpServer::Serve() {
  const socket_t listening = svr_sock_;
  {
    TConnectionThreads threads(settings_.MaxThreads);
    while (!halted_) {
      if (!WaitFor(listening, POLLIN, Clock::now() + std::chrono::hours(1), &halted_))
        continue;
      // Every connection that waits is taken in one turn, and their threads are started together:
      // while the connections in service keep the processors busy, this loop gets a turn seldom.
      std::vector<std::function<void()>> batch;
      for (;;) {
        const socket_t sock = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (sock >= 0) {
          batch.emplace_back([this, sock] { Connection(sock); });
          continue;
        }
        if (errno == EINTR)
          continue;
        if (errno == EMFILE || errno == ENFILE)
          std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until a connection ends
        break;
      }
      threads.Run(std::move(batch));
    }
  }
}

THttpServer::~THttpServer() {
  if (svr_sock_ != INVALID_SOCKET)
    ::close(svr_sock_);
}

void THttpServer::Halt() {
  halted_ = true;
  ::shutdown(svr_sock_, SHUT_RDWR); // wakes the accepting loop
}

void THttpServer::Connection(socket_t sock) {
  TDeadlineStream stream(sock, settings_.WriteTime);
  for (size_t served = 0; served < settings_.RequestsPerConnection; ++served) {
    if (!WaitFor(sock, POLLIN, Clock::now() + settings_.IdleTime, &halted_))
      break;
    stream.SetDeadline(Clock::now() + settings_.RequestTime);
    const bool last = served + 1 == settings_.RequestsPerConnection || halted_;
    bool closed = false;
    if (!process_request(stream, last, closed, nullptr) || closed)
      break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

} // namespace iw
