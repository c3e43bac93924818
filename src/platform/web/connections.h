// The connections of the HTTP server, over libmicrohttpd. Threads of the server's own, one for each
// event thread, accept the connections, up to a limit, and those few event threads read and write
// every one of them, so an idle or slow client holds no thread; a request read whole runs its
// handler on a bounded pool of threads. A request must arrive whole within a fixed time of its
// start, or its connection is closed, and a connection that stays silent is closed after a few
// seconds. Requests and answers are handed to the handler as cpp-httplib's plain structures.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "platform/web/deadlines.h"

namespace iw {

class THttpServer {
public:
  // Answers a request. For a request whose body is over the server's limit it is called with the
  // response's status set to 413 and the body left out, and with 503 for one whose body finds no
  // room in the memory for bodies being read; otherwise the status is -1 (200 unless the handler
  // sets another). What it raises is answered with a bare 500. A request whose head leaves no room
  // in its connection's memory for the answer's head never reaches it: it is answered 414 or 431,
  // with a bare head, and its connection closed.
  using THandler = std::function<void(const httplib::Request &, httplib::Response &)>;

  THttpServer(TConnectionSettings settings, size_t maxBody, THandler handler);
  // Halts the server.
  ~THttpServer();
  THttpServer(const THttpServer &) = delete;
  THttpServer &operator=(const THttpServer &) = delete;

  // Listens on host:port (port 0: a free one) and serves on the server's own threads; returns the
  // port, or 0 with `error` telling why when the address cannot be bound or the library cannot
  // start.
  int Listen(const std::string &host, int port, std::error_code &error);
  // Stops listening: from then on new connections are refused, and those that waited in the
  // backlog are reset. Lets the requests whose handlers run or are queued finish and send their
  // answers, then closes every connection. Requests still being read are not served.
  void Halt();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace iw
