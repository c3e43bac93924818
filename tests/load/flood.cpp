// Floods of new connections against the bare web server (its static files, no database), which
// runs in a process of its own: each flood fires 10,000 connects at once from 127.0.0.1-10, each
// asking for the style sheet and reading the answer, and once half of them are fired a new address
// asks for the style sheet too. For each flood it prints how long the connects took to fire, the
// kernel's ListenOverflows meanwhile (the whole machine's: a burst that overflows the listening
// socket's backlog is dropped, and its clients connect a second later), the connects that took
// over half a second, and the new address's page; at the end, the median page and the server's
// processor time. The figures depend on the machine's load: compare two builds in turn.
//
// Usage: ravkflood [--floods N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/web/server.h"
#include "support/openfiles.h"
#include "support/rawhttp.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Addresses = 10;
constexpr int ConnectsAnAddress = 1000;
const std::string StyleSheet =
    "GET /static/iw.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The kernel's count of connections dropped because a listening socket's backlog was full.
long ListenOverflows() {
  std::ifstream in("/proc/net/netstat");
  std::string names, values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (!names.starts_with("TcpExt:"))
      continue;
    std::istringstream nameWords(names), valueWords(values);
    std::string name, value;
    while (nameWords >> name && valueWords >> value)
      if (name == "ListenOverflows")
        return std::stol(value);
  }
  return -1;
}

struct TFloodPart {
  int late = 0;   // connects that took over half a second
  int failed = 0; // connects refused or reset, and answers that did not come within 30 s
  double firedMs = 0;
};

