// The resident memory of ravk serving the attendance sheet: the program started on a fresh demo
// database, one administrator's browser evaluating a month on the attendance page (the Start post
// and the page it leads to) 1,000 times, then 1,000 times more. The target: under 60 MB after the
// first 1,000, and no growth over the next. The baseline is the program's memory once it serves,
// before any request.
//
// And the memory after a peak: one evaluation of a month with a hostile count of punches (50,000
// of one person), a minute's idling, then an ordinary month's evaluation, the browser logs out and
// the server idles for another minute. The target: the memory falls back near its figure at
// start once that month's evaluation is no longer kept.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "support/httpform.h"
#include "support/ravkprocess.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "support/htmlpage.h"

namespace {

constexpr int Sheets = 1000;

double Megabytes(long kib) { return static_cast<double>(kib) / 1024.0; }

// An administrator's browser on the attendance page: the demo password is changed at the first
// login, as the program asks.
class SheetBrowser {
public:
  explicit SheetBrowser(int port) : browser_(port) {
    Press("iwButLog", {{"iwLogin", "admin"}, {"iwPassword", "admin"}});
    Press("iwLogin", {{"edPassword", "Pamet-2026"}, {"edPassword2", "Pamet-2026"}});
    Press("iwButLog", {{"iwLogin", "admin"}, {"iwPassword", "Pamet-2026"}});
    Press("Dochazka");
    if (browser_.page != "iwDochazka")
      throw std::runtime_error("the attendance page did not open");
  }

  // The sheet of the month the page shows: the Start post and the page after its redirect.
  void Sheet() { Evaluate("bSTart"); }

  // The person of the page's selector whose entry begins with `name`, whose month the page then
  // evaluates.
  void Choose(const std::string &name) {
    const std::string position = testsupport::OptionValueStartingWith(page_, "iwPerson", name);
    if (position.empty())
      throw std::runtime_error("no " + name + " among the persons");
    Evaluate("iwPerson", {{"iwPerson", position}});
  }

  // The month before, which the page then evaluates.
  void MonthBack() { Evaluate("iwLeft"); }

  void LogOut() { Press("Autorizace"); }

  // The size of the page the browser shows.
  size_t PageBytes() const { return page_.size(); }

private:
  // An event after which the page shows an evaluated sheet.
  void Evaluate(const std::string &event, const testsupport::TFields &typed = {}) {
    Press(event, typed);
    if (!testsupport::Contains(page_, "<table id=\"iwGR\"") || page_.find(" ms<") == page_.npos)
      throw std::runtime_error("no evaluated sheet on the page after " + event);
  }

  void Press(const std::string &event, const testsupport::TFields &typed = {}) {
    if (page_.empty())
      page_ = browser_.Show();
    const auto posted = browser_.Post(testsupport::FormPost(page_, event, typed));
    if (!posted || posted->status != 303)
      throw std::runtime_error(event + " was not done");
    page_ = browser_.Show();
  }

