// New connections on a server that has just served a burst of a thousand kept connections,
// against the same on a fresh server in the same process: each iteration opens 300 connections to
// each, one after another, and asks for the style sheet on each. The two run in turn, after a
// warm-up, so that a busy spell of the machine slows both alike; the ratio is the figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "benchmain.h"
#include "platform/rtl/exceptions.h"
#include "platform/web/server.h"
#include "support/openfiles.h"
#include "support/rawhttp.h"

namespace {

constexpr int Burst = 1000;
constexpr int ConnectionsAnIteration = 300;

const std::string StyleSheet = "GET /static/iw.css HTTP/1.1\r\nHost: 127.0.0.1\r\n";

class TServer {
public:
  TServer() {
    server_.Pool.OnCreateDataModule = [] { return std::make_unique<rtl::TObject>(); };
    server_.Pool.Activate();
    port_ = server_.Start("127.0.0.1", 0);
    if (port_ <= 0)
      throw rtl::Exception("the server could not start");
  }

  // A thousand browsers' kept connections, each after one request, then all closed.
  void ServeABurst() {
    std::vector<int> sockets;
    for (int i = 0; i < Burst; ++i) {
      const int sock = testsupport::ConnectTo(port_);
      if (sock < 0 || !testsupport::SendAll(sock, StyleSheet + "\r\n"))
        throw rtl::Exception("a connection of the burst failed");
      sockets.push_back(sock);
    }
    for (const int sock : sockets) {
      char buffer[4096];
      if (recv(sock, buffer, sizeof buffer, 0) <= 0)
        throw rtl::Exception("no answer on a kept connection");
    }
    for (const int sock : sockets)
      close(sock);
  }

  // New connections, each asking for the style sheet and closing.
  void Connect() const {
    for (int i = 0; i < ConnectionsAnIteration; ++i)
      if (!testsupport::RawExchange(port_, StyleSheet + "Connection: close\r\n\r\n")
               .starts_with("HTTP/1.1 200 "))
        throw rtl::Exception("a new connection was not served");
  }

private:
  iw::TIWServerController server_;
  int port_ = 0;
};

void BM_NewConnectionsAfterABurstAgainstAFreshServer(benchmark::State &state) {
  if (!testsupport::AllowOpenFiles(2 * Burst + 2000)) {
    state.SkipWithError("the open-file limit cannot be raised");
    return;
  }
  TServer afterBurst, fresh;
  afterBurst.ServeABurst();
  afterBurst.Connect(); // the warm-up
  fresh.Connect();
  bench::RunPair(
      state, [&] { afterBurst.Connect(); }, [&] { fresh.Connect(); });
  state.counters["connections"] = ConnectionsAnIteration;
}
BENCHMARK(BM_NewConnectionsAfterABurstAgainstAFreshServer)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
