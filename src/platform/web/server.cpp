// The HTTP side of the server controller: routing, the session cookie, the post/redirect/get
// cycle, downloads, the error page and the timer that ends idle sessions. The connections
// themselves are THttpServer's.
#include "platform/web/server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/heap.h"
#include "platform/web/connections.h"
#include "platform/web/download.h"
#include "platform/web/layout.h"

namespace iw {

namespace {

constexpr std::string_view CookieName = "iw_session";
// What the page of a browser that nobody is logged in to keeps between its requests, sealed.
constexpr std::string_view PageCookieName = "iw_page";
// The body of a post may hold at most 64 KiB. The forms of the application send a few hundred
// bytes (the browser tests' largest, under 200), so the limit leaves room for anything a user
// may type into a field; the server keeps a body in memory while it reads it, which with
// thousands of connections is worth bounding. A larger one gets 413 with a short page.
constexpr size_t MaxPostLength = 64 << 10;

// The value of the cookie `name` among those the browser sent, or "".
std::string CookieValue(const httplib::Request &req, std::string_view name) {
  for (size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
    const std::string header = req.get_header_value("Cookie", i);
    for (size_t start = 0; start < header.size();) {
      const size_t end = std::min(header.find(';', start), header.size());
      std::string_view pair = std::string_view(header).substr(start, end - start);
      while (pair.starts_with(' '))
        pair.remove_prefix(1);
      if (pair.starts_with(name) && pair.substr(name.size()).starts_with('='))
        return std::string(pair.substr(name.size() + 1));
      start = end + 1;
    }
  }
  return {};
}

std::string SetCookieHeader(std::string_view name, std::string_view value,
                            std::string_view lifetime = {}) {
  return std::string(name) + "=" + std::string(value) + "; Path=/;" + std::string(lifetime) +
         " HttpOnly; SameSite=Strict";
}

// The bytes in base64, which a cookie value can hold: HTTP clients that decode "%" in the headers
// they read would change percent-encoded text.
std::string Base64(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                  reinterpret_cast<const unsigned char *>(bytes.data()),
                  static_cast<int>(bytes.size()));
  return text;
}

std::string FromBase64(std::string_view text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(bytes.data()),
                                   reinterpret_cast<const unsigned char *>(text.data()),
                                   static_cast<int>(text.size()));
  // The block decoder counts the padding as bytes.
  const size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
  bytes.resize(size < 0 ? 0 : static_cast<size_t>(size) - std::min<size_t>(padding, size));
  return bytes;
}

TFormValues FormValues(const httplib::Params &params) {
  TFormValues values;
  for (const auto &[name, value] : params)
    values.Add(name, value);
  return values;
}

// A content type as the handler gave it, unless it could be anything but a content type.
std::string SafeContentType(const std::string &type) {
  const bool plain = !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/+-.;= _").find(c) != std::string_view::npos;
  });
  return plain ? type : "application/octet-stream";
}

} // namespace

struct TIWServerController::Impl {
  Impl(TIWServerController &owner, rtl::MonotonicClock clock)
      : owner(owner), sessions(
                          std::move(clock), owner.settings_.SessionTimeout,
                          [this](TSession &session) { StartSession(session); },
                          owner.settings_.MaxSessionRequests) {}

  void StartSession(TSession &session) {
    if (owner.OnNewSession)
      owner.OnNewSession(session);
    if (!session.ActivePage() && owner.StartPage)
      session.Move(owner.StartPage());
  }

  void ShowError(httplib::Response &res, const std::string &message, int status = 500) const {
    res.status = status;
    res.set_content(RenderErrorPage(owner.settings_.DisplayName, message),
                    "text/html; charset=utf-8");
  }

  void Serve(const httplib::Request &req, httplib::Response &res, bool post) {
    res.set_header("Cache-Control", "no-store");
    try {
      const std::string cookie = CookieValue(req, CookieName);
      const TFormValues values = post ? FormValues(req.params) : TFormValues();
      TSessionLease lease(sessions, cookie, post ? &values : nullptr);
      TSession &session = lease.Session();
      session.SetClientAddress(req.remote_addr);
      std::exception_ptr failure;
      try {
        if (lease.IsNew() && post && !cookie.empty() && !lease.FormAccepted() &&
            owner.OnSessionExpired)
          owner.OnSessionExpired(session, values);
        else if (lease.IsNew() && !post)
          RestorePage(req, session);
        Answer(session, values, res, post);
      } catch (...) {
        failure = std::current_exception();
      }
      if (owner.OnRequestDone)
        owner.OnRequestDone(session);
      // A new session, or one that a login gave a new id.
      if (session.Id() != cookie)
        res.set_header("Set-Cookie", SetCookieHeader(CookieName, session.Id()));
      if (post)
        CarryPage(req, res, session);
      if (failure)
        std::rethrow_exception(failure);
    } catch (const EPoolBusy &e) {
      // Another session holds the data module. That is how the one-module pool works, not a
      // failure of the server, so the message page comes as 409 (the request conflicts with the
      // module's being taken) rather than a 5xx, which tells whoever watches the server that it
      // failed, and which load balancers count against it.
      ShowError(res, e.what(), 409);
    } catch (const ERefused &e) {
      // The page refused what was asked in its present state; the server did not fail.
      ShowError(res, e.what(), 409);
    } catch (const ESessionBusy &e) {
      // The browser asks more at once than its session takes; asked later, it is served.
      ShowError(res, e.what(), 429);
    } catch (const EUnavailable &e) {
      ShowError(res, e.what(), 503);
    } catch (const std::exception &e) {
      ShowError(res, e.what());
    } catch (...) {
      ShowError(res, "Unknown error");
    }
  }

