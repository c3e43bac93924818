// The HTTP server's connections alone, under a handler that counts the requests it starts: the
// limit of connections in all beside the cap of one address, the event threads, stopping while
// clients connect and send requests all along, and heads that fill a connection's memory.
#include "platform/web/connections.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/rawhttp.h"

namespace iw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::ConnectTo;
using testsupport::SendAll;

const std::string Request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
// The body of every answer: larger than one read, so that a cut answer shows.
const std::string Body(20000, 'x');

// A server on a free port of 127.0.0.1 whose handler counts the requests it starts and answers
// each with Body.
struct TCountingServer {
  explicit TCountingServer(TConnectionSettings settings = {})
      : http(settings, 1 << 16,
             [this](const httplib::Request &, httplib::Response &response) {
               ++started;
               response.set_content(Body, "application/octet-stream");
             }),
        port(http.Listen("127.0.0.1", 0, error)) {}

  std::atomic<int> started = 0;
  THttpServer http;
  std::error_code error;
  const int port;
};

// How a request on a connection ends: answered in full, closed by the server (before its answer
// or in the middle of it), or neither within the socket's read timeout.
enum class TFate { Answered, Closed, Silent };

std::ostream &operator<<(std::ostream &out, TFate fate) {
  constexpr const char *names[] = {"answered", "closed", "silent"};
  return out << names[static_cast<int>(fate)];
}

struct TAnswer {
  TFate fate;
  bool closes = false; // the answer said that the server closes the connection after it
};

// Reads the answer to the request just sent on `sock`.
TAnswer ReadAnswer(int sock) {
  std::string data;
  char buffer[4096];
  for (;;) {
    if (const size_t head = data.find("\r\n\r\n"); head != std::string::npos) {
      const size_t length = data.find("\r\nContent-Length: ");
      const size_t size = length < head ? std::strtoul(data.c_str() + length + 18, nullptr, 10) : 0;
      if (data.size() >= head + 4 + size) {
        const bool whole =
            data.starts_with("HTTP/1.1 200 ") && data.compare(head + 4, size, Body) == 0;
        return {whole ? TFate::Answered : TFate::Closed, data.find("\r\nConnection: close") < head};
      }
    }
    const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
    if (n > 0)
      data.append(buffer, n);
    else
      return {n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? TFate::Silent : TFate::Closed};
  }
}

// The threads of this process that libmicrohttpd runs as event threads.
int EventThreads() {
  int count = 0;
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    count += name == "MHD-worker";
  }
  return count;
}

// Opens a connection from `from`, whose reads give up after `seconds`, and sends a request on it.
// Keeps the connection in `kept`.
void Ask(int port, const char *from, int seconds, testsupport::TSockets &kept) {
  const int sock = ConnectTo(port, from, seconds);
  if (sock >= 0 && SendAll(sock, Request))
    kept.fds.push_back(sock);
  else if (sock >= 0)
    close(sock);
}

// The fate of the request on each of `sockets`.
std::vector<TFate> Fates(const testsupport::TSockets &sockets) {
  std::vector<TFate> fates;
  for (const int sock : sockets.fds)
    fates.push_back(ReadAnswer(sock).fate);
  return fates;
}

