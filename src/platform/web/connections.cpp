// The connection side of the HTTP server: the listening socket and the threads that accept from
// it, libmicrohttpd's event threads, the handler threads, the deadline of a request, gzip, and the
// handing over of requests and answers between the library and the handler.
//
// The server accepts its connections itself and hands each to the library, which never sees the
// listening socket. The library's own way of ceasing to accept, MHD_quiesce_daemon, takes the
// socket out of each event thread's epoll set while that thread may be doing the same, and aborts
// the process when it comes second. Stopping to accept is then ours: shut the socket, which
// refuses new connections at once and wakes the accepting threads, join those threads, and close.
#include "platform/web/connections.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/web/handlerthreads.h"

namespace iw {

namespace {

using Clock = std::chrono::steady_clock;

struct TExchange;

// An open connection: its socket, by when it must have sent the request it is on whole, and the
// event thread that serves it.
struct TLink {
  int fd;
  Clock::time_point deadline;
  MHD_Connection *connection;
  std::thread::id thread;
  bool cut = false;
  TExchange *exchange = nullptr; // the request it is on, from its first line to its end
};

// A body up to this size takes no room in the budget of bodies being read: the application's forms
// send a few hundred bytes, and such bodies hold no more than the requests' heads do.
constexpr size_t SmallBody = 4 << 10;

// The library's memory of each connection, which holds the request's head, its cookies taken
// apart, and the answer's head. Half the library's default of 32 KiB: a browser's head of about a
// kilobyte with our cookies fits many times over; each connection that reads a body holds about
// 8 KB less. A head that leaves no room for the answer's is refused before any page runs (see
// HeadRefusal), which puts the ceiling of a served head about AnswerHeadRoom lower than the
// memory: more memory per connection would raise it, at 4 KiB more for every connection kept,
// idle or not, for heads that no browser sends.
constexpr size_t ConnectionMemory = 16 << 10;

// The room a request must leave in its connection's memory for the head of its answer: the largest
// the server writes, a failed login's, whose page cookie carries back the typed name of up to 255
// characters, is about 1.9 KB with characters of four bytes; the rest are about 300 to 800 bytes.
constexpr size_t AnswerHeadRoom = 2 << 10;

// What the library takes of a connection's memory for each header, cookie and argument of a
// request that it has taken apart, and for each block it hands out, at most.
constexpr size_t RecordSize = 64;
constexpr size_t BlockAlignment = 16;

// How long a halt waits for the library to close the connections it has cut.
constexpr std::chrono::seconds ClosingTime(5);

// The room left for the bodies of the requests being read, shared by every connection.
class TBodyRoom {
public:
  explicit TBodyRoom(size_t bytes) : left_(bytes) {}

  // Takes `bytes`, if they are left.
  bool Take(size_t bytes) {
    size_t left = left_.load(std::memory_order_relaxed);
    do {
      if (left < bytes)
        return false;
    } while (!left_.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed));
    return true;
  }
  void Give(size_t bytes) { left_.fetch_add(bytes, std::memory_order_relaxed); }

private:
  std::atomic<size_t> left_;
};

// A request from its first line to its answer's last byte.
struct TExchange {
  TExchange(TLink *link, TBodyRoom &room) : link(link), room(room) {}
  ~TExchange() { DropBody(); }
  TExchange(const TExchange &) = delete;
  TExchange &operator=(const TExchange &) = delete;

  // Makes the body's share of the room `length` bytes; false, with nothing taken, when the room
  // has not as much left.
  bool Reserve(size_t length) {
    if (length <= SmallBody || length <= reserved)
      return true;
    if (!room.Take(length - reserved))
      return false;
    reserved = length;
    return true;
  }
  // Frees the body's memory and gives its share of the room back.
  void DropBody() {
    std::string().swap(body);
    room.Give(reserved);
    reserved = 0;
  }

