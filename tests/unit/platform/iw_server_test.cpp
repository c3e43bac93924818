// The server over HTTP, with a small example page: showing it, running its events, refusing posts
// that are not the session's own, one request of a session at a time and only a few at once, the
// data module lent to one session, the timer that ends idle sessions, downloads, gzip, errors,
// static files and stopping.
#include "platform/web/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "support/httpform.h"
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/web/controls.h"
#include "support/manualclock.h"
#include "support/rawhttp.h"
#include "support/speed.h"

namespace iw {
namespace {

using namespace std::chrono_literals;
using testsupport::ConnectTo;
using testsupport::Contains;
using testsupport::PostHead;
using testsupport::RawExchange;
using testsupport::SendAll;
using testsupport::StartPost;
using testsupport::TBrowser;
using testsupport::TFields;
using testsupport::TSockets;
using testsupport::UrlEncoded;

// The session's object: gives back the data module that a page took for the session.
class THolder : public rtl::TObject {
public:
  explicit THolder(TDataModulePool &pool) : pool_(pool) {}
  ~THolder() override {
    if (module)
      pool_.Unlock(module);
  }
  rtl::TObject *module = nullptr;

private:
  TDataModulePool &pool_;
};

// What the slow handler saw of the requests that ran it.
struct TProbe {
  std::atomic<int> inside = 0;
  std::atomic<bool> overlapped = false;
  std::atomic<int> runs = 0;
  std::atomic<bool> release = false; // lets the holding handler end
};

class TSecondPage : public TIWAppForm {
public:
  TSecondPage() : TIWAppForm("fSecond") {}
  TIWLabel lbHello{*this, "lbHello", "Druhá stránka"};
};

class TExamplePage : public TIWAppForm {
public:
  TExamplePage(TProbe &probe, TDataModulePool &pool) : TIWAppForm("fExample") {
    OnEvent("btCopy", [this] { lbText.Caption = edText.Text; });
    OnEvent("lnNext", [] { TSession::Current().Move(std::make_unique<TSecondPage>()); });
    OnEvent("btLogIn", [] { TSession::Current().SetLoggedIn(true); });
    OnEvent("btSlow", [&probe] {
      if (probe.inside++ > 0)
        probe.overlapped = true;
      std::this_thread::sleep_for(100ms);
      --probe.inside;
      ++probe.runs;
    });
    OnEvent("btData", [this, &pool] {
      auto &holder = dynamic_cast<THolder &>(*TSession::Current().Data());
      if (!holder.module)
        holder.module = pool.Lock();
      lbText.Caption = "data";
    });
    OnEvent("btDownload", [] {
      TSession::Current().SendDownload(
          {"PK\x03\x04 sheet", "application/vnd.ms-excel", "Nováková Jiřina po_01_2024_.xls"});
    });
    OnEvent("btHold", [&probe] {
      ++probe.inside;
      for (int tick = 0; tick < 30000 && !probe.release; ++tick)
        std::this_thread::sleep_for(1ms);
      --probe.inside;
      ++probe.runs;
    });
    OnEvent("btDown", [] { throw EUnavailable("Databáze není dostupná"); });
    OnEvent("btFail", [] {
      TSession::Current().Move(std::make_unique<TSecondPage>());
      throw rtl::Exception("Chyba <i>boom</i>");
    });
  }

  // A browser that nobody is logged in to keeps the copied text.
  TFormValues Carried() const override { return {{"lbText", lbText.Caption}}; }
  void Restore(const TFormValues &values) override { lbText.Caption = values.Get("lbText"); }

  TIWEdit edText{*this, "edText"};
  TIWButton btCopy{*this, "btCopy", "Copy"};
  TIWLabel lbText{*this, "lbText"};
  TIWLink lnNext{*this, "lnNext", "Next"};
};

std::string Gunzip(const std::string &compressed) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string text;
  char buffer[4096];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef *>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    text.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  EXPECT_EQ(status, Z_STREAM_END);
  return text;
}

// The value of a hidden field of the page's form, or "".

class Server : public ::testing::Test {
protected:
  explicit Server(TServerSettings settings = {}) : server(std::move(settings), clock.Clock()) {
    server.Pool.OnCreateDataModule = [] { return std::make_unique<rtl::TObject>(); };
    server.Pool.Activate();
    server.OnNewSession = [this](TSession &session) {
      session.SetData(std::make_unique<THolder>(server.Pool));
    };
    server.StartPage = [this] { return std::make_unique<TExamplePage>(probe, server.Pool); };
    port = server.Start("127.0.0.1", 0);
  }

  // Shows the browser the start page and logs it in: the server keeps its session from then on.
  static void LogIn(TBrowser &browser) {
    browser.Get();
    browser.PostEvent("btLogIn");
    browser.Get();
  }

  // Posts `event` from the browser on a thread of its own, which sets `status` to the answer's
  // (-1 without one), and waits up to 30 seconds for the event's handler to start.
  std::jthread PostInBackground(TBrowser &browser, const char *event, int &status) {
    std::jthread post([&browser, event, &status] {
      const auto result = browser.PostEvent(event);
      status = result ? result->status : -1;
    });
    for (int tick = 0; tick < 30000 && probe.inside == 0; ++tick)
      std::this_thread::sleep_for(1ms);
    return post;
  }

