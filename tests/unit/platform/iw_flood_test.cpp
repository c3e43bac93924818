// The server under floods of connections: thousands of idle, trickling and junk-sending ones do
// not keep a client of another address from its page and its login, nor grow the server's threads,
// and the late ones are closed at their deadline.
#include "platform/web/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/controls.h"
#include "support/httpform.h"
#include "support/openfiles.h"
#include "support/rawhttp.h"

namespace iw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::AllowOpenFiles;
using testsupport::ConnectTo;
using testsupport::Contains;
using testsupport::HiddenField;
using testsupport::RawExchange;
using testsupport::SendAll;
using testsupport::UrlEncoded;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class TLoginPage : public TIWAppForm {
public:
  TLoginPage() : TIWAppForm("fLogin") {
    OnEvent("btLogIn", [this] {
      TSession::Current().SetLoggedIn(true);
      lbWho.Caption = "přihlášen";
    });
  }
  TIWLabel lbWho{*this, "lbWho", "host"};
};

// The value of a header of an answer, or "".
std::string Header(const std::string &answer, const std::string &name) {
  const size_t at = answer.find("\r\n" + name + ": ");
  if (at == std::string::npos)
    return {};
  const size_t value = at + name.size() + 4;
  return answer.substr(value, answer.find("\r\n", value) - value);
}

// Whether the server has closed the connection; the bytes it sent are read and dropped.
bool Closed(int sock) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
      continue;
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

int ThreadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Threads:"))
      return std::stoi(line.substr(8));
  return -1;
}

class Flood : public ::testing::Test {
protected:
  void StartServer(TServerSettings settings) {
    server = std::make_unique<TIWServerController>(std::move(settings));
    server->Pool.OnCreateDataModule = [] { return std::make_unique<rtl::TObject>(); };
    server->Pool.Activate();
    server->StartPage = [] { return std::make_unique<TLoginPage>(); };
    port = server->Start("127.0.0.1", 0);
  }

  std::unique_ptr<TIWServerController> server;
  int port = 0;
};

constexpr int IdleConnections = 10000, LateConnections = 2000;

// What the flooding process saw of its connections.
struct TFloodOutcome {
  bool opened = false;
  int idleOpenAtEnd = 0;
  int lateOpenAfterLimit = 0; // late connections still open 30 s after the last was opened
  int lateClosedInTime = 0;   // closed within 4 + 10 s of their connecting
  int tricklingCutEarly = 0;  // closed within 3.5 s of their connecting
  // The longest time from connecting to closing, in seconds, of each kind.
  double lastTricklingClosed = 0;
  double lastJunkClosed = 0;
};

// A late client: a header byte every 500 ms, or a junk line every 2 s, on a new connection or
// after the first line of a request.
struct TLateClient {
  int sock = -1;
  bool trickles = false;
  Clock::time_point connected;
  double closedAfter = -1;
};

// The flood, run in a process of its own (the open-file limit is each process's, and ours may not
// be raised above the hard limit): opens the idle and late connections to `port`, writes a byte to
// `ready` once they are open, keeps the late ones sending until the server closes them, and
// writes what it saw to `report`. The late ones are watched from their connecting on, however long
// opening the others takes on a busy machine.
void RunFlood(int port, int ready, int report) {
  TFloodOutcome outcome;
  std::vector<int> idle;
  for (int i = 0; i < IdleConnections; ++i)
    if (const int sock = ConnectTo(port); sock >= 0)
      idle.push_back(sock);
  std::vector<TLateClient> late(LateConnections);
  std::atomic<int> opened = 0;
  std::atomic<bool> allOpened = false;
  std::thread driver([&] {
    std::optional<Clock::time_point> lastOpened;
    for (int tick = 1; !lastOpened || Clock::now() < *lastOpened + 30s; ++tick) {
      std::this_thread::sleep_for(500ms);
      if (allOpened && !lastOpened)
        lastOpened = Clock::now();
      const int count = opened;
      bool open = !allOpened;
      for (int i = 0; i < count; ++i) {
        TLateClient &client = late[i];
        if (client.closedAfter >= 0)
          continue;
        const bool sends = client.trickles || tick % 4 == 0;
        if (Closed(client.sock) ||
            (sends && !SendAll(client.sock, client.trickles ? "a" : "X\r\n")))
          client.closedAfter = SecondsSince(client.connected);
        else
          open = true;
      }
      if (!open)
        break;
    }
  });
  for (int i = 0; i < LateConnections; ++i) {
    TLateClient &client = late[opened];
    client.sock = ConnectTo(port);
    if (client.sock < 0)
      continue;
    client.connected = Clock::now();
    client.trickles = i % 2 == 0;
    const char *first[] = {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", "X\r\n",
                           "GET / HTTP/1.1\r\nX\r\n"};
    SendAll(client.sock, first[client.trickles ? 0 : i % 4 == 1 ? 1 : 2]);
    ++opened;
  }
  allOpened = true;
  outcome.opened = idle.size() == IdleConnections && opened == LateConnections;
  const char byte = outcome.opened ? '1' : '0';
  const bool told = write(ready, &byte, 1) == 1;
  driver.join();
  for (int i = 0; i < opened; ++i) {
    const TLateClient &client = late[i];
    if (client.closedAfter < 0)
      ++outcome.lateOpenAfterLimit;
    else if (client.closedAfter < 4 + 10)
      ++outcome.lateClosedInTime;
    if (client.trickles && client.closedAfter >= 0 && client.closedAfter < 3.5)
      ++outcome.tricklingCutEarly;
    double &last = client.trickles ? outcome.lastTricklingClosed : outcome.lastJunkClosed;
    last = std::max(last, client.closedAfter);
  }
  outcome.idleOpenAtEnd =
      static_cast<int>(std::count_if(idle.begin(), idle.end(), [](int s) { return !Closed(s); }));
  if (told && write(report, &outcome, sizeof outcome) != sizeof outcome)
    return;
}

