// The load run: many browsers at once against ravk serving a fresh demo database, each logging
// in, opening the attendance page, evaluating a month (Start), moving to the month before and
// logging out, over and over. The one data module serves one logged-in session at a time, so most
// logins get the pool's message page; what matters is that every request is answered, quickly,
// and never with a server error, a reset connection or no answer at all. The run prints the
// answers by kind with their latencies, the requests per second, and the resident memory of the
// server before, during and after; then a fresh browser logs in. ravk and ravkdemodb are those of
// the build. It ends with exit code 1 when a request got a server error, a reset or no answer, when
// the fresh login fails, or when ravk does not stop cleanly.
//
// Usage: ravkload [--clients N] [--seconds S] [--timeout S] [--settle S] [--runs N]
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/htmlpage.h"
#include "support/httpform.h"
#include "support/ravkprocess.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::TFields;

constexpr const char *User = "admin";
constexpr const char *Password = "Zatez-2026";
constexpr const char *PoolMessage = "There are no available objects in the pool";

struct Options {
  int clients = 1000;
  int seconds = 60;
  int timeout = 30; // seconds a request may take before it counts as hung
  int settle = 65;  // seconds after the run before memory is read again (idle threads end)
  int runs = 1;     // runs one after the other on the same server
};

Options ParseOptions(int argc, char **argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::stoi(argv[i + 1]);
    if (name == "--clients")
      options.clients = value;
    else if (name == "--seconds")
      options.seconds = value;
    else if (name == "--timeout")
      options.timeout = value;
    else if (name == "--settle")
      options.settle = value;
    else if (name == "--runs")
      options.runs = value;
    else
      throw std::runtime_error("unknown option " + name);
  }
  return options;
}

// What a request got back.
enum class Kind { Page, Redirect, Login, Pool, Other, ServerError, Reset, Timeout };
constexpr std::array Kinds{Kind::Page,  Kind::Redirect,    Kind::Login, Kind::Pool,
                           Kind::Other, Kind::ServerError, Kind::Reset, Kind::Timeout};

const char *KindName(Kind kind) {
  switch (kind) {
  case Kind::Page:
    return "page of the application";
  case Kind::Redirect:
    return "redirect after a post (303)";
  case Kind::Login:
    return "login page";
  case Kind::Pool:
    return "pool's message page";
  case Kind::Other:
    return "other";
  case Kind::ServerError:
    return "server error (5xx)";
  case Kind::Reset:
    return "reset or closed connection";
  case Kind::Timeout:
    return "no answer in time";
  }
  return "";
}

bool Fails(Kind kind) {
  return kind == Kind::ServerError || kind == Kind::Reset || kind == Kind::Timeout;
}

struct Sample {
  Kind kind;
  uint32_t micros;
  Clock::time_point sent;
};

// One browser with its own kept connection and session cookie; it posts the whole form of the
// page it shows, as a browser does.
class Browser {
public:
  Browser(int port, const Options &options) : http_("127.0.0.1", port), options_(options) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true); // as browsers do: a post's body goes out without waiting
    http_.set_connection_timeout(options.timeout);
    http_.set_read_timeout(options.timeout);
    http_.set_write_timeout(options.timeout);
  }

  // Shows the session's page; the kind of answer.
  Kind Show() {
    return Exchange([this](const httplib::Headers &headers) { return http_.Get("/", headers); });
  }

  // Presses `event` on the page shown, with the typed values, and follows the redirect.
  Kind Submit(const std::string &event, const TFields &typed = {}) {
    const std::string body = testsupport::UrlEncoded(testsupport::FormPost(page_, event, typed));
    const Kind posted = Exchange([&](const httplib::Headers &headers) {
      return http_.Post("/", headers, body, "application/x-www-form-urlencoded");
    });
    return posted == Kind::Redirect ? Show() : posted;
  }

  // The name of the page shown, as its form posts it.
  std::string PageName() const { return testsupport::HiddenField(page_, "page"); }

  std::vector<Sample> samples;