// A socket of 127.0.0.`address` connecting without waiting to the server's port; -1 when the
// connect fails at once.
int StartConnect(int port, int address) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock < 0)
    return -1;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(address));
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int yes = 1;
  setsockopt(sock, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
  if (bind(sock, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0 ||
      (connect(sock, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0 &&
       errno != EINPROGRESS)) {
    close(sock);
    return -1;
  }
  return sock;
}

// One address's part of a flood: fires its connects, then sends the request on each as it
// connects and reads its answer to the end.
TFloodPart FloodFrom(int port, int address, Clock::time_point start, std::atomic<int> &fired) {
  struct TConnect {
    int sock = -1;
    Clock::time_point begun;
    bool connected = false;
  };
  TFloodPart part;
  const int events = epoll_create1(EPOLL_CLOEXEC);
  std::vector<TConnect> connects(ConnectsAnAddress);
  int open = 0;
  for (int i = 0; i < ConnectsAnAddress; ++i) {
    connects[i] = {StartConnect(port, address), Clock::now()};
    if (connects[i].sock < 0) {
      ++part.failed;
      continue;
    }
    epoll_event event{EPOLLOUT | EPOLLIN, {.u32 = static_cast<uint32_t>(i)}};
    epoll_ctl(events, EPOLL_CTL_ADD, connects[i].sock, &event);
    ++open;
    ++fired;
  }
  part.firedMs = Milliseconds(Clock::now() - start);
  const auto until = Clock::now() + std::chrono::seconds(30);
  epoll_event ready[256];
  char buffer[1 << 16];
  while (open > 0 && Clock::now() < until) {
    const int count = epoll_wait(events, ready, 256, 1000);
    for (int e = 0; e < count; ++e) {
      TConnect &connect = connects[ready[e].data.u32];
      int error = 0;
      if (!connect.connected) {
        socklen_t length = sizeof error;
        getsockopt(connect.sock, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
          connect.connected = true;
          part.late += Clock::now() - connect.begun > std::chrono::milliseconds(500);
          if (testsupport::SendAll(connect.sock, StyleSheet)) {
            epoll_event event{EPOLLIN, {.u32 = ready[e].data.u32}};
            epoll_ctl(events, EPOLL_CTL_MOD, connect.sock, &event);
            continue;
          }
          error = errno;
        }
      } else {
        const ssize_t got = recv(connect.sock, buffer, sizeof buffer, 0);
        if (got > 0 || (got < 0 && errno == EAGAIN))
          continue;
        error = got < 0 ? errno : 0;
      }
      part.failed += error != 0;
      close(connect.sock);
      connect.sock = -1;
      --open;
    }
  }
  part.failed += open;
  for (const TConnect &connect : connects)
    if (connect.sock >= 0)
      close(connect.sock);
  close(events);
  return part;
}

// The new address's page: the time from its connect to the answer's end, and whether it was 200.
std::pair<double, bool> NewAddressPage(int port, int flood) {
  const std::string from = "127.0.1." + std::to_string(flood % 250 + 1);
  const auto start = Clock::now();
  const bool served =
      testsupport::RawExchange(port, StyleSheet, from.c_str()).starts_with("HTTP/1.1 200 ");
  return {Milliseconds(Clock::now() - start), served};
}

// The server's process: serves until `quit` is closed.
int Serve(int toParent, int quit) {
  iw::TIWServerController server;
  server.Pool.OnCreateDataModule = [] { return std::make_unique<rtl::TObject>(); };
  server.Pool.Activate();
  const int port = server.Start("127.0.0.1", 0);
  if (write(toParent, &port, sizeof port) != sizeof port || port <= 0)
    return 1;
  char byte;
  while (read(quit, &byte, 1) > 0) {
  }
  server.Stop();
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const int floods = argc == 3 && std::string(argv[1]) == "--floods" ? std::stoi(argv[2]) : 4;
  // Each process holds one end of every connection.
  if (!testsupport::AllowOpenFiles(Addresses * ConnectsAnAddress + 1000)) {
    std::fprintf(stderr, "the open-file limit cannot be raised to %d\n",
                 Addresses * ConnectsAnAddress + 1000);
    return 1;
  }
  int portPipe[2], quitPipe[2];
  if (pipe(portPipe) != 0 || pipe(quitPipe) != 0)
    return 1;
  const pid_t server = fork();
  if (server == 0) {
    close(portPipe[0]);
    close(quitPipe[1]);
    _exit(Serve(portPipe[1], quitPipe[0]));
  }
  close(portPipe[1]);
  close(quitPipe[0]);
  int port = 0;
  if (read(portPipe[0], &port, sizeof port) != sizeof port || port <= 0) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  for (int i = 0; i < 100; ++i) // the warm-up
    testsupport::RawExchange(port, StyleSheet);

  std::vector<double> pages;
  int overflowed = 0;
  bool failed = false;
  for (int flood = 0; flood < floods; ++flood) {
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the last flood's sockets close
    const long overflowsBefore = ListenOverflows();
    std::atomic<int> fired = 0;
    std::vector<TFloodPart> parts(Addresses);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int a = 0; a < Addresses; ++a)
      threads.emplace_back([&, a] { parts[a] = FloodFrom(port, a + 1, start, fired); });
    while (fired < Addresses * ConnectsAnAddress / 2 &&
           Clock::now() - start < std::chrono::seconds(10))
      std::this_thread::yield();
    const auto [pageMs, served] = NewAddressPage(port, flood);
    for (std::thread &thread : threads)
      thread.join();
    const double doneMs = Milliseconds(Clock::now() - start);
    const long overflows = ListenOverflows() - overflowsBefore;
    TFloodPart all;
    for (const TFloodPart &part : parts) {
      all.late += part.late;
      all.failed += part.failed;
      all.firedMs = std::max(all.firedMs, part.firedMs);
    }
    pages.push_back(pageMs);
    overflowed += overflows > 0;
    failed = failed || !served || all.failed > 0;
    std::printf(
        "flood %d: fired in %.0f ms, all answered in %.0f ms; ListenOverflows %ld; connects "
        "over 0.5 s %d; failed %d; the new address's page %.1f ms%s\n",
        flood + 1, all.firedMs, doneMs, overflows, all.late, all.failed, pageMs,
        served ? "" : " (not served)");
    std::fflush(stdout);
  }
  close(quitPipe[1]);
  int status = 0;
  rusage usage{};
  wait4(server, &status, 0, &usage);
  std::sort(pages.begin(), pages.end());
  std::printf("%d of %d floods overflowed the backlog; the new address's page, median %.1f ms; the "
              "server's processor time %.2f s user, %.2f s system\n",
              overflowed, floods, pages.empty() ? 0.0 : pages[pages.size() / 2],
              static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6,
              static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6);
  return failed || status != 0 ? 1 : 0;
}