// Sets how long the reads of `sock` wait.
void WaitForReads(int sock, std::chrono::seconds wait) {
  const timeval timeout{static_cast<time_t>(wait.count()), 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

// The server holds 12 connections over 4 event threads, 5 of them from one address. The address's
// further connections are closed as they come; connections over the 12 wait, neither closed nor
// answered, and are served once others close; and the server stops at once, those connections
// still open.
TEST(ServerLimits, ConnectionsOverTheLimitWaitAndThoseOverTheAddressCapAreClosed) {
  TConnectionSettings settings;
  settings.EventThreads = 4;
  settings.MaxConnections = 12;
  settings.MaxConnectionsPerAddress = 5;
  settings.IdleTime = 120s; // every connection stays for the whole test
  const int threadsBefore = EventThreads();
  TCountingServer server(settings);
  ASSERT_GT(server.port, 0);
  // The library names each event thread when it starts to run.
  for (int tick = 0; tick < 1000 && EventThreads() - threadsBefore < 4; ++tick)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(EventThreads() - threadsBefore, 4);

  // All at once, so that the server hands them over faster than its event threads take them.
  testsupport::TSockets first, others;
  for (int i = 0; i < 7; ++i)
    Ask(server.port, "127.0.0.1", 10, first);
  for (int i = 0; i < 7; ++i)
    Ask(server.port, i < 5 ? "127.0.0.2" : "127.0.0.3", 10, others);
  using enum TFate;
  // Several threads accept and hand over, so which five of the address's connections are served
  // is not fixed.
  const std::vector<TFate> firstFates = Fates(first);
  std::vector<TFate> sorted = firstFates;
  std::ranges::sort(sorted);
  EXPECT_EQ(sorted, (std::vector{Answered, Answered, Answered, Answered, Answered, Closed, Closed}))
      << "the first address's connections";
  EXPECT_EQ(Fates(others), std::vector(7, Answered)) << "the others";
  // Over the limit: the server leaves them in the backlog, and a second tells that apart.
  testsupport::TSockets waiting;
  for (int i = 0; i < 2; ++i)
    Ask(server.port, "127.0.0.4", 1, waiting);
  EXPECT_EQ(Fates(waiting), std::vector(2, Silent)) << "over the limit";

  // Two of the first address's answered connections close.
  std::vector<int> stay;
  for (size_t i = 0, closing = 2; i < first.fds.size(); ++i)
    if (firstFates[i] == Answered && closing > 0) {
      close(first.fds[i]);
      --closing;
    } else {
      stay.push_back(first.fds[i]);
    }
  first.fds = stay;
  for (const int sock : waiting.fds)
    WaitForReads(sock, 10s);
  EXPECT_EQ(Fates(waiting), std::vector(2, Answered)) << "served once others closed";
  EXPECT_EQ(server.started, 14);
  testsupport::TSockets more;
  Ask(server.port, "127.0.0.4", 1, more);
  EXPECT_EQ(Fates(more), std::vector{Silent}) << "the limit holds again";

  // A library that refused a connection at its own limit of an event thread held that thread's
  // lock, and its stop never returned.
  const auto start = Clock::now();
  server.http.Halt();
  EXPECT_LT(Clock::now() - start, 5s);
}

// What the clients of one start and stop saw.
struct TCycle {
  explicit TCycle(int port) : port(port) {}
  const int port;
  std::atomic<bool> halted = false;  // Halt has returned
  std::atomic<bool> refused = false; // a connect has been refused
  std::atomic<int> answered = 0;
  std::atomic<int> acceptedAfterRefusal = 0;
  std::atomic<int> silent = 0; // connections neither answered nor closed within 30 s
};

// Connects and sends requests until the server has halted: one request a connection, or as many as
// the server keeps answering on it. A refused client tries again a millisecond later.
void RunClient(TCycle &cycle, bool keepAlive) {
  while (!cycle.halted) {
    const bool refusedBefore = cycle.refused;
    const int sock = ConnectTo(cycle.port, "127.0.0.1", 30);
    if (sock < 0) {
      if (errno == ECONNREFUSED)
        cycle.refused = true;
      std::this_thread::sleep_for(1ms);
      continue;
    }
    if (refusedBefore)
      ++cycle.acceptedAfterRefusal;
    for (bool again = true; again;) {
      const TAnswer answer = SendAll(sock, Request) ? ReadAnswer(sock) : TAnswer{TFate::Closed};
      cycle.answered += answer.fate == TFate::Answered;
      cycle.silent += answer.fate == TFate::Silent;
      again = keepAlive && answer.fate == TFate::Answered && !answer.closes;
    }
    close(sock);
  }
}

// Starts and stops the server over and over, each time with 16 clients that connect and send
// requests all along and a stop about a millisecond after the start. libmicrohttpd's own way of
// ceasing to accept raced its event threads and aborted the process within tens to hundreds of
// such cycles.
TEST(ServerStop, NeverFailsWhateverArrivesWhileItStops) {
  constexpr int Clients = 16, MaxCycles = 1000;
  const auto start = Clock::now();
  int cycles = 0, answered = 0;
  for (; cycles < MaxCycles && Clock::now() - start < 30s && !HasFailure(); ++cycles) {
    TCountingServer server;
    ASSERT_GT(server.port, 0);
    TCycle cycle(server.port);
    {
      std::vector<std::jthread> clients;
      for (int i = 0; i < Clients; ++i)
        clients.emplace_back([&cycle, i] { RunClient(cycle, i % 2 == 0); });
      std::this_thread::sleep_for(1ms);
      server.http.Halt();
      cycle.halted = true;
    }
    EXPECT_EQ(cycle.answered, server.started) << "every request whose handler started, in full";
    EXPECT_EQ(cycle.acceptedAfterRefusal, 0) << "connects accepted after one was refused";
    EXPECT_EQ(cycle.silent, 0) << "connections that did not end within 30 s";
    answered += cycle.answered;
  }
  std::printf("%d starts and stops, %d requests answered\n", cycles, answered);
}

// Requests whose heads come near what a connection's memory holds, in steps across the edge of
// each kind of head, up to where the library refuses heads itself. Each is served, or refused
// with 414 or 431 before its handler runs; none is left without an answer, and no handler runs
// without its answer going out. The handler's answer has a head of about 1.9 KB, as large as the
// server's largest. The library closed the connection without a word, after the handler had run,
// for heads of 15.9 to 16.3 KB and for a cookie of 7.9 to 8 KB; and it left without an answer,
// until their deadline, request lines whose arguments filled the memory: a URI of 16.3 to 16.4 KB,
// 1.5 KB of short arguments, or 1 KB of them before a head of over 5 KB.
TEST(ServerHeads, AHeadIsServedOrRefusedBeforeItsHandlerRunsAndAlwaysAnswered) {
  std::atomic<int> started = 0;
  THttpServer http({}, 1 << 16, [&started](const httplib::Request &, httplib::Response &response) {
    ++started;
    response.set_header("Set-Cookie", "page=" + std::string(1700, 'p') + "; Path=/; HttpOnly");
    response.set_content("served", "text/plain");
  });
  std::error_code error;
  const int port = http.Listen("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error.message();
  const std::string head = "Host: 127.0.0.1\r\nConnection: close\r\n";
  // Pairs name=value joined by `glue`, at least `size` bytes of them.
  const auto pairs = [](size_t size, std::string_view glue) {
    std::string text;
    for (int n = 0; text.size() < size; ++n)
      text += (text.empty() ? "" : std::string(glue)) + "k" + std::to_string(n) + "=v";
    return text;
  };
  const std::string form = "a=1&b=2";
  const struct {
    const char *what;
    size_t from, to; // the sizes of the part that grows
    std::function<std::string(size_t)> request;
  } cases[] = {
      {"a long URI", 13500, 16600,
       [&](size_t size) {
         return "GET /?q=" + std::string(size, 'a') + " HTTP/1.1\r\n" + head + "\r\n";
       }},
      {"a long header", 13500, 16200,
       [&](size_t size) {
         return "GET / HTTP/1.1\r\n" + head + "X-Long: " + std::string(size, 'b') + "\r\n\r\n";
       }},
      {"one long cookie", 6000, 8000,
       [&](size_t size) {
         return "GET / HTTP/1.1\r\n" + head + "Cookie: c=" + std::string(size, 'c') + "\r\n\r\n";
       }},
      {"many short cookies", 800, 2400,
       [&](size_t size) {
         return "GET / HTTP/1.1\r\n" + head + "Cookie: " + pairs(size, "; ") + "\r\n\r\n";
       }},
      {"many short arguments", 900, 2000,
       [&](size_t size) { return "GET /?" + pairs(size, "&") + " HTTP/1.1\r\n" + head + "\r\n"; }},
      {"short arguments, then a long header", 1000, 6000,
       [&](size_t size) {
         return "GET /?" + pairs(1000, "&") + " HTTP/1.1\r\n" + head +
                "X-Long: " + std::string(size, 'b') + "\r\n\r\n";
       }},
      {"a form with one long cookie", 6000, 8000,
       [&](size_t size) {
         return "POST / HTTP/1.1\r\n" + head +
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(form.size()) + "\r\nCookie: c=" + std::string(size, 'c') +
                "\r\n\r\n" + form;
       }},
  };
  for (const auto &c : cases) {
    int served = 0, refused = 0;
    const int before = started;
    for (size_t size = c.from; size <= c.to; size += 16) {
      const std::string answer = testsupport::RawExchange(port, c.request(size));
      if (answer.starts_with("HTTP/1.1 200 "))
        ++served;
      else if (answer.starts_with("HTTP/1.1 414 ") || answer.starts_with("HTTP/1.1 431 "))
        ++refused;
      else
        ADD_FAILURE() << c.what << " of " << size << " B: " << answer.substr(0, 40);
    }
    EXPECT_GT(served, 0) << c.what << ": the edge lies within the steps";
    EXPECT_GT(refused, 0) << c.what << ": the edge lies within the steps";
    EXPECT_EQ(started - before, served) << c.what << ": a refused head never reaches its handler";
  }
}

// Whether the server closes its end of `sock` within ten seconds: a byte written after it has
// closed draws a reset, and the next write fails.
bool ClosedByServer(int sock) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (send(sock, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A request line whose arguments fill its connection's memory is refused, and its connection
// closed by the server, though its client keeps its end open and the connection's times are a
// minute. Before, the client waited for an answer that never came.
TEST(ServerHeads, ARequestLineThatFillsItsConnectionIsRefusedAndItsConnectionClosed) {
  TConnectionSettings settings;
  settings.RequestTime = settings.IdleTime = std::chrono::seconds(60);
  THttpServer http(settings, 1 << 16, [](const httplib::Request &, httplib::Response &response) {
    response.set_content("served", "text/plain");
  });
  std::error_code error;
  const int port = http.Listen("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error.message();
  std::string arguments = "a";
  while (arguments.size() < 1000)
    arguments += "&a";
  const std::string head = " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  const std::string refused[] = {
      "GET /?q=" + std::string(16350, 'a') + head + "\r\n",
      "GET /?" + arguments + "&" + arguments + head + "\r\n",
      "GET /?" + arguments + head + "X-Long: " + std::string(6000, 'b') + "\r\n\r\n",
  };
  for (const std::string &request : refused) {
    testsupport::TSockets kept;
    const int sock = testsupport::ConnectTo(port);
    ASSERT_GE(sock, 0);
    kept.fds.push_back(sock);
    ASSERT_TRUE(testsupport::SendAll(sock, request));
    EXPECT_TRUE(testsupport::ReadToEnd(sock).starts_with("HTTP/1.1 431 ")) << request.substr(0, 40);
    EXPECT_TRUE(ClosedByServer(sock)) << request.substr(0, 40);
  }
  EXPECT_TRUE(testsupport::RawExchange(port, "GET /" + head + "\r\n").ends_with("served"));
}

// A handler whose answer's head is larger than any the server writes, beyond what the room kept for
// it holds: its client is told 431 instead of nothing, each time.
TEST(ServerHeads, AnAnswerWhoseHeadFindsNoRoomIsTold431) {
  THttpServer http({}, 1 << 16, [](const httplib::Request &, httplib::Response &response) {
    response.set_header("X-Large", std::string(15500, 'x'));
    response.set_content("served", "text/plain");
  });
  std::error_code error;
  const int port = http.Listen("127.0.0.1", 0, error);
  ASSERT_GT(port, 0) << error.message();
  const std::string request =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + std::string(1000, 'b') + "\r\n\r\n";
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(testsupport::RawExchange(port, request).starts_with("HTTP/1.1 431 ")) << i;
}

} // namespace
} // namespace iw