  TLink *const link;
  TBodyRoom &room;
  bool started = false;
  bool dispatched = false;
  // Set when the request is refused: 414 or 431 for a head that leaves no room for the answer's,
  // 413 for a body over the server's limit, 503 for one without room. The rest of the body is
  // read and dropped, and the refusal answered at its end.
  int refusal = 0;
  std::string body;
  size_t reserved = 0; // the body's share of the room
  httplib::Request request;
  httplib::Response response;
  // Set by the handler's thread once the response is complete.
  std::atomic<bool> answered = false;
};

// Whether the library's client compressed answers of this type: text, and text in other clothes.
bool Compressible(const std::string &type) {
  static constexpr std::string_view textual[] = {"image/svg+xml", "application/javascript",
                                                 "application/json", "application/xml",
                                                 "application/xhtml+xml"};
  return (type.starts_with("text/") && !type.starts_with("text/event-stream")) ||
         std::any_of(std::begin(textual), std::end(textual),
                     [&type](std::string_view t) { return type.starts_with(t); });
}

// The data gzipped, or nothing when zlib cannot do it (the answer then goes uncompressed).
std::optional<std::string> Gzip(const std::string &data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::string packed(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END)
    return std::nullopt;
  return packed;
}

// The connection whose answer this thread handed to the library last.
thread_local MHD_Connection *queuedOnThisThread = nullptr;

// The request line this thread is taking apart, from the library's first look at it to the
// unescaping of its path, the library's last step with it; in between, the library takes its
// arguments apart.
struct TRequestLine {
  TLink *link = nullptr;
  const char *uri = nullptr;
};
thread_local TRequestLine lineOnThisThread;

// The bytes of a request's header values and keys of one kind that the library has taken apart.
struct TValueBytes {
  size_t count = 0;
  size_t cookies = 0; // of the Cookie headers' values
  size_t text = 0;    // of the keys and values
};

MHD_Result CountValue(void *cls, MHD_ValueKind, const char *key, const char *value) {
  auto &bytes = *static_cast<TValueBytes *>(cls);
  const size_t valueSize = value ? std::strlen(value) : 0;
  ++bytes.count;
  bytes.text += std::strlen(key) + valueSize;
  if (::strcasecmp(key, MHD_HTTP_HEADER_COOKIE) == 0)
    bytes.cookies += (valueSize + 1 + BlockAlignment - 1) / BlockAlignment * BlockAlignment;
  return MHD_YES;
}

// 0 when the request, whose head has come whole, leaves room in its connection's memory for the
// head of its answer; else the status that refuses it, 414 when its URI makes the larger part of
// its head and 431 when its headers do. The library holds the head as it came, a copy of each
// Cookie header, which it takes apart in its copy, and a record for each header, cookie and
// argument; the answer's head must fit into the rest, or the library closes the connection
// without a word after the page has run.
unsigned HeadRefusal(MHD_Connection *connection, const char *url) {
  const auto *head = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  TValueBytes headers, cookies, arguments;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &CountValue, &headers);
  MHD_get_connection_values(connection, MHD_COOKIE_KIND, &CountValue, &cookies);
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CountValue, &arguments);
  const size_t headSize = head ? head->header_size : 0;
  const size_t held =
      headSize + headers.cookies + RecordSize * (headers.count + cookies.count + arguments.count);
  if (held + AnswerHeadRoom <= ConnectionMemory)
    return 0;
  const size_t uri = std::strlen(url) + arguments.text + 2 * arguments.count;
  return 2 * uri > headSize ? MHD_HTTP_URI_TOO_LONG : MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE;
}

// Writes a bare answer of `status` on the socket, which takes nothing of the library's memory, and
// shuts the socket's sending side: the library can send nothing more on it, and closes it.
void AnswerOnSocket(int fd, unsigned status) {
  const char *reason = MHD_get_reason_phrase_for(status);
  const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + (reason ? reason : "") +
                             "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
}

std::string AddressText(const sockaddr *address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address && address->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text,
                sizeof text);
  else if (address && address->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text,
                sizeof text);
  return text;
}

// A socket listening on host:port with SO_REUSEADDR, which lets a restarted server take its port
// back at once; never SO_REUSEPORT, which would let a second server share the port unnoticed.
// The backlog is the system's largest: a burst of new connections, and those over the server's
// limit, wait rather than being dropped. Blocking: the accepting thread sleeps in accept() until a
// client comes or the socket is shut. Returns -1, with `error` telling why, when no address of the
// host can be bound.
int ListeningSocket(const std::string &host, int port, std::error_code &error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints,
                    &found) != 0) {
    // A name that names no address names none of this machine's.
    error = std::make_error_code(std::errc::address_not_available);
    return -1;
  }
  int sock = -1;
  for (const addrinfo *a = found; a && sock < 0; a = a->ai_next) {
    sock = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (sock < 0) {
      error = std::error_code(errno, std::system_category());
      continue;
    }
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(sock, a->ai_addr, a->ai_addrlen) != 0 || ::listen(sock, SOMAXCONN) != 0) {
      error = std::error_code(errno, std::system_category());
      ::close(sock);
      sock = -1;
    }
  }
  ::freeaddrinfo(found);
  return sock;
}