  TProbe probe;
  TManualMonotonicClock clock;
  TIWServerController server;
  int port = 0;
};

// The server whose timer looks for expired sessions every 10 ms.
class ServerTimer : public Server {
protected:
  ServerTimer() : Server(FastSweep()) {}

  static TServerSettings FastSweep() {
    TServerSettings settings;
    settings.SweepInterval = 10ms;
    return settings;
  }

  // Whether the timer has ended every session within 10 seconds, far more than its interval.
  bool AllSessionsEnd() {
    for (int tick = 0; tick < 1000 && server.Sessions().Count() > 0; ++tick)
      std::this_thread::sleep_for(10ms);
    return server.Sessions().Count() == 0;
  }

  // Whether the data module is back in the pool within 10 seconds. An ended session leaves the
  // list first and gives its module back afterwards, outside the list's lock.
  bool ModuleComesBack() {
    for (int tick = 0; tick < 1000; ++tick) {
      try {
        server.Pool.Unlock(server.Pool.Lock());
        return true;
      } catch (const EPoolError &) {
        std::this_thread::sleep_for(10ms);
      }
    }
    return false;
  }
};

TEST_F(Server, GivesEachBrowserOneSessionInAStrictHttpOnlyCookie) {
  TBrowser browser(port);
  const auto first = browser.Get();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Content-Type"), "text/html; charset=utf-8");
  const std::string setCookie = first->get_header_value("Set-Cookie");
  const std::string name = "iw_session=";
  EXPECT_TRUE(setCookie.starts_with(name)) << setCookie;
  EXPECT_TRUE(setCookie.ends_with("; Path=/; HttpOnly; SameSite=Strict")) << setCookie;
  EXPECT_EQ(browser.cookie.size(), name.size() + 32) << "128 bits in hex";
  EXPECT_EQ(browser.cookie.find_first_not_of("0123456789abcdef", name.size()), std::string::npos)
      << browser.cookie;
  EXPECT_EQ(browser.page, "fExample");

  TBrowser other(port);
  other.Get();
  EXPECT_NE(other.cookie, browser.cookie);
  EXPECT_NE(other.token, browser.token);
  EXPECT_EQ(server.Sessions().Count(), 0u) << "the start page alone keeps nothing";

  // A post keeps nothing either; the one that logs in makes the session, under a new id.
  size_t loggedIn = 0;
  for (TBrowser *window : {&browser, &other}) {
    const std::string shown = window->cookie;
    ASSERT_TRUE(window->PostEvent("btCopy", {{"edText", "x"}}));
    EXPECT_EQ(window->cookie, shown);
    EXPECT_EQ(server.Sessions().Count(), loggedIn++);
    window->Get();
    const auto posted = window->PostEvent("btLogIn");
    ASSERT_TRUE(posted);
    EXPECT_TRUE(
        posted->get_header_value("Set-Cookie").ends_with("; Path=/; HttpOnly; SameSite=Strict"));
    EXPECT_NE(window->cookie, shown);
    EXPECT_EQ(window->cookie.size(), name.size() + 32) << "128 bits in hex";
  }
  EXPECT_EQ(server.Sessions().Count(), 2u);
  const auto again = browser.Get();
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->has_header("Set-Cookie")) << "the cookie names a live session";
}

TEST_F(Server, RunsAnEventThenRedirectsToThePageWithTheTypedTextEscaped) {
  TBrowser browser(port);
  LogIn(browser);
  const auto posted = browser.PostEvent("btCopy", {{"edText", "<b>x</b>"}});
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 303);
  EXPECT_EQ(posted->get_header_value("Location"), "/");

  const std::string html = browser.Show();
  EXPECT_TRUE(Contains(html, R"(<span id="lbText" class="iw-label" style="">)"
                             R"(&lt;b&gt;x&lt;/b&gt;</span>)"))
      << html;
  EXPECT_TRUE(Contains(html, R"(value="&lt;b&gt;x&lt;/b&gt;")")) << "the edit keeps its text";
  EXPECT_FALSE(Contains(html, "<b>x</b>"));
}