  testsupport::TBrowser browser_;
  std::string page_;
};

// Stops ravk; a program that does not end cleanly fails the benchmark.
void StopCleanly(testsupport::RavkProcess &ravk) {
  if (!ravk.Stop())
    throw std::runtime_error("ravk did not stop cleanly: " + ravk.Output());
}

void BM_ResidentMemoryOfSheets(benchmark::State &state) {
  for (auto _ : state) {
    testsupport::RavkProcess ravk(RAVK_BIN_DIR, RAVK_SCHEMA);
    const long start = ravk.ResidentKiB();
    SheetBrowser browser(ravk.Port());
    for (int i = 0; i < Sheets; ++i)
      browser.Sheet();
    const long first = ravk.ResidentKiB();
    for (int i = 0; i < Sheets; ++i)
      browser.Sheet();
    const long second = ravk.ResidentKiB();
    StopCleanly(ravk);
    state.counters["start_mb"] = Megabytes(start);
    state.counters["sheets_1000_mb"] = Megabytes(first);
    state.counters["sheets_2000_mb"] = Megabytes(second);
    state.counters["growth_mb"] = Megabytes(second - first);
    std::printf("ravk's resident memory: %.1f MB at start, %.1f MB after %d sheets, %.1f MB after "
                "%d, growth %.1f MB (target: under 60 MB, no growth)\n",
                Megabytes(start), Megabytes(first), Sheets, Megabytes(second), 2 * Sheets,
                Megabytes(second - first));
  }
}
BENCHMARK(BM_ResidentMemoryOfSheets)->Unit(benchmark::kSecond)->Iterations(1);

constexpr int HostilePunches = 50000;
constexpr auto Idle = std::chrono::minutes(1);

// Gives Veselý Jiří (GID 106) of the demo database 50,000 more punches, arrivals and departures in
// turn, spread over the first 28 days of the month before today's.
void AddHostilePunches(const std::filesystem::path &file) {
  db::TIBDatabase database;
  database.DatabaseName = file.string();
  database.UserName = "SYSDBA";
  database.Password = "masterkey";
  database.Open();
  db::TIBTransaction transaction(database);
  db::TIBQuery insert(transaction);
  insert.SQL =
      "execute block as "
      "declare i integer = 0; declare terminal integer; declare first_day double precision; "
      "begin "
      "select first 1 TID from REGISTER where GID = 106 and TID <> 0 into :terminal; "
      "first_day = datediff(day from date '1899-12-30' to dateadd(-1 month to current_date)) "
      "- extract(day from dateadd(-1 month to current_date)) + 1; "
      "while (i < " +
      std::to_string(HostilePunches) +
      ") do begin "
      "insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI) values "
      "(gen_id(REGISTER_GEN, 1), :first_day + 28e0 * :i / " +
      std::to_string(HostilePunches) +
      ", 106, :terminal, 1 + mod(:i, 2), 0, 0, 0); "
      "i = i + 1; end end";
  insert.ExecSQL();
  transaction.Commit();
}

void BM_ResidentMemoryAfterAHostileMonth(benchmark::State &state) {
  for (auto _ : state) {
    testsupport::RavkProcess ravk(RAVK_BIN_DIR, RAVK_SCHEMA, AddHostilePunches);
    const long start = ravk.ResidentKiB();
    SheetBrowser browser(ravk.Port());
    browser.Choose("Veselý Jiří");
    const auto evaluating = bench::Clock::now();
    browser.MonthBack();
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - evaluating).count();
    const double pageMb = static_cast<double>(browser.PageBytes()) / (1024.0 * 1024.0);
    const long peak = ravk.PeakResidentKiB();
    // The data module keeps the evaluation it made last until it makes the next one.
    std::this_thread::sleep_for(Idle);
    const long held = ravk.ResidentKiB();
    browser.Choose("Kučerová Markéta");
    browser.LogOut();
    std::this_thread::sleep_for(Idle);
    const long idle = ravk.ResidentKiB();
    StopCleanly(ravk);
    state.counters["start_mb"] = Megabytes(start);
    state.counters["peak_mb"] = Megabytes(peak);
    state.counters["held_mb"] = Megabytes(held);
    state.counters["idle_mb"] = Megabytes(idle);
    state.counters["sheet_s"] = seconds;
    std::printf(
        "ravk's resident memory: %.1f MB at start, %.1f MB at the peak of a month of %d "
        "punches (%.1f s, a page of %.1f MB), %.1f MB a minute later with that month "
        "evaluated, %.1f MB a minute after an ordinary month's evaluation and logging out\n",
        Megabytes(start), Megabytes(peak), HostilePunches, seconds, pageMb, Megabytes(held),
        Megabytes(idle));
  }
}
BENCHMARK(BM_ResidentMemoryAfterAHostileMonth)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  return bench::RunBenchmarks(argc, argv, [] {});
}
