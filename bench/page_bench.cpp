// What the attendance page costs beside what it cannot do without: the Start post and the page it
// leads to, for Veselý Jiří (GID 106) in March 2024 on the demo database, served over 127.0.0.1 by
// the web application in process; against the plain fetch of the punches and fund entries the
// evaluation reads (the same select texts through the data module into memory tables) plus a
// static server on 127.0.0.1 answering the same post with the same redirect and serving the same
// page bytes. Both run in turn, after a warm-up; the counters give each one's time and their ratio.
#include <benchmark/benchmark.h>

#include "support/htmlpage.h"
#include "support/httpform.h"
#include <httplib.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "programs/demodata.h"
#include "support/tempfile.h"
#include "support/webserver.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::TBrowser;
using testsupport::TFields;

// The entry of a selector whose text begins with `text`, as the browser posts it.
std::string Position(const std::string &html, const std::string &id, const std::string &text) {
  for (const std::string &option : testsupport::Options(html, id)) {
    const std::string shown = option.substr(option.starts_with('*') ? 1 : 0);
    if (shown.starts_with(text))
      return testsupport::OptionValue(html, id, shown);
  }
  throw rtl::Exception(id + " offers no " + text);
}

// The demo database of 15 April 2024, the application serving it, and an administrator's browser
// on the attendance page with Veselý Jiří's March 2024 chosen.
class AttendancePage {
public:
  AttendancePage() {
    const std::string file = (folder_.path() / "demo.fdb").string();
    std::ostringstream out, err;
    if (demodata::RunDemoDb({"--schema", RAVK_SCHEMA, "--today", "2024-04-15", file},
                            "/nonexistent", rtl::Now, out, err) != 0)
      throw rtl::Exception("ravkdemodb: " + err.str());
    server_ = testsupport::LoopbackServer(folder_.path(), file);
    port_ = server_->Start("127.0.0.1", 0);
    Record();
    browser_ = std::make_unique<TBrowser>(port_);
    Open();
    recording_ = true;
    Start(); // the warm-up, which records the selects
    recording_ = false;
    page_ = Start();
    if (testsupport::GridRows(page_, "iwGR").size() < 31 || fetches_.empty())
      throw rtl::Exception("no month of Veselý Jiří on the page");
    ServeStatic();
  }
  ~AttendancePage() {
    static_.stop();
    if (staticThread_.joinable())
      staticThread_.join();
    browser_.reset();
    server_.reset();
  }

  // The Start post, which evaluates the month, and the page after its redirect.
  void Post() { browser_->PostEvent("bSTart", choice_); }
  std::string Show() { return browser_->Show(); }
  std::string Start() {
    Post();
    return Show();
  }

  // The same post and page from the static server.
  void Static() {
    staticBrowser_->Post({{"page", "iwDochazka"}, {"event", "bSTart"}});
    if (staticBrowser_->Show().size() != page_.size())
      throw rtl::Exception("the static page differs");
  }

  // The evaluation's punch and fund-entry selects in its order, each into a memory table of its
  // own.
  void Fetch() {
    for (auto &[sql, table] : fetches_)
      dm_->DoDataSet(nullptr, sql, *table);
  }

  int Selects() const { return static_cast<int>(fetches_.size()); }
  int Rows() const {
    int rows = 0;
    for (const auto &[sql, table] : fetches_)
      rows += table->RecordCount();
    return rows;
  }
  size_t Bytes() const { return page_.size(); }

private:
  // The data module is lent to a session for the session's life; before the first one the bench
  // borrows it to watch the month evaluator's selects into its punch and fund-entry tables. The
  // plain fetch then runs on the same module between requests, while no request uses it.
  void Record() {
    dm_ = &dynamic_cast<web::Tdmd &>(*server_->Pool.Lock());
    engine::TWorkaday &w = *dm_->fWorkDay;
    w.OnDataSet = [this, &w, select = w.OnDataSet](rtl::TObject *sender, const std::string &sql,
                                                   memtable::TkbmMemTable &table) {
      if (recording_ && (&table == w.kRegister() || &table == w.Temp()))
        fetches_.push_back({sql, std::make_unique<memtable::TkbmMemTable>("fetch")});
      select(sender, sql, table);
    };
    server_->Pool.Unlock(dm_);
  }

