// The connections of the HTTP server: the library's request handling over a connection loop of
// our own. The library would hold one thread of a fixed pool per open connection for as long as a
// client cares to trickle its request; here every connection gets a thread of a pool that grows
// when all are busy, a request must arrive whole within a fixed time of its first byte, and a kept
// connection that idles is closed after a few seconds.
#pragma once

#include <httplib.h>

#include <atomic>
#include <string>

#include "platform/web/deadlines.h"

namespace iw {

class THttpServer : public httplib::Server {
public:
  explicit THttpServer(TConnectionSettings settings) : settings_(settings) {}
  // Closes the listening socket.
  ~THttpServer() override;
  THttpServer(const THttpServer &) = delete;
  THttpServer &operator=(const THttpServer &) = delete;

  // Binds to host:port (port 0: a free one) and listens; returns the port, or 0 when the address
  // cannot be bound.
  int Bind(const std::string &host, int port);
  // Accepts connections on the bound socket until Halt and serves each on a thread of its own;
  // returns once every connection has ended.
  void Serve();
  // Stops accepting, ends idle connections and lets the requests in progress finish. Safe from
  // any thread, before or during Serve.
  void Halt();

private:
  void Connection(socket_t sock);

  const TConnectionSettings settings_;
  std::atomic<bool> halted_ = false;
};

} // namespace iw