private:
  template <typename Send> Kind Exchange(Send send) {
    httplib::Headers headers;
    if (!cookie_.empty())
      headers.emplace("Cookie", cookie_);
    const auto start = Clock::now();
    const httplib::Result result = send(headers);
    const auto took = Clock::now() - start;
    const Kind kind = Classify(result, took);
    samples.push_back(
        {kind,
         static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()),
         start});
    if (result) {
      // The session cookie; what the login page keeps between requests it does not need.
      for (size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i)
        if (const std::string header = result->get_header_value("Set-Cookie", i);
            header.starts_with("iw_session="))
          cookie_ = header.substr(0, header.find(';'));
      if (result->status != 303)
        page_ = result->body;
    }
    return kind;
  }

  Kind Classify(const httplib::Result &result, Clock::duration took) const {
    if (!result) {
      // The library tells a read that timed out from one that met a closed connection only by
      // the time it took.
      const bool late = result.error() == httplib::Error::ConnectionTimeout ||
                        took >= std::chrono::seconds(options_.timeout) * 9 / 10;
      return late ? Kind::Timeout : Kind::Reset;
    }
    if (result->status >= 500)
      return Kind::ServerError;
    if (result->body.find(PoolMessage) != std::string::npos)
      return Kind::Pool;
    if (result->status == 303)
      return Kind::Redirect;
    if (result->status != 200)
      return Kind::Other;
    const std::string page = testsupport::HiddenField(result->body, "page");
    return page == "fLogin" ? Kind::Login : page.empty() ? Kind::Other : Kind::Page;
  }

  httplib::Client http_;
  const Options &options_;
  std::string cookie_;
  std::string page_;
};

struct Tally {
  std::atomic<long> cycles = 0;  // logged in, evaluated, moved a month and logged out
  std::atomic<long> refused = 0; // logins that got the pool's message page
  std::atomic<long> astray = 0;  // steps that led to another page than they should
};

// One browser's loop until the end of the run. A session that got in finishes its round and logs
// out even after the end, so that the data module is free for the fresh login afterwards.
void RunBrowser(Clock::time_point end, Tally &tally, Browser &browser) {
  const auto step = [&](const std::string &event, const char *expected) {
    const Kind kind = browser.Submit(event);
    const bool right = kind == Kind::Page && browser.PageName() == expected;
    if (!right)
      ++tally.astray;
    return right;
  };
  while (Clock::now() < end) {
    if (browser.Show() != Kind::Login) {
      // Not on the login page (an earlier round went astray): log out from wherever it is.
      browser.Submit("Autorizace");
      continue;
    }
    const Kind login = browser.Submit("iwButLog", {{"iwLogin", User}, {"iwPassword", Password}});
    if (login == Kind::Pool) {
      ++tally.refused;
      continue;
    }
    if (login != Kind::Page || browser.PageName() != "fWelcome") {
      ++tally.astray;
      continue;
    }
    if (step("Dochazka", "iwDochazka") && step("bSTart", "iwDochazka") &&
        step("iwLeft", "iwDochazka"))
      ++tally.cycles;
    if (browser.Submit("Autorizace") != Kind::Login)
      ++tally.astray;
  }
}

// The demo administrator's first login asks for a new password: it is set before the run.
bool SetPassword(int port, const Options &options) {
  Browser browser(port, options);
  return browser.Show() == Kind::Login &&
         browser.Submit("iwButLog", {{"iwLogin", User}, {"iwPassword", User}}) == Kind::Page &&
         browser.PageName() == "fiwZmenaHesla" &&
         browser.Submit("iwLogin", {{"edPassword", Password}, {"edPassword2", Password}}) ==
             Kind::Login;
}

// A browser that comes after the run logs in and out.
bool FreshLogin(int port, const Options &options) {
  Browser browser(port, options);
  const bool in =
      browser.Show() == Kind::Login &&
      browser.Submit("iwButLog", {{"iwLogin", User}, {"iwPassword", Password}}) == Kind::Page &&
      browser.PageName() == "fWelcome";
  return in && browser.Submit("Autorizace") == Kind::Login;
}

double Megabytes(long kib) { return static_cast<double>(kib) / 1024.0; }

double Percentile(std::vector<uint32_t> &micros, double share) {
  if (micros.empty())
    return 0;
  const size_t at = std::min(micros.size() - 1, static_cast<size_t>(share * micros.size()));
  std::nth_element(micros.begin(), micros.begin() + static_cast<long>(at), micros.end());
  return micros[at] / 1000.0;
}