  // The administrator's password equals his name, so it is changed first; then the attendance
  // page with the month and person chosen, as the selectors post them.
  void Open() {
    TBrowser &b = *browser_;
    b.Show();
    b.PostEvent("iwButLog", {{"iwLogin", "admin"}, {"iwPassword", "admin"}});
    b.Show();
    b.PostEvent("iwLogin", {{"edPassword", "Jaro-2024"}, {"edPassword2", "Jaro-2024"}});
    b.Show();
    b.PostEvent("iwButLog", {{"iwLogin", "admin"}, {"iwPassword", "Jaro-2024"}});
    b.Show();
    b.PostEvent("Dochazka");
    const std::string page = b.Show();
    choice_ = {{"iwRok", Position(page, "iwRok", "2024")},
               {"iwMesic", "2"},
               {"iwPerson", Position(page, "iwPerson", "Veselý Jiří")}};
    b.PostEvent("iwPerson", choice_);
    b.Show();
  }

  void ServeStatic() {
    static_.Post(
        "/", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/", 303); });
    static_.Get("/", [this](const httplib::Request &, httplib::Response &res) {
      res.set_content(page_, "text/html; charset=utf-8");
    });
    const int port = static_.bind_to_any_port("127.0.0.1");
    staticThread_ = std::thread([this] { static_.listen_after_bind(); });
    while (!static_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    staticBrowser_ = std::make_unique<TBrowser>(port);
  }

  testsupport::TempFolder folder_;
  std::unique_ptr<iw::TIWServerController> server_;
  int port_ = 0;
  web::Tdmd *dm_ = nullptr;
  std::unique_ptr<TBrowser> browser_;
  TFields choice_;
  std::vector<std::pair<std::string, std::unique_ptr<memtable::TkbmMemTable>>> fetches_;
  bool recording_ = false;
  std::string page_;
  httplib::Server static_;
  std::thread staticThread_;
  std::unique_ptr<TBrowser> staticBrowser_;
};

// Made on first use; it goes before the program ends, while the embedded database engine is still
// there to close its database.
std::unique_ptr<AttendancePage> page;

// Each iteration runs the page, then the fetch and the static page, each timed on its own; the
// page's time is given whole and for its post alone.
void BM_AttendancePageAgainstFetchAndStatic(benchmark::State &state) {
  if (!page)
    page = std::make_unique<AttendancePage>();
  Clock::duration posting{}, serving{}, fetching{}, statics{};
  for (auto _ : state) {
    const auto start = Clock::now();
    page->Post();
    posting += Clock::now() - start;
    page->Show();
    const auto served = Clock::now();
    page->Fetch();
    const auto fetched = Clock::now();
    page->Static();
    statics += Clock::now() - fetched;
    fetching += fetched - served;
    serving += served - start;
  }
  const auto us = [&state](Clock::duration d) {
    return benchmark::Counter(std::chrono::duration<double, std::micro>(d).count() /
                              static_cast<double>(state.iterations()));
  };
  state.counters["page_us"] = us(serving);
  state.counters["post_us"] = us(posting);
  state.counters["fetch_us"] = us(fetching);
  state.counters["static_us"] = us(statics);
  state.counters["ratio"] =
      static_cast<double>(serving.count()) / static_cast<double>((fetching + statics).count());
  state.counters["selects"] = page->Selects();
  state.counters["rows"] = page->Rows();
  state.counters["bytes"] = static_cast<double>(page->Bytes());
}
BENCHMARK(BM_AttendancePageAgainstFetchAndStatic)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  page.reset();
  benchmark::Shutdown();
  return 0;
}
