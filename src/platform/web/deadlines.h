// The deadlines and limits of the server's HTTP connections, kept apart from the connection code
// so that the server's settings do not bring in the HTTP libraries.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

namespace iw {

struct TConnectionSettings {
  // From the start of a request to the last byte of its body.
  std::chrono::milliseconds RequestTime = std::chrono::seconds(10);
  // How long a connection may stay silent: a kept one waiting for its next request, a new one for
  // its first, and a client that does not take its answer. Counted in whole seconds.
  std::chrono::milliseconds IdleTime = std::chrono::seconds(5);
  // The threads that read and write every connection: one per processor, at least two.
  size_t EventThreads = std::max(2u, std::thread::hardware_concurrency());
  // The threads that run the handlers of requests read whole; a request that finds them all busy
  // waits for one.
  size_t MaxThreads = 64;
  // How many connections one client address may hold at once; one over it is closed as it comes.
  // An office behind one address, hundreds of browsers each keeping a few connections, stays
  // below it. An address never holds more than half of MaxConnections, so that another address
  // always finds one.
  size_t MaxConnectionsPerAddress = 2000;
  // How many connections the server holds at once; further ones wait in the system's backlog until
  // one closes. 0: as many as the open-file limit leaves room for when the server starts.
  size_t MaxConnections = 0;
  // How many bytes the bodies of the requests being read may hold together. A body that would
  // pass it is read and dropped, and refused with 503; bodies of a few kilobytes, as the
  // application's forms are, never count. Tens of megabytes hold hundreds of bodies at the largest
  // size the server takes.
  size_t BodyMemory = 32 << 20;
};

} // namespace iw