TEST_F(Flood, ANewAddressGetsItsPageAndLogsInWhileThousandsOfConnectionsIdleOrTrickle) {
  // Each process holds one end of every connection, and needs room for the rest.
  if (!AllowOpenFiles(IdleConnections + LateConnections + 1000))
    GTEST_SKIP() << "the open-file limit cannot be raised";
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  // Forked while this process has no other thread.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int floodPort = 0;
    if (read(toChild[0], &floodPort, sizeof floodPort) == sizeof floodPort)
      RunFlood(floodPort, fromChild[1], fromChild[1]);
    _exit(0);
  }
  close(toChild[0]);
  close(fromChild[1]);

  TServerSettings settings;
  settings.Connections.RequestTime = 4s;
  settings.Connections.IdleTime = 120s; // the idle connections stay for the whole test
  const int threadsBefore = ThreadsOfThisProcess();
  StartServer(settings);
  ASSERT_GT(port, 0);
  ASSERT_EQ(write(toChild[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  char ready = 0;
  ASSERT_EQ(read(fromChild[0], &ready, 1), 1);
  EXPECT_EQ(ready, '1') << "the flood could not open all its connections";

  // A browser from another address: the page, then a login.
  const auto asked = Clock::now();
  const std::string page = RawExchange(
      port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "127.0.0.2");
  const double pageSeconds = SecondsSince(asked);
  const int threadsDuring = ThreadsOfThisProcess();
  const std::string setCookie = Header(page, "Set-Cookie");
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  const std::string form = UrlEncoded({{"page", HiddenField(page, "page")},
                                       {"token", HiddenField(page, "token")},
                                       {"event", "btLogIn"}});
  const std::string login =
      RawExchange(port,
                  "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: " + cookie +
                      "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      std::to_string(form.size()) + "\r\n\r\n" + form,
                  "127.0.0.2");
  // A login may give the session a new id.
  const std::string renewed =
      Header(login, "Set-Cookie").empty() ? setCookie : Header(login, "Set-Cookie");
  const std::string shown = RawExchange(port,
                                        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                                        "close\r\nCookie: " +
                                            renewed.substr(0, renewed.find(';')) + "\r\n\r\n",
                                        "127.0.0.2");
  std::printf("with %d idle and %d late connections open: a new address's page in %.0f ms; "
              "the server's threads %d\n",
              IdleConnections, LateConnections, pageSeconds * 1000, threadsDuring - threadsBefore);
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  // The aim is under 100 ms; the bound leaves a shared machine room. The server that held a
  // thread per connection took 4 to 40 s, or gave no answer.
  EXPECT_LT(pageSeconds, 5);
  EXPECT_TRUE(login.starts_with("HTTP/1.1 303 ")) << login;
  EXPECT_TRUE(Contains(shown, "přihlášen")) << shown;
  // The event threads, the handler threads and the timers, however many the connections.
  const int bound =
      static_cast<int>(settings.Connections.EventThreads + settings.Connections.MaxThreads) + 4;
  EXPECT_LE(threadsDuring - threadsBefore, bound) << threadsBefore << " threads before";

  TFloodOutcome outcome;
  ASSERT_EQ(read(fromChild[0], &outcome, sizeof outcome), static_cast<ssize_t>(sizeof outcome));
  waitpid(child, nullptr, 0);
  close(toChild[1]);
  close(fromChild[0]);
  std::printf("closed after their connecting: the last trickling connection %.1f s, the last "
              "junk-sending one %.1f s\n",
              outcome.lastTricklingClosed, outcome.lastJunkClosed);
  // The deadline is 4 s from the request's start; a junk line is refused at once.
  EXPECT_EQ(outcome.lateOpenAfterLimit, 0) << "late connections open 30 s after the last came";
  EXPECT_EQ(outcome.lateClosedInTime, LateConnections);
  EXPECT_EQ(outcome.tricklingCutEarly, 0) << "trickling requests cut before their deadline";
  EXPECT_EQ(outcome.idleOpenAtEnd, IdleConnections) << "idle ones are kept for their idle time";
}

} // namespace
} // namespace iw
