// The resident memory of ravk serving the attendance sheet: the program started on a fresh demo
// database, one administrator's browser evaluating a month on the attendance page (the Start post
// and the page it leads to) 1,000 times, then 1,000 times more. The target: under 60 MB after the
// first 1,000, and no growth over the next. The baseline is the program's memory once it serves,
// before any request.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "support/htmlpage.h"
#include "support/httpform.h"
#include "support/ravkprocess.h"

#include <cstdio>
#include <stdexcept>
#include <string>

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
  void Sheet() {
    Press("bSTart");
    if (!testsupport::Contains(page_, "<table id=\"iwGR\"") || page_.find(" ms<") == page_.npos)
      throw std::runtime_error("no evaluated sheet on the page");
  }

private:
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
    if (!ravk.Stop())
      throw std::runtime_error("ravk did not stop cleanly: " + ravk.Output());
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

} // namespace

int main(int argc, char **argv) {
  return bench::RunBenchmarks(argc, argv, [] {});
}
