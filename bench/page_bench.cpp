// What the attendance page costs beside what it cannot do without: the Start post and the page it
// leads to, for Veselý Jiří (GID 106) in March 2024 on the demo database, served over 127.0.0.1 by
// the web application in process; against the plain fetch of the punches and fund entries the
// evaluation reads (the same select texts through the data module into memory tables) plus a
// static server on 127.0.0.1 answering the same post with the same redirect and serving the same
// page bytes. Both run in turn, after a warm-up; the counters give each one's time and their ratio.
// The same evaluation then feeds the Excel download's export, saved to bytes, against
// libxlsxwriter writing the same cells, formats, widths and merges straight through its C API.
#include <benchmark/benchmark.h>

#include "benchmain.h"
#include "recordedselects.h"
#include "support/htmlpage.h"
#include "support/httpform.h"
#include <httplib.h>
#include <xlsxwriter.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "programs/demodata.h"
#include "support/tempfile.h"
#include "support/webserver.h"
#include "web/aExport.h"

namespace {

using bench::Clock;
using testsupport::TBrowser;
using testsupport::TFields;

// The entry of a selector whose text begins with `text`, as the browser posts it.
std::string Position(const std::string &html, const std::string &id, const std::string &text) {
  std::string position = testsupport::OptionValueStartingWith(html, id, text);
  if (position.empty())
    throw rtl::Exception(id + " offers no " + text);
  return position;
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
    if (testsupport::GridRows(page_, "iwGR").size() < 31 || fetches_.Count() == 0)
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
  void Fetch() { fetches_.Fetch(*dm_); }

  int Selects() const { return fetches_.Count(); }
  int Rows() const { return fetches_.Rows(); }
  size_t Bytes() const { return page_.size(); }

  // The data module between requests, holding the last Start's evaluation.
  web::Tdmd &Module() const { return *dm_; }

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
        fetches_.Record(sql);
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
  bench::RecordedSelects fetches_;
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
  bench::ReportPair(state, serving, fetching + statics);
  state.counters["post_us"] = bench::PerIteration(state, posting);
  state.counters["fetch_us"] = bench::PerIteration(state, fetching);
  state.counters["static_us"] = bench::PerIteration(state, statics);
  state.counters["selects"] = page->Selects();
  state.counters["rows"] = page->Rows();
  state.counters["bytes"] = static_cast<double>(page->Bytes());
}
BENCHMARK(BM_AttendancePageAgainstFetchAndStatic)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The download's export of the module's last evaluation, wired as the attendance page wires it,
// and the workbook saved to bytes.
std::string Export(web::Tdmd &dm) {
  if (!dm.fGroup->O().Locate("gid", {int64_t{106}}))
    throw rtl::Exception("no GID 106");
  web::TXlsExport exporter(dm.XLS());
  exporter.Bazen = &dm.fGroup->O();
  exporter.kTb = &dm.kTb;
  exporter.DatumS = "březen 2024";
  exporter.kVysledky = &dm.kVysledky;
  exporter.kVysFond = &dm.kVysFon;
  exporter.xExport(web::TExportType::eOs);
  return dm.XLS().Save();
}

// The sheet the export wrote, as a plain program would hold it before writing it: the distinct
// formats, each cell with its format's number, the column widths and the merged ranges.
struct PlainSheet {
  std::vector<xls::Style> styles;
  struct Cell {
    int row, col;
    xls::CellValue value;
    int style; // -1 for the default look
  };
  std::vector<Cell> cells;
  std::vector<std::pair<int, int>> widths;
  std::vector<xls::Sheet::Range> merges;

