// HTTP on bare sockets, for tests that must see the server's answer as it comes on the wire (a
// client library would decode its headers) or that choose the address a client comes from.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

namespace testsupport {

// A socket connected to the server's port on 127.0.0.1 from the address `from`, whose reads give
// up after `seconds`; -1, with errno telling why, when it cannot connect.
inline int ConnectTo(int port, const char *from = "127.0.0.1", int seconds = 10) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0)
    return -1;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from, &source.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const timeval timeout{seconds, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // The port is chosen at connect, for this server alone: bound at once, it could not be one
  // that an earlier connection to any server still holds in TIME_WAIT, and thousands of
  // connections run out of ports.
  const int yes = 1;
  setsockopt(sock, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
  if (bind(sock, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0 ||
      connect(sock, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0) {
    const int error = errno;
    close(sock);
    errno = error;
    return -1;
  }
  return sock;
}

inline bool SendAll(int sock, const std::string &data) {
  return send(sock, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

// What comes on the socket until the server closes its side, or the read gives up.
inline std::string ReadToEnd(int sock) {
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, n);
  return answer;
}

// One request on a connection of its own, from `from`; the whole answer until the server closes
// the connection, "" when none came.
inline std::string RawExchange(int port, const std::string &request,
                               const char *from = "127.0.0.1") {
  const int sock = ConnectTo(port, from);
  std::string answer;
  if (sock >= 0 && SendAll(sock, request))
    answer = ReadToEnd(sock);
  if (sock >= 0)
    close(sock);
  return answer;
}

// Open sockets, closed with the object.
struct TSockets {
  TSockets() = default;
  ~TSockets() {
    for (const int sock : fds)
      close(sock);
  }
  TSockets(const TSockets &) = delete;
  TSockets &operator=(const TSockets &) = delete;

  std::vector<int> fds;
};

// Opens `count` connections from `from`, one after another, each asking for the style sheet's
// head; keeps in `kept` those that got their answer and closes the others. Returns how many got
// it.
inline int KeepConnections(int port, const char *from, int count, TSockets &kept) {
  int answered = 0;
  for (int i = 0; i < count; ++i) {
    const int sock = ConnectTo(port, from);
    char head[12] = {};
    if (sock >= 0 && SendAll(sock, "HEAD /static/iw.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") &&
        recv(sock, head, sizeof head, MSG_WAITALL) == sizeof head &&
        std::string(head, sizeof head) == "HTTP/1.1 200") {
      kept.fds.push_back(sock);
      ++answered;
    } else if (sock >= 0) {
      close(sock);
    }
  }
  return answered;
}

// The head of a form post of `length` bytes, with `more` header lines, each ending in CRLF.
inline std::string PostHead(size_t length, const std::string &more = "") {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(length) + "\r\n" + more + "\r\n";
}

// A connection from `from` that has sent the head of a form of `length` bytes and, once the server
// has read the head (it answers "100 Continue" then), `sent` bytes of the form; -1 when the server
// has not read the head within 10 seconds.
inline int StartPost(int port, const char *from, size_t length, size_t sent) {
  const int sock = ConnectTo(port, from);
  if (sock < 0)
    return -1;
  std::string answer;
  char byte;
  if (SendAll(sock, PostHead(length, "Expect: 100-continue\r\n")))
    while (!answer.ends_with("\r\n\r\n") && recv(sock, &byte, 1, 0) == 1)
      answer += byte;
  if (!answer.starts_with("HTTP/1.1 100 ") || !SendAll(sock, std::string(sent, 'a'))) {
    close(sock);
    return -1;
  }
  return sock;
}

} // namespace testsupport