// A browser that nobody is logged in to keeps what its page carries in a cookie of its own, sealed
// by the server for that browser: the server keeps nothing, and the page comes back as the post
// left it to that browser alone, unchanged and within the session timeout. Logging in drops it.
TEST_F(Server, ABrowserNobodyIsLoggedInToKeepsWhatItsPageCarriesSealedForItAlone) {
  TBrowser browser(port);
  browser.Get();
  const auto posted = browser.PostEvent("btCopy", {{"edText", "<b>x</b> 100% & a+b=c ž"}});
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 303);
  EXPECT_EQ(server.Sessions().Count(), 0u);
  const std::string setCookie = posted->get_header_value("Set-Cookie");
  EXPECT_TRUE(setCookie.starts_with("iw_page=")) << setCookie;
  EXPECT_TRUE(setCookie.ends_with("; Path=/; HttpOnly; SameSite=Strict")) << setCookie;
  const std::string carried = R"(<span id="lbText" class="iw-label" style="">)"
                              R"(&lt;b&gt;x&lt;/b&gt; 100% &amp; a+b=c ž</span>)";
  EXPECT_TRUE(Contains(browser.Show(), carried));
  EXPECT_TRUE(Contains(browser.Show(), carried)) << "on every page until the next post";

  TBrowser other(port);
  other.Get();
  std::string altered = browser.pageCookie;
  altered.back() = altered.back() == 'A' ? 'B' : 'A';
  const struct {
    const char *what;
    std::string cookie, pageCookie;
    std::chrono::milliseconds after;
    bool shown;
  } cases[] = {
      {"in another browser", other.cookie, browser.pageCookie, 0ms, false},
      {"altered", browser.cookie, altered, 0ms, false},
      {"1 ms before 2:00", browser.cookie, browser.pageCookie, 2min - 1ms, true},
      {"at 2:00", browser.cookie, browser.pageCookie, 1ms, false},
  };
  for (const auto &c : cases) {
    clock.Advance(c.after);
    TBrowser window(port);
    window.cookie = c.cookie;
    window.pageCookie = c.pageCookie;
    const std::string html = window.Show();
    EXPECT_EQ(window.page, "fExample") << c.what;
    EXPECT_EQ(Contains(html, carried), c.shown) << c.what;
  }

  browser.Get();
  const auto in = browser.PostEvent("btLogIn");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->get_header_value_count("Set-Cookie"), 2u);
  EXPECT_EQ(in->get_header_value("Set-Cookie", 1),
            "iw_page=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
  EXPECT_TRUE(browser.pageCookie.empty());
  EXPECT_EQ(server.Sessions().Count(), 1u);
}

TEST_F(Server, MovesTheSessionToAnotherPage) {
  TBrowser browser(port);
  LogIn(browser);
  browser.PostEvent("lnNext");
  EXPECT_TRUE(Contains(browser.Show(), "Druhá stránka"));
  EXPECT_EQ(browser.page, "fSecond");
}

TEST_F(Server, RefusesPostsThatAreNotForThisSessionsCurrentPage) {
  TBrowser browser(port);
  browser.Get();
  TBrowser other(port);
  other.Get();
  const struct {
    const char *what;
    TFields fields;
  } refused[] = {
      {"another page", {{"page", "fSecond"}, {"token", browser.token}}},
      {"no token", {{"page", "fExample"}}},
      {"another session's token", {{"page", "fExample"}, {"token", other.token}}},
  };
  for (auto post : refused) {
    post.fields.insert(post.fields.end(), {{"event", "btCopy"}, {"edText", "changed"}});
    const auto result = browser.Post(post.fields);
    ASSERT_TRUE(result) << post.what;
    EXPECT_EQ(result->status, 303) << post.what;
    const std::string html = browser.Show();
    EXPECT_EQ(browser.page, "fExample") << post.what;
    EXPECT_FALSE(Contains(html, "changed")) << post.what;
  }
}

TEST_F(Server, RunsTheRequestsOfOneSessionOneAtATime) {
  TBrowser window(port);
  LogIn(window);
  TBrowser secondWindow(port);
  secondWindow.cookie = window.cookie;
  secondWindow.Get();
  EXPECT_EQ(secondWindow.token, window.token) << "both windows share the session";

  int first = 0, second = 0;
  const auto post = [](TBrowser &browser, int &status) {
    const auto result = browser.PostEvent("btSlow");
    status = result ? result->status : -1;
  };
  std::thread a(post, std::ref(window), std::ref(first));
  std::thread b(post, std::ref(secondWindow), std::ref(second));
  a.join();
  b.join();
  EXPECT_EQ(first, 303);
  EXPECT_EQ(second, 303);
  EXPECT_EQ(probe.runs, 2);
  EXPECT_FALSE(probe.overlapped);
}

// Requests sent at once, each on a connection of its own that asks the server to close it after
// its answer, and their answers as they come.
class TFlood {
public:
  TFlood(int port, const std::string &request, size_t count) : answers(count) {
    for (size_t i = 0; i < count; ++i) {
      // From ten addresses, so that no cap of connections per address has a part in it.
      const std::string from = "127.0.0." + std::to_string(10 + i % 10);
      const int sock = ConnectTo(port, from.c_str());
      if (sock >= 0)
        SendAll(sock, request); // a failed send shows as an empty answer
      socks_.push_back(sock);
    }
  }
  ~TFlood() {
    for (const int sock : socks_)
      if (sock >= 0)
        close(sock);
  }
  TFlood(const TFlood &) = delete;
  TFlood &operator=(const TFlood &) = delete;

