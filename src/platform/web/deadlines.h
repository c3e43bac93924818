// The deadlines and limits of the server's HTTP connections, kept apart from the connection loop
// so that the server's settings do not bring in the HTTP library.
#pragma once

#include <chrono>
#include <cstddef>

namespace iw {

struct TConnectionSettings {
  // From the first byte of a request to the last byte of its body.
  std::chrono::milliseconds RequestTime = std::chrono::seconds(10);
  // How long a kept connection may wait for its next request, and a new one for its first.
  std::chrono::milliseconds IdleTime = std::chrono::seconds(5);
  // How long one write of an answer may wait for the client to take it.
  std::chrono::milliseconds WriteTime = std::chrono::seconds(5);
  size_t RequestsPerConnection = 1000;
  size_t MaxThreads = 1000;
};

} // namespace iw
