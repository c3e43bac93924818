// The server under floods of connections: thousands of idle, trickling and junk-sending ones do
// not keep a client of another address from its page and its login, nor grow the server's threads,
// and the late ones are closed at their deadline; one address holds no more than its cap of
// connections; and thousands of forms being sent hold a bounded memory.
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
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/controls.h"
#include "support/httpform.h"
#include "support/openfiles.h"
#include "support/rawhttp.h"
#include "support/speed.h"

namespace iw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::AllowOpenFiles;
using testsupport::ConnectTo;
using testsupport::Contains;
using testsupport::HiddenField;
using testsupport::KeepConnections;
using testsupport::PostHead;
using testsupport::RawExchange;
using testsupport::SendAll;
using testsupport::StartPost;
using testsupport::TSockets;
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

// A figure of this process from /proc/self/status, such as "Threads" or "VmRSS" (in kB); -1 when
// there is none.
long StatusFigure(const std::string &name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name + ":"))
      return std::stol(line.substr(name.size() + 1));
  return -1;
}

// The addresses the floods come from, in turn: none is the address of the client that is served
// meanwhile, 127.0.0.2, and each gets a share of the flood below the server's cap of connections
// for one address.
constexpr int FloodAddresses = 8;
std::string FloodAddress(int i) { return "127.0.0." + std::to_string(10 + i % FloodAddresses); }

// What a browser from an address of its own saw: the login page, the time it took, the answer to
// its login, and the page it was shown afterwards.
struct TVisit {
  std::string page;
  double pageSeconds = 0;
  std::string login;
  std::string shown;
};