  // Reads until `count` answers have come whole or `limit` has passed; returns how many have.
  size_t Collect(size_t count, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t whole = std::count(socks_.begin(), socks_.end(), -1);
    while (whole < count && std::chrono::steady_clock::now() < deadline) {
      std::vector<pollfd> entries; // poll passes over the closed ones, whose number is -1
      for (const int sock : socks_)
        entries.push_back({sock, POLLIN, 0});
      if (poll(entries.data(), entries.size(), 100) <= 0)
        continue;
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].revents == 0)
          continue;
        char buffer[4096];
        if (const ssize_t n = recv(socks_[i], buffer, sizeof buffer, 0); n > 0) {
          answers[i].append(buffer, n);
        } else {
          close(socks_[i]);
          socks_[i] = -1;
          ++whole;
        }
      }
    }
    return whole;
  }

  // The heads of the first few answers that do not begin with `head`, an empty one as "(none)".
  std::string Others(const std::string &head) const {
    std::string others;
    int shown = 0;
    for (size_t i = 0; i < answers.size() && shown < 5; ++i)
      if (!answers[i].starts_with(head)) {
        others += "answer " + std::to_string(i) + ": " +
                  (answers[i].empty() ? "(none)" : answers[i].substr(0, answers[i].find('\n'))) +
                  "\n";
        ++shown;
      }
    return others;
  }

  // How many answers begin with `head`.
  size_t Count(const std::string &head) const {
    return std::count_if(answers.begin(), answers.end(),
                         [&head](const std::string &answer) { return answer.starts_with(head); });
  }

  std::vector<std::string> answers;

private:
  std::vector<int> socks_;
};

// The server whose connections may wait a minute for their first request. In a ThreadSanitizer
// build on a busy machine, an event thread that starts handler threads stalls for seconds, and
// the connections it holds would be closed as silent with their requests unread.
class ServerFlood : public Server {
protected:
  ServerFlood() : Server(PatientConnections()) {}

  static TServerSettings PatientConnections() {
    TServerSettings settings;
    settings.Connections.IdleTime = 60s;
    return settings;
  }
};

// A session takes a few requests at once and refuses the rest at once, so that hundreds of
// requests on one cookie park no more than those few of the 64 handler threads: a new browser
// gets the login page and the style sheet while the flood's requests still hold the session. When
// every request waited for its session, the flood parked every handler thread on the session's
// lock, and the new browser's requests waited behind it for as long as the held request ran.
TEST_F(ServerFlood, ASessionFloodedWithRequestsRefusesAllButAFewAndHoldsUpNobodyElse) {
  TBrowser window(port);
  LogIn(window);
  // Whatever fails below, the held request ends before the server stops.
  struct TLetGo {
    std::atomic<bool> &release;
    ~TLetGo() { release = true; }
  } letGo{probe.release};

  const std::string body =
      UrlEncoded({{"page", window.page}, {"token", window.token}, {"event", "btHold"}});
  const std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Cookie: " +
                              window.cookie +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  constexpr size_t sent = 300;
  const size_t taken = server.Settings().MaxSessionRequests;
  TFlood flood(port, request, sent);
  // The refusals come at once, however long the held request runs: a minute is far more than a
  // sanitizer's build on a busy machine needs to answer them.
  EXPECT_EQ(flood.Collect(sent - taken, 60s), sent - taken);
  for (int tick = 0; tick < 20000 && probe.inside == 0; ++tick)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(probe.inside, 1) << "the first request the session took is held";
  EXPECT_EQ(flood.Count("HTTP/1.1 429 "), sent - taken) << flood.Others("HTTP/1.1 429 ");
  for (const std::string &answer : flood.answers)
    if (answer.starts_with("HTTP/1.1 429 ")) {
      EXPECT_TRUE(Contains(answer, "Relace už vyřizuje jiné požadavky")) << answer;
      EXPECT_FALSE(Contains(answer, "Set-Cookie")) << answer;
    }

  // The new browser's requests need a handler thread only, never this session. Its read timeout
  // of 10 s bounds the wait; the flood's requests hold the session for as long as the test lets.
  const auto start = std::chrono::steady_clock::now();
  TBrowser newcomer(port);
  const auto page = newcomer.Get();
  const auto sheet = newcomer.Get("/static/iw.css");
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(page && sheet) << "no answer within 10 s";
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(newcomer.page, "fExample");
  EXPECT_EQ(sheet->status, 200);
  EXPECT_EQ(probe.inside, 1) << "the flood still held the session meanwhile";
  std::printf("a new browser's login page and style sheet beside %zu requests on one session: "
              "%.0f ms\n",
              sent, took.count());

  probe.release = true;
  EXPECT_EQ(flood.Collect(sent, 60s), sent);
  EXPECT_EQ(flood.Count("HTTP/1.1 303 "), taken) << "the requests the session took ran in turn";
  EXPECT_EQ(probe.runs, static_cast<int>(taken));

  // The refused requests left the session as it was: it serves its browser on and ends on time.
  const auto posted = window.PostEvent("btCopy", {{"edText", "after"}});
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 303);
  EXPECT_TRUE(Contains(window.Show(), ">after</span>"));
  clock.Advance(2min);
  server.Sessions().Sweep();
  EXPECT_EQ(server.Sessions().Count(), 0u) << "no refused request holds it";
}