  // After a post: the page of a session that nobody is logged in to, which ends with the request,
  // goes to the browser sealed for its id; a logged-in one drops what the browser kept.
  void CarryPage(const httplib::Request &req, httplib::Response &res, TSession &session) const {
    if (session.LoggedIn()) {
      if (!CookieValue(req, PageCookieName).empty())
        res.set_header("Set-Cookie", SetCookieHeader(PageCookieName, "", " Max-Age=0;"));
      return;
    }
    const TIWAppForm &page = *session.ActivePage();
    TFormValues carried = page.Carried();
    carried.Add(std::string(PageField), page.Name());
    res.set_header(
        "Set-Cookie",
        SetCookieHeader(PageCookieName, sessions.Seal(session.Id(), Base64(carried.Encoded()))));
  }

  // The page of a new session takes back what the browser kept of it, when that was sealed for
  // the browser within the session timeout.
  void RestorePage(const httplib::Request &req, TSession &session) const {
    const auto carried = sessions.Open(session.Id(), CookieValue(req, PageCookieName));
    if (!carried)
      return;
    httplib::Params params;
    httplib::detail::parse_query_text(FromBase64(*carried), params);
    const TFormValues values = FormValues(params);
    if (values.Get(PageField) == session.ActivePage()->Name())
      session.ActivePage()->Restore(values);
  }

  static void Answer(TSession &session, const TFormValues &values, httplib::Response &res,
                     bool post) {
    if (!post) {
      res.set_content(session.Render(), "text/html; charset=utf-8");
      return;
    }
    // A refused post is answered as a done one: the browser gets the current page again.
    session.Post(values);
    if (auto download = session.TakeDownload()) {
      res.set_header("Content-Disposition", ContentDisposition(download->FileName));
      res.set_content(download->Data, SafeContentType(download->ContentType));
    } else {
      res.set_redirect("/", 303);
    }
  }

  // Every answer carries the security headers; then the answer by method and path.
  void Route(const httplib::Request &req, httplib::Response &res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "same-origin");
    // Refused before it came whole: its body was over the limit, or the server held as many
    // bodies as it may.
    if (res.status == 413 || res.status == 503) {
      res.set_content(RenderErrorPage(owner.settings_.DisplayName,
                                      res.status == 413
                                          ? "Odeslaný formulář je příliš velký, nebyl zpracován."
                                          : "Server je právě přetížen, formulář nebyl "
                                            "zpracován, zkuste to prosím za chvíli znovu."),
                      "text/html; charset=utf-8");
      return;
    }
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (req.path == "/" && (get || req.method == "POST"))
      return Serve(req, res, !get);
    const std::pair<std::string_view, std::pair<std::string_view, const char *>> assets[] = {
        {StyleSheetUrl, {StyleSheet(), "text/css; charset=utf-8"}},
        {LogoUrl, {Logo(), "image/svg+xml"}},
    };
    for (const auto &[url, asset] : assets)
      if (get && req.path == url) {
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(asset.first.data(), asset.first.size(), asset.second);
        return;
      }
    res.status = 404;
  }

  void SweepUntilStopped() {
    std::unique_lock lock(mutex);
    while (!changed.wait_for(lock, owner.settings_.SweepInterval, [this] { return stopping; })) {
      lock.unlock();
      sessions.Sweep();
      rtl::ReleaseFreeMemory(); // what a peak of requests or sessions freed goes back to the system
      lock.lock();
    }
  }

  TIWServerController &owner;
  TSessionManager sessions;

  std::mutex startStop; // one Start or Stop at a time
  std::unique_ptr<THttpServer> http;
  std::thread sweeper;

  std::mutex mutex; // guards the rest
  std::condition_variable changed;
  bool stopping = false;
  int port = 0;
};

TIWServerController::TIWServerController(TServerSettings settings, rtl::MonotonicClock clock)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>(*this, std::move(clock))) {}

TIWServerController::~TIWServerController() { Stop(); }

int TIWServerController::Start(const std::string &host, int port) {
  std::lock_guard startStop(impl_->startStop);
  if (impl_->http)
    throw rtl::Exception("The server runs already");
  auto http = std::make_unique<THttpServer>(
      settings_.Connections, MaxPostLength,
      [this](const httplib::Request &req, httplib::Response &res) { impl_->Route(req, res); });
  std::error_code error;
  const int bound = http->Listen(host, port, error);
  if (bound <= 0) {
    const std::string reason = error == std::errc::address_in_use ? "the port is in use"
                               : error == std::errc::address_not_available
                                   ? "this machine has no such address"
                                   : error.message();
    throw EListenFailed(rtl::Format("Cannot listen on %s:%d: %s", {host, port, reason}), error);
  }
  impl_->http = std::move(http);
  impl_->sweeper = std::thread([this] { impl_->SweepUntilStopped(); });
  std::lock_guard lock(impl_->mutex);
  impl_->port = bound;
  return bound;
}

void TIWServerController::Run() {
  Start(settings_.BindAddress, settings_.Port);
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait(lock, [this] { return impl_->port == 0; });
}

void TIWServerController::Stop() {
  std::lock_guard startStop(impl_->startStop);
  if (!impl_->http)
    return;
  // Returns once the requests in progress are answered.
  impl_->http->Halt();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->sweeper.join();
  impl_->http.reset();
  impl_->sessions.Clear();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = false;
    impl_->port = 0;
  }
  impl_->changed.notify_all();
}

int TIWServerController::Port() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->port;
}

TSessionManager &TIWServerController::Sessions() { return impl_->sessions; }

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

} // namespace iw