int LocalPort(int sock) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return 0;
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
  return 0;
}

// As many connections as the open-file limit leaves room for, keeping some files for the
// database, the log and the downloads.
size_t OpenFileConnections() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return 1000;
  const rlim_t reserve = std::min<rlim_t>(256, limit.rlim_cur / 4);
  return static_cast<size_t>(std::min<rlim_t>(limit.rlim_cur - reserve, 1u << 20));
}

// Whether accept() failed for want of files or memory, which only a closed connection gives back.
bool OutOfRoom(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

struct THttpServer::Impl {
  Impl(TConnectionSettings settings, size_t maxBody, THandler handler)
      : settings(settings), maxBody(maxBody), handler(std::move(handler)),
        handlers(settings.MaxThreads), bodyRoom(settings.BodyMemory) {}

  // --- the library's callbacks; `cls` is the Impl

  static void Notify(void *cls, MHD_Connection *connection, void **socketContext,
                     MHD_ConnectionNotificationCode code) {
    auto &self = *static_cast<Impl *>(cls);
    std::lock_guard lock(self.linksMutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      auto *link = new TLink{info ? info->connect_fd : -1, self.WaitingDeadline(), connection,
                             std::this_thread::get_id()};
      self.links.insert(link);
      *socketContext = link;
    } else if (auto *link = static_cast<TLink *>(*socketContext)) {
      // The library tells of the close before it closes the socket, so the watcher never shuts
      // a socket that has been given to a newer connection.
      self.links.erase(link);
      self.heads.erase(link);
      // A request whose line the library refused while taking its arguments apart is never ended
      // by the library: it ends with its connection.
      delete link->exchange;
      delete link;
      *socketContext = nullptr;
      if (self.stopping && self.links.empty())
        self.drained.notify_all();
      self.Closed();
    }
  }

  // Called when a request's first line has arrived: from here, the request has its own time.
  static void *RequestStarted(void *cls, const char *uri, MHD_Connection *connection) {
    auto &self = *static_cast<Impl *>(cls);
    auto *exchange = new TExchange(LinkOf(connection), self.bodyRoom);
    // A line without a URI has no arguments, and nothing of it is unescaped.
    lineOnThisThread = {uri ? exchange->link : nullptr, uri};
    if (exchange->link) {
      std::lock_guard lock(self.linksMutex);
      exchange->link->deadline =
          std::min(exchange->link->deadline, Clock::now() + self.settings.RequestTime);
      exchange->link->exchange = exchange;
      self.heads.insert(exchange->link);
    }
    return exchange;
  }

  // The library's own unescaping, which also ends the request line's taking apart when it is
  // handed the line's path.
  static size_t Unescape(void *, MHD_Connection *, char *text) {
    if (text == lineOnThisThread.uri)
      lineOnThisThread = {};
    return MHD_http_unescape(text);
  }

  static void RequestEnded(void *cls, MHD_Connection *, void **requestContext,
                           MHD_RequestTerminationCode) {
    auto &self = *static_cast<Impl *>(cls);
    auto *exchange = static_cast<TExchange *>(*requestContext);
    *requestContext = nullptr;
    if (!exchange)
      return;
    {
      std::lock_guard lock(self.linksMutex);
      if (exchange->link) {
        exchange->link->deadline = self.WaitingDeadline();
        exchange->link->exchange = nullptr;
      }
      if (exchange->dispatched && --self.inFlight == 0)
        self.drained.notify_all();
    }
    delete exchange;
  }

  static MHD_Result Access(void *cls, MHD_Connection *connection, const char *url,
                           const char *method, const char *, const char *data, size_t *size,
                           void **requestContext) {
    auto &self = *static_cast<Impl *>(cls);
    auto *exchange = static_cast<TExchange *>(*requestContext);
    if (!exchange)
      return MHD_NO;
    if (!exchange->started) {
      exchange->started = true;
      if (exchange->link) {
        std::lock_guard lock(self.linksMutex);
        self.heads.erase(exchange->link);
      }
      // Refused before the handler runs, once its body is read and dropped.
      exchange->refusal = HeadRefusal(connection, url);
      // A body of a known length has its room from the start, and holds no more memory.
      if (const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                           MHD_HTTP_HEADER_CONTENT_LENGTH))
        if (const auto bytes = std::strtoull(length, nullptr, 10); self.Admit(*exchange, bytes))
          exchange->body.reserve(bytes);
      return MHD_YES;
    }
    if (*size != 0) {
      // A refused body is read and dropped, within the request's time, and refused at its end: a
      // browser that is still sending when the answer comes and the connection closes shows a
      // broken connection instead of the page.
      if (self.Admit(*exchange, exchange->body.size() + *size))
        exchange->body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    if (exchange->answered.load(std::memory_order_acquire))
      return self.Send(connection, *exchange);
    if (exchange->refusal)
      return self.Refuse(connection, *exchange, url, method);
    return self.Dispatch(connection, *exchange, url, method);
  }

  // Whether the request's body may grow to `length` bytes; if not, the body is refused and
  // dropped.
  bool Admit(TExchange &exchange, unsigned long long length) const {
    if (exchange.refusal == 0) {
      if (length > maxBody)
        exchange.refusal = 413;
      else if (!exchange.Reserve(length))
        exchange.refusal = 503;
      else
        return true;
    }
    exchange.DropBody();
    return false;
  }

  // Each of the library's messages, on the event thread that serves the connection they are
  // about. Two of them are answered here, on the connection's socket, whose sending side is then
  // shut: the library can no longer send on it, and closes the connection.
  //
  // libmicrohttpd 0.9.75 (Debian 12's) writes the status line and the headers of an error answer
  // of its own twice when it refuses a request after reading its head whole: a Content-Length
  // that is no number (400) or too large a one (413), or more cookies than a connection's memory
  // holds (431). Such a request never reaches the handler, and the library's message of the
  // refusal is the one call into this code between its refusal and its writing. There the
  // connection gets the answer once, from here. Arguments of a request line that fill the
  // connection's memory are refused with 431 too, and that refusal never goes out: the library
  // loses its way with the connection, which then hangs without a word until its deadline. Its
  // client is answered from here, and the library, which can no longer send, closes it.
  //
  // When the head of an answer finds no room in the connection's memory, the library closes the
  // connection without a word. HeadRefusal refuses the requests that would leave no such room
  // before their handler runs; should it miss one, its client gets 431 rather than nothing.
  static void Logged(void *cls, const char *format, va_list arguments) {
    char text[128];
    std::vsnprintf(text, sizeof text, format, arguments);
    auto &self = *static_cast<Impl *>(cls);
    unsigned status = 0;
    if (std::sscanf(text, "Error processing request (HTTP response code is %u", &status) == 1)
      self.AnswerRefusedHead(status);
    else if (std::string_view(text).starts_with(
                 "Closing connection (failed to create response header)"))
      self.AnswerUnsentHead();
  }

  // Answers `status` on the connection of this thread whose request line is being taken apart, or
  // else whose request's head has come whole and not reached the handler; there is at most one,
  // the one the thread is on. A head refused before it came whole, outside its request line, is
  // answered once by the library itself, and is left to it.
  void AnswerRefusedHead(unsigned status) {
    std::lock_guard lock(linksMutex);
    if (TLink *line = std::exchange(lineOnThisThread.link, nullptr); line && heads.contains(line)) {
      AnswerOnSocket(line->fd, status);
      heads.erase(line);
      return;
    }
    const auto thread = std::this_thread::get_id();
    for (TLink *link : heads) {
      if (link->thread != thread)
        continue;
      const auto *head =
          MHD_get_connection_info(link->connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
      if (!head || head->header_size == 0)
        continue;
      AnswerOnSocket(link->fd, status);
      heads.erase(link);
      return;
    }
  }

  // Answers 431 on the connection whose answer this thread has just handed to the library, whose
  // head the library could not make: the request left it no room.
  void AnswerUnsentHead() {
    std::lock_guard lock(linksMutex);
    const auto thread = std::this_thread::get_id();
    for (TLink *link : links)
      if (link->thread == thread && link->connection == queuedOnThisThread) {
        AnswerOnSocket(link->fd, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);
        return;
      }
  }

  // --- the steps of a request

  static TLink *LinkOf(MHD_Connection *connection) {
    const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<TLink *>(info->socket_context) : nullptr;
  }

  // The deadline of a connection that waits for a request: silent, it is closed by the library
  // after IdleTime; one that trickles the first line of its request gets the request's time too.
  Clock::time_point WaitingDeadline() const {
    return Clock::now() + settings.IdleTime + settings.RequestTime;
  }

  // Adds a header or a query argument of the request to `map`; a name without a value gets "".
  template <class Map>
  static MHD_Result AddValue(void *map, MHD_ValueKind, const char *key, const char *value) {
    static_cast<Map *>(map)->emplace(key, value ? value : "");
    return MHD_YES;
  }

  static void Fill(MHD_Connection *connection, TExchange &exchange, const char *url,
                   const char *method) {
    httplib::Request &request = exchange.request;
    request.method = method;
    request.path = url;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &AddValue<httplib::Headers>,
                              &request.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &AddValue<httplib::Params>,
                              &request.params);
    const auto *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request.remote_addr = AddressText(info ? info->client_addr : nullptr);
    request.body = std::move(exchange.body);
    // The same decoding of a form as the library's own server gives.
    if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
      httplib::detail::parse_query_text(request.body, request.params);
  }

  MHD_Result Dispatch(MHD_Connection *connection, TExchange &exchange, const char *url,
                      const char *method) {
    Fill(connection, exchange, url, method);
    {
      std::lock_guard lock(linksMutex);
      if (stopping)
        return MHD_NO;
      ++inFlight;
      exchange.dispatched = true;
      // Read whole: the time its handler and its answer take is not the client's.
      if (exchange.link)
        exchange.link->deadline = Clock::time_point::max();
    }
    MHD_suspend_connection(connection);
    try {
      handlers.Run([this, connection, &exchange] {
        Answer(exchange);
        exchange.answered.store(true, std::memory_order_release);
        MHD_resume_connection(connection);
      });
    } catch (const std::system_error &) {
      exchange.response.status = 503;
      exchange.answered.store(true, std::memory_order_release);
      MHD_resume_connection(connection);
    }
    return MHD_YES;
  }

  // A refused body gets the handler's answer; a refused head gets a bare one, whose head is the
  // shortest, and the connection closes after it, since the next request would bring the same head.
  MHD_Result Refuse(MHD_Connection *connection, TExchange &exchange, const char *url,
                    const char *method) {
    exchange.response.status = exchange.refusal;
    if (exchange.refusal == MHD_HTTP_URI_TOO_LONG ||
        exchange.refusal == MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE) {
      exchange.response.set_header(MHD_HTTP_HEADER_CONNECTION, "close");
      return Send(connection, exchange);
    }
    Fill(connection, exchange, url, method);
    Answer(exchange);
    return Send(connection, exchange);
  }

  // Runs the handler and packs its answer for the browsers that take gzip; on the handler's
  // thread, which the event threads then need not spend on it.
  void Answer(TExchange &exchange) const {
    httplib::Response &answer = exchange.response;
    try {
      handler(exchange.request, answer);
    } catch (...) {
      answer = httplib::Response();
      answer.status = 500;
    }
    if (answer.body.empty() || !Compressible(answer.get_header_value("Content-Type")))
      return;
    // The answer depends on what the browser accepts, whichever way it goes: a cache between the
    // server and the browsers must not hand the gzipped one to a browser that did not ask for it.
    answer.set_header("Vary", "Accept-Encoding");
    if (exchange.request.get_header_value("Accept-Encoding").find("gzip") != std::string::npos)
      if (auto packed = Gzip(answer.body)) {
        answer.body = std::move(*packed);
        answer.set_header("Content-Encoding", "gzip");
      }
  }

  MHD_Result Send(MHD_Connection *connection, const TExchange &exchange) {
    const httplib::Response &answer = exchange.response;
    MHD_Response *response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char *>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
      return MHD_NO;
    for (const auto &[name, value] : answer.headers)
      MHD_add_response_header(response, name.c_str(), value.c_str());
    if (Stopping() && !answer.has_header(MHD_HTTP_HEADER_CONNECTION))
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    // The library makes the answer's head right after it takes the answer, on this thread.
    queuedOnThisThread = connection;
    const MHD_Result queued = MHD_queue_response(
        connection, answer.status < 0 ? 200u : unsigned(answer.status), response);
    MHD_destroy_response(response);
    return queued;
  }

  bool Stopping() {
    std::lock_guard lock(linksMutex);
    return stopping;
  }

  // --- accepting

  // One of the accepting threads, as many as the event threads, which share the blocking listening
  // socket so that a burst of new connections drains as fast as when each event thread accepted:
  // accepts connections and hands them to the library until the server stops. At the limit of
  // connections, or out of files, the threads take no more until one closes: the clients wait in
  // the listening socket's backlog, neither closed nor answered. The library is given a limit that
  // none of its event threads can reach: its refusal there leaves the thread's lock held, and the
  // thread serves no more.
  void AcceptUntilStopped() {
    while (TakeRoom()) {
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      const int sock = ::accept4(listening, reinterpret_cast<sockaddr *>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (sock < 0) {
        // Once the socket is shut, accept() fails at once and the loop ends in TakeRoom. Other
        // failures are a client's, whose connection broke before it was taken: the next one is
        // taken.
        const int failure = errno;
        GiveRoomBack();
        if (OutOfRoom(failure))
          WaitForAClose();
        continue;
      }
      // The library closes the socket when it refuses it: over the cap of the client's address.
      if (MHD_add_connection(daemon, sock, reinterpret_cast<const sockaddr *>(&address), length) !=
          MHD_YES)
        GiveRoomBack();
    }
  }

  // Holds the room of one more connection before it is accepted, so that the accepting threads
  // together never pass the limit; waits while there is none. False once the server stops
  // accepting.
  bool TakeRoom() {
    std::unique_lock lock(roomMutex);
    room.wait(lock, [this] { return closing || open < maxConnections; });
    if (closing)
      return false;
    ++open;
    return true;
  }

  // Gives back the room of a connection that was not accepted, or that the library refused.
  void GiveRoomBack() {
    {
      std::lock_guard lock(roomMutex);
      --open;
    }
    room.notify_one();
  }

  // Waits until a connection closes or the server stops; at most a second, since the files may be
  // held by others than the connections.
  void WaitForAClose() {
    std::unique_lock lock(roomMutex);
    const size_t before = closed;
    aClose.wait_for(lock, std::chrono::seconds(1), [&] { return closing || closed != before; });
  }

  // A connection the library had has closed.
  void Closed() {
    {
      std::lock_guard lock(roomMutex);
      --open;
      ++closed;
    }
    room.notify_one();
    aClose.notify_all();
  }

  // Shuts the sockets of the connections whose requests are late; the library then closes them.
  void WatchDeadlines() {
    std::unique_lock lock(linksMutex);
    while (!watcherDone) {
      const auto now = Clock::now();
      for (TLink *link : links)
        if (!link->cut && link->deadline <= now && link->fd >= 0) {
          ::shutdown(link->fd, SHUT_RDWR);
          link->cut = true;
        }
      changed.wait_for(lock, std::chrono::milliseconds(100));
    }
  }

  const TConnectionSettings settings;
  const size_t maxBody;
  const THandler handler;
  THandlerThreads handlers;
  TBodyRoom bodyRoom;

  int listening = -1;
  MHD_Daemon *daemon = nullptr;
  size_t maxConnections = 0;
  std::vector<std::thread> acceptors;
  std::thread watcher;

  // The accepting threads' own lock, apart from the links', which the event threads and the
  // deadline watcher hold often: guards the four below.
  std::mutex roomMutex;
  std::condition_variable room;   // there is room for a connection, or the server stops accepting
  std::condition_variable aClose; // a connection has closed, or the server stops accepting
  size_t open = 0;                // connections accepted or about to be, and not closed yet
  size_t closed = 0;              // connections closed so far
  bool closing = false;           // the server stops accepting

  std::mutex linksMutex; // guards the rest
  std::condition_variable changed;
  std::condition_variable drained; // no request in flight; once stopping, no connection left

  std::unordered_set<TLink *> links;
  // The links whose request's first line has come and whose handler has not been called yet. A
  // request that never reaches its handler ends its connection.
  std::unordered_set<TLink *> heads;
  size_t inFlight = 0; // dispatched requests whose answers are not sent yet
  bool stopping = false;
  bool watcherDone = false;
};

THttpServer::THttpServer(TConnectionSettings settings, size_t maxBody, THandler handler)
    : impl_(std::make_unique<Impl>(settings, maxBody, std::move(handler))) {}

THttpServer::~THttpServer() { Halt(); }

int THttpServer::Listen(const std::string &host, int port, std::error_code &error) {
  Impl &impl = *impl_;
  if (impl.daemon) {
    error = std::make_error_code(std::errc::already_connected);
    return 0;
  }
  impl.listening = ListeningSocket(host, port, error);
  if (impl.listening < 0)
    return 0;
  const auto idleSeconds = std::chrono::ceil<std::chrono::seconds>(impl.settings.IdleTime).count();
  impl.maxConnections =
      impl.settings.MaxConnections > 0 ? impl.settings.MaxConnections : OpenFileConnections();
  const auto perAddress = static_cast<unsigned>(std::max<size_t>(
      1, std::min<size_t>(impl.settings.MaxConnectionsPerAddress, impl.maxConnections / 2)));
  const size_t eventThreads = std::max<size_t>(impl.settings.EventThreads, 1);
  // The accepting threads keep the limit of connections; each event thread may hold them all.
  const unsigned libraryLimit = std::numeric_limits<unsigned>::max();
  // The pool of event threads is started without a listening socket too, and the connections
  // handed over are spread over it.
  impl.daemon = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_NO_LISTEN_SOCKET | MHD_ALLOW_SUSPEND_RESUME |
          MHD_USE_ERROR_LOG,
      0, nullptr, nullptr, &Impl::Access, &impl, MHD_OPTION_EXTERNAL_LOGGER, &Impl::Logged, &impl,
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(eventThreads),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(std::max<long long>(idleSeconds, 1)),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory, MHD_OPTION_CONNECTION_LIMIT,
      libraryLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT, perAddress, MHD_OPTION_NOTIFY_CONNECTION,
      &Impl::Notify, &impl, MHD_OPTION_URI_LOG_CALLBACK, &Impl::RequestStarted, &impl,
      MHD_OPTION_UNESCAPE_CALLBACK, &Impl::Unescape, &impl, MHD_OPTION_NOTIFY_COMPLETED,
      &Impl::RequestEnded, &impl, MHD_OPTION_END);
  if (!impl.daemon) {
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
    ::close(impl.listening);
    impl.listening = -1;
    return 0;
  }
  impl.watcher = std::thread([&impl] { impl.WatchDeadlines(); });
  for (size_t i = 0; i < eventThreads; ++i)
    impl.acceptors.emplace_back([&impl] { impl.AcceptUntilStopped(); });
  return LocalPort(impl.listening);
}

void THttpServer::Halt() {
  Impl &impl = *impl_;
  if (!impl.daemon)
    return;
  {
    std::lock_guard lock(impl.roomMutex);
    impl.closing = true;
  }
  impl.room.notify_all();
  impl.aClose.notify_all();
  // Shut, the socket stops listening: new connections are refused at once, those in its backlog
  // are reset, and every accepting thread wakes from accept(). It is closed only once those
  // threads have ended, so that none accepts from another file under its number.
  ::shutdown(impl.listening, SHUT_RDWR);
  for (std::thread &acceptor : impl.acceptors)
    acceptor.join();
  impl.acceptors.clear();
  ::close(impl.listening);
  impl.listening = -1;
  {
    std::unique_lock lock(impl.linksMutex);
    impl.stopping = true;
    impl.drained.wait(lock, [&impl] { return impl.inFlight == 0; });
    // The library closes the connections left when it stops, but one whose head it is refusing at
    // that moment it goes on answering with the stop begun, and crashes. So every connection is
    // cut here first, and the library stops once it has closed them all (or, should one never
    // close, after a few seconds).
    for (TLink *link : impl.links)
      if (link->fd >= 0) {
        ::shutdown(link->fd, SHUT_RDWR);
        link->cut = true;
      }
    impl.drained.wait_for(lock, ClosingTime, [&impl] { return impl.links.empty(); });
  }
  MHD_stop_daemon(impl.daemon);
  impl.daemon = nullptr;
  {
    std::lock_guard lock(impl.linksMutex);
    impl.watcherDone = true;
  }
  impl.changed.notify_all();
  impl.watcher.join();
}

} // namespace iw