TEST_F(Server, LendsTheDataModuleToOneSessionUntilThatSessionExpires) {
  TBrowser first(port), second(port);
  LogIn(first);
  LogIn(second);
  EXPECT_EQ(first.PostEvent("btData")->status, 303);

  const auto refused = second.PostEvent("btData");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 409) << "the pool's message is no failure of the server";
  EXPECT_TRUE(Contains(refused->body, "There are no available objects in the pool"));
  second.Get();
  EXPECT_EQ(second.page, "fExample");

  clock.Advance(1min);
  second.Get();
  clock.Advance(1min);
  // The first browser has been idle for 2 minutes: this request ends its session first.
  EXPECT_EQ(second.PostEvent("btData")->status, 303);
  EXPECT_TRUE(Contains(second.Show(), ">data</span>"));
}

TEST_F(ServerTimer, EndsAnIdleSessionWithoutARequestAndTakesBackItsModule) {
  TBrowser browser(port);
  LogIn(browser);
  ASSERT_EQ(browser.PostEvent("btData")->status, 303);
  clock.Advance(1min + 59s);
  std::this_thread::sleep_for(100ms); // ten rounds of the timer
  EXPECT_EQ(server.Sessions().Count(), 1u) << "idle for less than 2 minutes";

  clock.Advance(1s);
  EXPECT_TRUE(AllSessionsEnd());
  EXPECT_TRUE(ModuleComesBack()) << "the ended session gave it back";
  browser.Get();
  EXPECT_EQ(browser.page, "fExample") << "the old cookie names no session: the start page";
  EXPECT_EQ(server.Sessions().Count(), 0u);
}

TEST_F(ServerTimer, ServesBrowsersWhileItsTimerEndsTheirSessions) {
  // Four browsers run the slow event and ask for the data module over and over while the clock
  // runs a minute every 20 ms: sessions pass their two minutes while a request holds them, and
  // between the requests of a browser, when the timer or another browser's request ends them and
  // they give the module back on that thread.
  std::atomic<bool> stop = false;
  std::atomic<int> unexpected = 0;
  // Each browser's first page comes to this thread: the HTTP library's client builds a static of
  // its own on its first answer, in library code whose guard ThreadSanitizer cannot see.
  std::vector<std::unique_ptr<TBrowser>> windows;
  for (int i = 0; i < 4; ++i) {
    windows.push_back(std::make_unique<TBrowser>(port));
    windows.back()->Get();
  }
  std::vector<std::thread> browsers;
  for (auto &window : windows)
    browsers.emplace_back([&stop, &unexpected, &browser = *window] {
      while (!stop) {
        // Logs in again once the session has ended: the page it shows then is the start page of a
        // browser that nobody is logged in to.
        const auto logIn = browser.PostEvent("btLogIn");
        const auto slow = browser.PostEvent("btSlow");
        const auto data = browser.PostEvent("btData");
        const bool dataAnswered =
            data && (data->status == 303 ||
                     (data->status == 409 &&
                      Contains(data->body, "There are no available objects in the pool")));
        if (!logIn || logIn->status != 303 || !slow || slow->status != 303 || !dataAnswered)
          ++unexpected;
        browser.Get();
      }
    });
  for (int minute = 0; minute < 20; ++minute) {
    std::this_thread::sleep_for(20ms);
    clock.Advance(1min);
  }
  stop = true;
  for (auto &browser : browsers)
    browser.join();
  EXPECT_EQ(unexpected, 0);

  clock.Advance(2min);
  EXPECT_TRUE(AllSessionsEnd());
  EXPECT_TRUE(ModuleComesBack()) << "whichever session held it";
}

TEST_F(Server, SendsADownloadAsAnAttachmentWithASafeName) {
  TBrowser browser(port);
  browser.Get();
  const std::string body =
      UrlEncoded({{"page", browser.page}, {"token", browser.token}, {"event", "btDownload"}});
  const std::string response =
      RawExchange(port, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                        "Cookie: " +
                            browser.cookie +
                            "\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n"
                            "Content-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\n")) << response;
  EXPECT_TRUE(Contains(response, "\r\nContent-Type: application/vnd.ms-excel\r\n")) << response;
  EXPECT_TRUE(Contains(response, "\r\nContent-Disposition: attachment; "
                                 "filename=\"Novakova Jirina po_01_2024_.xls\"; filename*=UTF-8''"
                                 "Nov%C3%A1kov%C3%A1%20Ji%C5%99ina%20po_01_2024_.xls\r\n"))
      << response;
  EXPECT_TRUE(response.ends_with("\r\n\r\nPK\x03\x04 sheet")) << response;
  browser.Get();
  EXPECT_EQ(browser.page, "fExample");
}

TEST_F(Server, CompressesPagesForBrowsersThatAcceptGzip) {
  TBrowser browser(port);
  for (const char *url : {"/", "/static/iw.css"}) {
    const auto plain = browser.Get(url, "identity");
    const auto packed = browser.Get(url, "gzip");
    ASSERT_TRUE(plain && packed) << url;
    EXPECT_FALSE(plain->has_header("Content-Encoding")) << url;
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip") << url;
    EXPECT_EQ(Gunzip(packed->body), plain->body) << url;
    // Both, so that a cache between the server and the browsers keeps them apart.
    EXPECT_EQ(plain->get_header_value("Vary"), "Accept-Encoding") << url;
    EXPECT_EQ(packed->get_header_value("Vary"), "Accept-Encoding") << url;
  }
}