TVisit VisitAndLogIn(int port, const char *from) {
  TVisit visit;
  const auto asked = Clock::now();
  visit.page =
      RawExchange(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", from);
  visit.pageSeconds = SecondsSince(asked);
  const std::string setCookie = Header(visit.page, "Set-Cookie");
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  const std::string form = UrlEncoded({{"page", HiddenField(visit.page, "page")},
                                       {"token", HiddenField(visit.page, "token")},
                                       {"event", "btLogIn"}});
  visit.login = RawExchange(
      port, PostHead(form.size(), "Connection: close\r\nCookie: " + cookie + "\r\n") + form, from);
  // A login may give the session a new id.
  const std::string renewed =
      Header(visit.login, "Set-Cookie").empty() ? setCookie : Header(visit.login, "Set-Cookie");
  visit.shown = RawExchange(port,
                            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: " +
                                renewed.substr(0, renewed.find(';')) + "\r\n\r\n",
                            from);
  return visit;
}

// A process of its own that floods the server: the open-file limit is each process's, and ours may
// not be raised above the hard limit. It is forked at construction, while this process has no
// other thread, and runs `flood` once Start has given it the server's port, with a pipe to the test
// and one from it; it ends with `flood`, and the object waits for it.
class TFloodProcess {
public:
  using TFlood = std::function<void(int port, int toTest, int fromTest)>;

  explicit TFloodProcess(const TFlood &flood) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
      return;
    child_ = fork();
    if (child_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      int port = 0;
      if (read(toChild[0], &port, sizeof port) == sizeof port)
        flood(port, fromChild[1], toChild[0]);
      _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
  }
  ~TFloodProcess() {
    close(toChild_);
    close(fromChild_);
    if (child_ > 0)
      waitpid(child_, nullptr, 0);
  }
  TFloodProcess(const TFloodProcess &) = delete;
  TFloodProcess &operator=(const TFloodProcess &) = delete;

  bool Start(int port) { return child_ > 0 && Write(port); }
  template <class T> bool Write(const T &value) {
    return write(toChild_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
  }
  // Waits for what the flood writes; false when it ended first.
  template <class T> bool Read(T &value) {
    return read(fromChild_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
  }

private:
  pid_t child_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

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
// How long after its deadline (4 s from the request's start) a late connection may be seen closed:
// the deadline watcher's round and the test's own round over 2,000 connections, many times slower
// under the sanitizers on a busy machine (14.1 s seen under ThreadSanitizer beside two test runs).
constexpr double LateSlack = testsupport::Sanitized ? 25 : 10;

// What the flooding process saw of its connections.
struct TFloodOutcome {
  bool opened = false;
  int idleOpenAtEnd = 0;
  int lateOpenAfterLimit = 0; // late connections still open 30 s after the last was opened
  int lateClosedInTime = 0;   // closed within LateSlack of their deadline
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

// The flood, run in a TFloodProcess: opens the idle and late connections to `port` from the flood's
// addresses, writes a byte to the test once they are open, keeps the late ones sending until the
// server closes them, and writes what it saw to the test. The late ones are watched from their
// connecting on, however long opening the others takes on a busy machine.
void RunFlood(int port, int toTest, int) {
  TFloodOutcome outcome;
  std::vector<int> idle;
  for (int i = 0; i < IdleConnections; ++i)
    if (const int sock = ConnectTo(port, FloodAddress(i).c_str()); sock >= 0)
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
    client.sock = ConnectTo(port, FloodAddress(i).c_str());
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
  const bool told = write(toTest, &byte, 1) == 1;
  driver.join();
  for (int i = 0; i < opened; ++i) {
    const TLateClient &client = late[i];
    if (client.closedAfter < 0)
      ++outcome.lateOpenAfterLimit;
    else if (client.closedAfter < 4 + LateSlack)
      ++outcome.lateClosedInTime;
    if (client.trickles && client.closedAfter >= 0 && client.closedAfter < 3.5)
      ++outcome.tricklingCutEarly;
    double &last = client.trickles ? outcome.lastTricklingClosed : outcome.lastJunkClosed;
    last = std::max(last, client.closedAfter);
  }
  outcome.idleOpenAtEnd =
      static_cast<int>(std::count_if(idle.begin(), idle.end(), [](int s) { return !Closed(s); }));
  if (told && write(toTest, &outcome, sizeof outcome) != sizeof outcome)
    return;
}

TEST_F(Flood, ANewAddressGetsItsPageAndLogsInWhileThousandsOfConnectionsIdleOrTrickle) {
  // Each process holds one end of every connection, and needs room for the rest.
  if (!AllowOpenFiles(IdleConnections + LateConnections + 1000))
    GTEST_SKIP() << "the open-file limit cannot be raised";
  TFloodProcess flood(RunFlood);
  TServerSettings settings;
  settings.Connections.RequestTime = 4s;
  settings.Connections.IdleTime = 120s; // the idle connections stay for the whole test
  const long threadsBefore = StatusFigure("Threads");
  StartServer(settings);
  ASSERT_GT(port, 0);
  ASSERT_TRUE(flood.Start(port));
  char ready = 0;
  ASSERT_TRUE(flood.Read(ready));
  EXPECT_EQ(ready, '1') << "the flood could not open all its connections";

  const TVisit visit = VisitAndLogIn(port, "127.0.0.2");
  const long threadsDuring = StatusFigure("Threads");
  std::printf("with %d idle and %d late connections open: a new address's page in %.0f ms; "
              "the server's threads %ld\n",
              IdleConnections, LateConnections, visit.pageSeconds * 1000,
              threadsDuring - threadsBefore);
  EXPECT_TRUE(visit.page.starts_with("HTTP/1.1 200 OK\r\n")) << visit.page;
  // The aim is under 100 ms; the bound leaves a shared machine room. The server that held a
  // thread per connection took 4 to 40 s, or gave no answer. Under the sanitizers the bound is the
  // client's wait of 10 s for the page: there a single accepting thread, slowed many times over,
  // took about 5 s to drain the flood's backlog on a machine that ran two test runs at once.
  EXPECT_LT(visit.pageSeconds, testsupport::Sanitized ? 10 : 5);
  EXPECT_TRUE(visit.login.starts_with("HTTP/1.1 303 ")) << visit.login;
  EXPECT_TRUE(Contains(visit.shown, "přihlášen")) << visit.shown;
  // The event threads, as many accepting threads, the handler threads and the timers, however
  // many the connections.
  const long bound =
      static_cast<long>(2 * settings.Connections.EventThreads + settings.Connections.MaxThreads) +
      4;
  EXPECT_LE(threadsDuring - threadsBefore, bound) << threadsBefore << " threads before";

  TFloodOutcome outcome;
  ASSERT_TRUE(flood.Read(outcome));
  std::printf("closed after their connecting: the last trickling connection %.1f s, the last "
              "junk-sending one %.1f s\n",
              outcome.lastTricklingClosed, outcome.lastJunkClosed);
  // The deadline is 4 s from the request's start; a junk line is refused at once.
  EXPECT_EQ(outcome.lateOpenAfterLimit, 0) << "late connections open 30 s after the last came";
  EXPECT_EQ(outcome.lateClosedInTime, LateConnections);
  EXPECT_EQ(outcome.tricklingCutEarly, 0) << "trickling requests cut before their deadline";
  EXPECT_EQ(outcome.idleOpenAtEnd, IdleConnections) << "idle ones are kept for their idle time";
}

// An address that opens more connections than its cap: those over it are closed at once, those
// it holds are served, another address logs in meanwhile, and the connections it gives back make
// room again. Without the cap, one address took every connection the open-file limit allowed, and
// every other address waited in vain.
TEST_F(Flood, AnAddressHoldsNoMoreConnectionsThanItsCapWhileAnotherAddressLogsIn) {
  constexpr int Cap = 20;
  TServerSettings settings;
  settings.Connections.MaxConnectionsPerAddress = Cap;
  settings.Connections.IdleTime = 120s; // the held connections stay for the whole test
  StartServer(settings);
  ASSERT_GT(port, 0);
  {
    TSockets held;
    EXPECT_EQ(KeepConnections(port, "127.0.0.1", Cap + 10, held), Cap);

    const TVisit visit = VisitAndLogIn(port, "127.0.0.2");
    EXPECT_TRUE(visit.page.starts_with("HTTP/1.1 200 OK\r\n")) << visit.page;
    EXPECT_TRUE(visit.login.starts_with("HTTP/1.1 303 ")) << visit.login;
    EXPECT_TRUE(Contains(visit.shown, "přihlášen")) << visit.shown;
  }
  // The held ones are closed: the server sees them go within moments, and 10 s is far more.
  TSockets again;
  for (int tick = 0; tick < 100 && again.fds.size() < Cap; ++tick) {
    if (KeepConnections(port, "127.0.0.1", Cap - static_cast<int>(again.fds.size()), again) == 0)
      std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(again.fds.size(), size_t{Cap}) << "connections given back make room for new ones";
  EXPECT_EQ(KeepConnections(port, "127.0.0.1", 1, again), 0) << "and the cap holds again";
}

constexpr int FormConnections = 10000;
// Each sends most of a form of the largest size the server takes.
constexpr size_t FormLength = 65000, FormSent = 60000;

// Forms being sent, run in a TFloodProcess: connections from the flood's addresses each send most
// of a large form, once the server has read its head, and wait. Writes to the test how many it
// holds, and holds them until the test tells it to end, or ends itself.
void SendFormsAndWait(int port, int toTest, int fromTest) {
  TSockets forms;
  for (int i = 0; i < FormConnections; ++i)
    if (const int sock = StartPost(port, FloodAddress(i).c_str(), FormLength, FormSent); sock >= 0)
      forms.fds.push_back(sock);
  const int held = static_cast<int>(forms.fds.size());
  char done = 0;
  if (write(toTest, &held, sizeof held) == sizeof held && read(fromTest, &done, 1) < 0)
    return;
}

// The bytes that the sockets of this process's server on `port` have received and the server has
// not read yet.
long UnreadBytes(int port) {
  std::ifstream table("/proc/net/tcp");
  long unread = 0;
  std::string line;
  std::getline(table, line); // the titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    if (state == "01" && std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == port)
      unread += std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return unread;
}

// Ten thousand connections from several addresses, each sending most of a 64 KiB form and waiting:
// the server's memory stays bounded, a whole form as large gets the error page with 503, and
// another address logs in. Without a bound, each held its form and the library's memory for the
// connection, and the server grew by over 800 MB; bounded, by under 200 MB.
TEST_F(Flood, FormsBeingSentOnThousandsOfConnectionsHoldABoundedMemory) {
  if (!AllowOpenFiles(FormConnections + 1000))
    GTEST_SKIP() << "the open-file limit cannot be raised";
  TFloodProcess flood(SendFormsAndWait);
  TServerSettings settings;
  // The forms are never finished: they stay for the whole test.
  settings.Connections.RequestTime = 120s;
  settings.Connections.IdleTime = 120s;
  StartServer(settings);
  ASSERT_GT(port, 0);
  const long before = StatusFigure("VmRSS");
  ASSERT_TRUE(flood.Start(port));
  int held = 0;
  ASSERT_TRUE(flood.Read(held));
  EXPECT_EQ(held, FormConnections) << "forms whose head the server did not read";
  // Once the server has read all that was sent, within a minute on a busy machine, it holds what
  // it will hold.
  for (int tick = 0; tick < 600 && UnreadBytes(port) > 0; ++tick)
    std::this_thread::sleep_for(100ms);
  const long during = StatusFigure("VmRSS");

  const std::string large = RawExchange(
      port, PostHead(FormLength, "Connection: close\r\n") + std::string(FormLength, 'a'),
      "127.0.0.2");
  const TVisit visit = VisitAndLogIn(port, "127.0.0.2");
  EXPECT_TRUE(flood.Write('1'));
  std::printf("with %d forms being sent: the server's resident memory %.0f MB, %.0f MB before\n",
              held, during / 1024.0, before / 1024.0);
  EXPECT_TRUE(large.starts_with("HTTP/1.1 503 ")) << large.substr(0, 200);
  EXPECT_TRUE(Contains(large, "zkuste to prosím za chvíli znovu")) << large;
  EXPECT_TRUE(visit.login.starts_with("HTTP/1.1 303 ")) << visit.login;
  EXPECT_TRUE(Contains(visit.shown, "přihlášen")) << visit.shown;
  // The sanitizers' own memory says nothing of the server's.
  if (!testsupport::Sanitized) {
    EXPECT_LT(during - before, 300 << 10) << "kB";
  }
}

} // namespace
} // namespace iw