// The server's resident memory, read every half second while the run lasts.
class MemoryWatch {
public:
  explicit MemoryWatch(const testsupport::RavkProcess &ravk)
      : thread_([this, &ravk] {
          while (!stop_) {
            samples_.push_back(ravk.ResidentKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
          }
        }) {}
  std::vector<long> Stop() {
    stop_ = true;
    thread_.join();
    return samples_;
  }

private:
  std::atomic<bool> stop_ = false;
  std::vector<long> samples_;
  std::thread thread_;
};

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One run of the browsers against the server; prints its figures and returns whether every
// request was answered without a server error.
bool LoadPhase(const testsupport::RavkProcess &ravk, const Options &options) {
  const long before = ravk.ResidentKiB();
  std::vector<std::unique_ptr<Browser>> browsers;
  for (int i = 0; i < options.clients; ++i)
    browsers.push_back(std::make_unique<Browser>(ravk.Port(), options));
  Tally tally;
  std::barrier ready(options.clients + 1);
  Clock::time_point end;
  std::vector<std::thread> threads;
  for (int i = 0; i < options.clients; ++i)
    threads.emplace_back([&, i] {
      ready.arrive_and_wait();
      RunBrowser(end, tally, *browsers[i]);
    });
  const double serverCpu0 = ravk.CpuSeconds(), clientCpu0 = ProcessCpuSeconds();
  const auto start = Clock::now();
  end = start + std::chrono::seconds(options.seconds);
  MemoryWatch watch(ravk);
  ready.arrive_and_wait();
  for (auto &thread : threads)
    thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const double serverCpu = ravk.CpuSeconds() - serverCpu0;
  const double clientCpu = ProcessCpuSeconds() - clientCpu0;
  std::vector<long> during = watch.Stop();
  std::vector<Sample> samples;
  for (const auto &browser : browsers)
    samples.insert(samples.end(), browser->samples.begin(), browser->samples.end());
  browsers.clear(); // their connections close
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long after = ravk.ResidentKiB();

  std::map<Kind, std::vector<uint32_t>> byKind;
  std::map<Kind, const Sample *> slowest;
  std::vector<uint32_t> all;
  bool failed = false;
  for (const Sample &sample : samples) {
    byKind[sample.kind].push_back(sample.micros);
    all.push_back(sample.micros);
    failed = failed || Fails(sample.kind);
    if (!slowest[sample.kind] || slowest[sample.kind]->micros < sample.micros)
      slowest[sample.kind] = &sample;
  }
  std::printf("\n%zu requests in %.1f s: %.0f requests/s; latency p50 %.1f ms, p99 %.1f ms\n",
              all.size(), elapsed, all.size() / elapsed, Percentile(all, 0.5),
              Percentile(all, 0.99));
  std::printf("rounds done (login, sheet, month before, logout): %ld; logins refused with the "
              "pool's message: %ld; steps astray: %ld\n",
              tally.cycles.load(), tally.refused.load(), tally.astray.load());
  std::printf("processor time: ravk %.1f s, the clients %.1f s\n\n", serverCpu, clientCpu);
  std::printf("| answer | count | p50 | p99 | max | the slowest sent at |\n"
              "| --- | --- | --- | --- | --- | --- |\n");
  for (const Kind kind : Kinds) {
    std::vector<uint32_t> &micros = byKind[kind];
    const Sample *slow = slowest[kind];
    std::printf("| %s | %zu | %.1f ms | %.1f ms | %.1f ms | %.1f s |\n", KindName(kind),
                micros.size(), Percentile(micros, 0.5), Percentile(micros, 0.99),
                slow ? slow->micros / 1e3 : 0.0,
                slow ? std::chrono::duration<double>(slow->sent - start).count() : 0.0);
  }

  std::sort(during.begin(), during.end());
  std::printf("\nresident memory: before %.1f MB; during %zu samples, median %.1f MB, peak "
              "%.1f MB; after %.1f MB\n",
              Megabytes(before), during.size(), Megabytes(during[during.size() / 2]),
              Megabytes(during.back()), Megabytes(after));
  if (options.settle > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(options.settle));
    std::printf("resident memory %d s later, after the server's sweeps gave free memory back: "
                "%.1f MB\n",
                options.settle, Megabytes(ravk.ResidentKiB()));
  }
  if (failed)
    std::printf("FAILED: server errors, resets or requests without an answer\n");
  return !failed;
}

// A thousand browsers and the server that answers them need more open files than the soft limit
// of many machines (1,024): both take the hard limit. ravk inherits it from this process.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int Run(const Options &options) {
  RaiseOpenFileLimit();
  testsupport::RavkProcess ravk(RAVK_BIN_DIR, RAVK_SCHEMA);
  const int port = ravk.Port();
  if (!SetPassword(port, options)) {
    std::printf("the administrator's password could not be set before the run\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::printf("ravk (process %d) on port %d, %d clients for %d s, %d s a request at most\n",
              static_cast<int>(ravk.Pid()), port, options.clients, options.seconds,
              options.timeout);
  bool answered = true;
  for (int run = 0; run < options.runs; ++run)
    answered = LoadPhase(ravk, options) && answered;

  const bool freshLogin = FreshLogin(port, options);
  std::printf("a fresh login afterwards: %s\n", freshLogin ? "works" : "FAILS");
  const bool stopped = ravk.Stop();
  if (!stopped)
    std::printf("ravk did not stop cleanly; its output:\n%s\n", ravk.Output().c_str());
  return answered && freshLogin && stopped ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it comes, also into a file
  try {
    return Run(ParseOptions(argc, argv));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "ravkload: %s\n", e.what());
    return 2;
  }
}