TEST_F(Server, TakesFormsUpTo64KiBAndRefusesLargerOnesWithAPage) {
  TBrowser browser(port);
  LogIn(browser);
  const TFields fields = {{"page", browser.page}, {"token", browser.token}, {"event", "btCopy"}};
  // The body with an empty edText, to which the typed text adds its length, unencoded.
  TFields empty = fields;
  empty.push_back({"edText", ""});
  const size_t frame = UrlEncoded(empty).size();
  const struct {
    size_t body;
    int status;
  } cases[] = {
      {8193, 303}, // the HTTP library refused forms over 8 KiB
      {64 << 10, 303},
      {(64 << 10) + 1, 413},
  };
  for (const auto &c : cases) {
    const std::string text(c.body - frame, 'a');
    const auto result = browser.PostEvent("btCopy", {{"edText", text}});
    ASSERT_TRUE(result) << c.body;
    EXPECT_EQ(result->status, c.status) << c.body;
    const std::string html = browser.Show();
    EXPECT_EQ(Contains(html, ">" + text + "<"), c.status == 303) << c.body;
    if (c.status == 413) {
      EXPECT_TRUE(Contains(result->body, "Odeslaný formulář je příliš velký")) << result->body;
    }
  }
}

// The server whose bodies being read may hold four forms of the largest size together.
class ServerBodyRoom : public Server {
protected:
  static constexpr size_t LargestForm = 64 << 10;

  ServerBodyRoom() : Server(Room()) {}

  static TServerSettings Room() {
    TServerSettings settings;
    settings.Connections.BodyMemory = 4 * LargestForm;
    // The forms left unfinished stay for the whole test.
    settings.Connections.RequestTime = 60s;
    return settings;
  }

  // The answer to a whole form of `length` bytes, on a connection of its own.
  std::string Post(size_t length) const {
    return RawExchange(port, PostHead(length, "Connection: close\r\n") + std::string(length, 'a'));
  }
};

TEST_F(ServerBodyRoom, AFormThatFindsNoRoomGets503WithAPageAndItsRoomComesBackAsFormsEnd) {
  // Many times the room, one after another: each form gives its room back as it ends.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(Post(LargestForm).starts_with("HTTP/1.1 303 ")) << i;
  {
    // Four forms being sent fill the room.
    TSockets sending;
    for (int i = 0; i < 4; ++i)
      sending.fds.push_back(StartPost(port, "127.0.0.1", LargestForm, LargestForm / 2));
    ASSERT_TRUE(std::ranges::none_of(sending.fds, [](int sock) { return sock < 0; }));
    const struct {
      const char *what;
      size_t length;
      std::string status;
    } cases[] = {
        {"a form as large", LargestForm, "503"},
        {"a form of a few kilobytes, as the application's are", 4 << 10, "303"},
        {"a form over the limit", LargestForm + 1, "413"},
    };
    for (const auto &c : cases) {
      const std::string answer = Post(c.length);
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status + " ")) << c.what << "\n" << answer;
      if (c.status == "503") {
        EXPECT_TRUE(Contains(answer, "zkuste to prosím za chvíli znovu")) << answer;
      }
    }
  }
  // The four are closed unfinished: their room comes back once the server sees them go, within
  // moments; 10 s is far more.
  bool roomAgain = false;
  for (int tick = 0; tick < 200 && !roomAgain; ++tick) {
    roomAgain = Post(LargestForm).starts_with("HTTP/1.1 303 ");
    if (!roomAgain)
      std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(roomAgain);
}

// Reads one answer of a kept connection: its head, and as much body as its Content-Length says.
std::string ReadAnswer(int sock) {
  std::string answer;
  char byte;
  while (!answer.ends_with("\r\n\r\n") && recv(sock, &byte, 1, 0) == 1)
    answer += byte;
  const size_t length = answer.find("\r\nContent-Length: ");
  if (length == std::string::npos)
    return answer;
  size_t left = std::stoul(answer.substr(length + 18));
  char buffer[4096];
  for (ssize_t n; left > 0 && (n = recv(sock, buffer, std::min(left, sizeof buffer), 0)) > 0;) {
    answer.append(buffer, n);
    left -= n;
  }
  return answer;
}

TEST_F(Server, KeepsAConnectionForManyRequestsAndPromisesNoFewerInAKeepAliveHeader) {
  const int sock = ConnectTo(port);
  ASSERT_GE(sock, 0);
  // The HTTP library answered "Keep-Alive: timeout=5, max=5" and served a thousand requests.
  const std::string request = "GET /static/logo.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(send(sock, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()))
        << i;
    const std::string answer = ReadAnswer(sock);
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << i << answer;
    EXPECT_FALSE(Contains(answer, "\r\nKeep-Alive:")) << answer;
    EXPECT_FALSE(Contains(answer, "\r\nConnection: close")) << answer;
  }
  close(sock);
}