  explicit PlainSheet(const xls::Sheet &sheet) {
    std::map<xls::Style, int> numbers;
    for (const auto &[address, cell] : sheet.Cells()) {
      if (std::holds_alternative<xls::DateTime>(cell.value))
        throw rtl::Exception("the baseline writes no dates");
      int style = -1;
      if (cell.style != xls::Style{}) {
        const auto [it, added] = numbers.try_emplace(cell.style, static_cast<int>(styles.size()));
        if (added)
          styles.push_back(cell.style);
        style = it->second;
      }
      cells.push_back({address.first, address.second, cell.value, style});
    }
    widths.assign(sheet.ColumnWidths().begin(), sheet.ColumnWidths().end());
    merges = sheet.Merges();
  }
};

lxw_color_t Lxw(xls::Color color) {
  return color == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : color;
}
uint8_t Lxw(xls::BorderLine line) {
  switch (line) {
  case xls::BorderLine::None:
    return LXW_BORDER_NONE;
  case xls::BorderLine::Thin:
    return LXW_BORDER_THIN;
  case xls::BorderLine::Medium:
    return LXW_BORDER_MEDIUM;
  }
  return LXW_BORDER_NONE;
}

// The plain sheet through libxlsxwriter into a file in `folder`, read back as bytes.
std::string WritePlain(const PlainSheet &plain, const std::filesystem::path &folder) {
  const std::string path = (folder / "plain.xlsx").string();
  lxw_workbook *workbook = workbook_new(path.c_str());
  std::vector<lxw_format *> formats;
  for (const xls::Style &s : plain.styles) {
    lxw_format *f = workbook_add_format(workbook);
    if (s.fontName)
      format_set_font_name(f, s.fontName->c_str());
    if (s.fontSize)
      format_set_font_size(f, *s.fontSize);
    if (s.bold)
      format_set_bold(f);
    if (s.fontColor)
      format_set_font_color(f, Lxw(*s.fontColor));
    if (s.fillColor) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, Lxw(*s.fillColor));
    }
    if (s.top.line != xls::BorderLine::None) {
      format_set_top(f, Lxw(s.top.line));
      format_set_top_color(f, Lxw(s.top.color));
    }
    if (s.bottom.line != xls::BorderLine::None) {
      format_set_bottom(f, Lxw(s.bottom.line));
      format_set_bottom_color(f, Lxw(s.bottom.color));
    }
    if (s.left.line != xls::BorderLine::None) {
      format_set_left(f, Lxw(s.left.line));
      format_set_left_color(f, Lxw(s.left.color));
    }
    if (s.right.line != xls::BorderLine::None) {
      format_set_right(f, Lxw(s.right.line));
      format_set_right_color(f, Lxw(s.right.color));
    }
    if (s.alignRight)
      format_set_align(f, LXW_ALIGN_RIGHT);
    formats.push_back(f);
  }
  lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Sheet1");
  for (const auto &[col, width256] : plain.widths)
    worksheet_set_column(sheet, col, col, width256 / 256.0, nullptr);
  for (const xls::Sheet::Range &m : plain.merges)
    worksheet_merge_range(sheet, m.r1, m.c1, m.r2, m.c2, "", nullptr);
  for (const PlainSheet::Cell &c : plain.cells) {
    lxw_format *f = c.style < 0 ? nullptr : formats[c.style];
    if (const auto *text = std::get_if<std::string>(&c.value))
      worksheet_write_string(sheet, c.row, c.col, text->c_str(), f);
    else if (const auto *number = std::get_if<double>(&c.value))
      worksheet_write_number(sheet, c.row, c.col, *number, f);
    else if (const auto *flag = std::get_if<bool>(&c.value))
      worksheet_write_boolean(sheet, c.row, c.col, *flag, f);
    else
      worksheet_write_blank(sheet, c.row, c.col, f);
  }
  if (workbook_close(workbook) != LXW_NO_ERROR)
    throw rtl::Exception("libxlsxwriter cannot write " + path);
  std::string bytes = testsupport::ReadTextFile(path);
  std::filesystem::remove(path);
  return bytes;
}

// Each iteration exports and saves the module's last evaluation, then writes the same sheet
// through libxlsxwriter, each timed on its own.
void BM_ExportAgainstLibxlsxwriter(benchmark::State &state) {
  if (!page)
    page = std::make_unique<AttendancePage>();
  web::Tdmd &dm = page->Module();
  const size_t exported = Export(dm).size(); // the warm-up
  const PlainSheet plain(dm.XLS().Sheets(0));
  if (plain.cells.size() < 31 * 13 ||
      dm.XLS().Sheets(0).AsString(0, 0).find("Vesel") == std::string::npos)
    throw rtl::Exception("the export holds no month of Veselý Jiří");
  const testsupport::TempFolder folder;
  const size_t written = WritePlain(plain, folder.path()).size();
  bench::RunPair(
      state, [&dm] { benchmark::DoNotOptimize(Export(dm)); },
      [&] { benchmark::DoNotOptimize(WritePlain(plain, folder.path())); });
  state.counters["cells"] = static_cast<double>(plain.cells.size());
  state.counters["formats"] = static_cast<double>(plain.styles.size());
  state.counters["bytes"] = static_cast<double>(exported);
  state.counters["plain_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_ExportAgainstLibxlsxwriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
  return bench::RunBenchmarks(argc, argv, [] { page.reset(); });
}