TEST_F(Server, ShowsAFailedHandlersMessageEscapedAndStaysOnThePage) {
  TBrowser browser(port);
  browser.Get();
  const auto failed = browser.PostEvent("btFail");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_TRUE(Contains(failed->body, "Chyba &lt;i&gt;boom&lt;/i&gt;")) << failed->body;
  EXPECT_FALSE(Contains(failed->body, "<i>"));
  browser.Get();
  EXPECT_EQ(browser.page, "fExample") << "the handler's Move is dropped";
}

TEST_F(Server, AnOutageComesAs503WithItsMessageAndTheSessionStaysOnItsPage) {
  TBrowser browser(port);
  browser.Get();
  const auto down = browser.PostEvent("btDown");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->status, 503) << "try later";
  EXPECT_TRUE(Contains(down->body, "Databáze není dostupná")) << down->body;
  browser.Get();
  EXPECT_EQ(browser.page, "fExample");
}

// Requests whose head the HTTP library refuses itself once it has read it whole, and one that it
// refuses while reading it: each is answered once, with the status line and headers once. The
// library wrote those of the first three twice.
TEST_F(Server, ARequestHeadThatTheLibraryRefusesGetsOneAnswer) {
  std::string cookies;
  for (int i = 0; i < 3000; ++i)
    cookies += "c" + std::to_string(i) + "=1; ";
  const std::string head = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const struct {
    const char *what;
    std::string request;
    std::string status;
  } cases[] = {
      {"a Content-Length that is no number", head + "Content-Length: abc\r\n\r\n", "400"},
      {"a Content-Length beyond any number",
       head + "Content-Length: 99999999999999999999999\r\n\r\n", "413"},
      {"more cookies than a connection's memory holds",
       "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookies + "\r\n\r\n", "431"},
      {"a head larger than a connection's memory",
       "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(40000, 'a') + "\r\n\r\n",
       "431"},
  };
  for (const auto &c : cases) {
    const std::string answer = RawExchange(port, c.request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status + " ")) << c.what << "\n" << answer;
    size_t lines = 0;
    for (size_t at = answer.find("HTTP/1."); at != std::string::npos;
         at = answer.find("HTTP/1.", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u) << c.what << "\n" << answer;
  }
  TBrowser browser(port);
  browser.Get();
  EXPECT_EQ(browser.page, "fExample") << "the server serves on";
}

TEST_F(Server, ServesItsStaticFilesWithoutASession) {
  TBrowser browser(port);
  const std::pair<const char *, const char *> files[] = {
      {"/static/iw.css", "text/css; charset=utf-8"},
      {"/static/logo.svg", "image/svg+xml"},
  };
  for (const auto &[url, type] : files) {
    const auto result = browser.Get(url);
    ASSERT_TRUE(result) << url;
    EXPECT_EQ(result->status, 200) << url;
    EXPECT_EQ(result->get_header_value("Content-Type"), type) << url;
    EXPECT_FALSE(result->body.empty()) << url;
  }
  EXPECT_EQ(browser.Get("/favicon.ico")->status, 404);
  EXPECT_EQ(server.Sessions().Count(), 0u);
}

// Whether each of `count` GETs of the page over kept connections from `clients` threads is
// answered; each request sends `cookie` (none when empty).
bool AllAnswered(int port, const std::string &cookie, int clients, int count) {
  std::atomic<bool> failed = false;
  std::vector<std::thread> threads;
  for (int client = 0; client < clients; ++client)
    threads.emplace_back([&] {
      httplib::Client http("127.0.0.1", port);
      http.set_keep_alive(true);
      http.set_tcp_nodelay(true);
      httplib::Headers headers{{"Accept-Encoding", "identity"}};
      if (!cookie.empty())
        headers.emplace("Cookie", cookie);
      for (int i = 0; i < count / clients; ++i) {
        const auto result = http.Get("/", headers);
        if (!result || result->status != 200)
          failed = true;
      }
    });
  for (auto &thread : threads)
    thread.join();
  return !failed;
}

// Requests that walked the sessions slowed down as cookie-less requests left sessions behind; a
// request without a cookie now leaves none, so there is nothing to walk.
TEST_F(Server, AHundredThousandCookielessRequestsLeaveNoSessionBehind) {
  if (testsupport::Sanitized)
    GTEST_SKIP() << "a hundred thousand requests: run in the plain build";
  TBrowser user(port);
  user.Get();
  user.PostEvent("btLogIn");
  for (int batch = 0; batch < 10; ++batch)
    EXPECT_TRUE(AllAnswered(port, "", 2, 10000)) << batch;
  EXPECT_EQ(server.Sessions().Count(), 1u) << "the user's own: the cookie-less pages keep none";
  EXPECT_TRUE(AllAnswered(port, user.cookie, 1, 2000)) << "the user's session serves on";
}

// Seconds until the server closes a connection on which the test sends `bytes(tick)` every 100 ms,
// or `limit` when it does not close it by then. Answers the server sends are read and dropped.
double SecondsUntilClosed(int port, const std::function<std::string(int tick)> &bytes,
                          double limit) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double closed = limit;
  if (connect(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
    for (int tick = 0; elapsed() < limit; ++tick) {
      const std::string next = bytes(tick);
      if (!next.empty() && send(sock, next.data(), next.size(), MSG_NOSIGNAL) < 0) {
        closed = elapsed();
        break;
      }
      pollfd entry{sock, POLLIN, 0};
      char buffer[4096];
      if (poll(&entry, 1, 100) > 0 && recv(sock, buffer, sizeof buffer, 0) <= 0) {
        closed = elapsed();
        break;
      }
    }
  }
  close(sock);
  return closed;
}

TEST(ServerConnections, IdleAndTricklingClientsAreClosedAtTheirDeadlines) {
  TServerSettings settings;
  settings.Connections.RequestTime = 1s;
  settings.Connections.IdleTime = 1s;
  TIWServerController server(settings);
  server.Pool.OnCreateDataModule = [] { return std::make_unique<rtl::TObject>(); };
  server.Pool.Activate();
  server.StartPage = [] { return std::make_unique<TSecondPage>(); };
  const int port = server.Start("127.0.0.1", 0);

  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string endless =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(500, 'a');
  const struct {
    const char *what;
    std::function<std::string(int)> bytes;
  } cases[] = {
      {"a connection that sends nothing", [](int) { return std::string(); }},
      {"a request a byte every 100 ms, never finished",
       [&](int tick) { return endless.substr(tick, 1); }},
      {"a kept connection after its request",
       [&](int tick) { return tick == 0 ? request : std::string(); }},
  };
  for (const auto &c : cases) {
    // The deadline is a second; the upper bound leaves a busy machine room, the old server never
    // closed the trickling client at all.
    const double seconds = SecondsUntilClosed(port, c.bytes, 8);
    EXPECT_GE(seconds, 0.9) << c.what;
    EXPECT_LT(seconds, 5) << c.what;
  }
  TBrowser browser(port);
  EXPECT_TRUE(Contains(browser.Show(), "Druhá stránka")) << "others are served all along";
}

TEST_F(Server, StopLetsTheRequestInProgressFinish) {
  TBrowser browser(port);
  browser.Get();
  int status = 0;
  std::jthread slow = PostInBackground(browser, "btSlow", status);
  server.Stop(); // while the handler sleeps its 100 ms
  slow.join();
  EXPECT_EQ(status, 303) << "answered, not cut off";
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(server.Sessions().Count(), 0u);
}

// While the server waits for a request in progress, it listens no more: a new connection is refused
// at once, where it was taken into the system's backlog and reset when the server closed. The
// request in progress still gets its answer.
TEST_F(Server, WhileStopWaitsForARequestNewConnectionsAreRefused) {
  TBrowser browser(port);
  browser.Get();
  int status = 0;
  std::jthread held = PostInBackground(browser, "btHold", status);
  ASSERT_EQ(probe.inside, 1);
  std::jthread stop([&] { server.Stop(); });
  // Stop shuts the socket at once; the bound of 5 s, within the browser's 10 s for the held
  // answer, only keeps a server that goes on listening from hanging the test.
  bool refused = false;
  for (int tick = 0; tick < 500 && !refused; ++tick) {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    refused = connect(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 &&
              errno == ECONNREFUSED;
    close(sock);
    if (!refused)
      std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(probe.runs, 0) << "refused while the request was still in progress";
  probe.release = true;
  stop.join();
  held.join();
  EXPECT_EQ(status, 303) << "answered, not cut off";
  EXPECT_EQ(probe.runs, 1);
}

TEST_F(Server, StopEndsEverySessionAndFreesItsPort) {
  TBrowser browser(port);
  browser.Get();
  browser.PostEvent("btData");
  TIWServerController rival;
  try {
    rival.Start("127.0.0.1", port);
    ADD_FAILURE() << "the port is taken";
  } catch (const EListenFailed &e) {
    EXPECT_EQ(e.what(),
              "Cannot listen on 127.0.0.1:" + std::to_string(port) + ": the port is in use");
    EXPECT_EQ(e.Code(), std::errc::address_in_use);
  }

  server.Stop();
  EXPECT_EQ(server.Sessions().Count(), 0u);
  EXPECT_EQ(server.Port(), 0);
  EXPECT_NO_THROW(server.Pool.Unlock(server.Pool.Lock())) << "the ended session gave it back";
  EXPECT_EQ(rival.Start("127.0.0.1", port), port);
}

// An address that no interface of the machine has (one kept for documentation), or a name that
// names none (an empty label, refused without asking any name server), is not listened on.
TEST(ServerStart, RefusesAnAddressThatIsNotThisMachines) {
  for (const std::string host : {"192.0.2.1", "no..such"}) {
    TIWServerController server;
    try {
      server.Start(host, 0);
      ADD_FAILURE() << host << " is not this machine's";
    } catch (const EListenFailed &e) {
      EXPECT_EQ(e.what(), "Cannot listen on " + host + ":0: this machine has no such address");
      EXPECT_EQ(e.Code(), std::errc::address_not_available);
    }
    EXPECT_EQ(server.Port(), 0);
  }
}

} // namespace
} // namespace iw
