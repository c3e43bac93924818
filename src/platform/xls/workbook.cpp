// The workbook model, and its writing through libxlsxwriter: each distinct style becomes one
// lxw_format, and the file goes through a private temporary file because the library writes only
// to a named file.
#include "platform/xls/workbook.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <xlsxwriter.h>

#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/numtext.h"

namespace xls {

namespace {

// The largest sheet the xlsx format holds; addresses are zero-based, so the last valid row is
// 1048575 and the last valid column 16383.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// Negative and too-large indices both raise EXlsError; for example (1048576, 0) and (0, -1) are
// both refused.
void CheckAddress(int row, int col) {
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) {
    throw EXlsError("Cell (" + std::to_string(row) + ", " + std::to_string(col) +
                    ") is outside the sheet");
  }
}

// Both corners must be in the sheet and in order. A box of one cell (r1 == r2, c1 == c2) passes.
void CheckBox(int r1, int c1, int r2, int c2) {
  CheckAddress(r1, c1);
  CheckAddress(r2, c2);
  if (r1 > r2 || c1 > c2) {
    throw EXlsError("The range's first cell is below or right of its last cell");
  }
}

} // namespace

// Assigning a default Format leaves every option unset again, so a later MergeInto changes nothing
// until options are set anew.
Format &Format::Clear() {
  *this = Format();
  return *this;
}

Format &Format::FontName(std::string name) {
  fontName_ = std::move(name);
  return *this;
}

Format &Format::FontSize(double size) {
  fontSize_ = size;
  return *this;
}

Format &Format::Bold(bool bold) {
  bold_ = bold;
  return *this;
}

Format &Format::FontColor(Color color) {
  fontColor_ = color;
  return *this;
}

Format &Format::Fill(Color color) {
  fill_ = color;
  return *this;
}

// Outline and inside borders are stored apart, and a second call for the same edges replaces the
// first. A line of None is stored as well, so applying it removes a border a cell already had.
Format &Format::Borders(BorderEdges edges, BorderLine line, Color color) {
  switch (edges) {
  case BorderEdges::Outline:
    outline_ = Border{line, color};
    break;
  case BorderEdges::Inside:
    inside_ = Border{line, color};
    break;
  }
  return *this;
}

Format &Format::AlignRight() {
  alignRight_ = true;
  return *this;
}

// Only options that were set overwrite the cell's style, so formats applied one after another add
// up, and the later one wins where both set an option. The cell's place in the box picks the
// border for each edge: a cell on row r1 takes the outline on top, any other row takes the inside
// border there. In a box of rows 2 to 4, the cell in row 3 gets the inside border on top and
// bottom.
Style Format::MergeInto(Style style, int row, int col, int r1, int c1, int r2, int c2) const {
  if (fontName_) {
    style.fontName = fontName_;
  }
  if (fontSize_) {
    style.fontSize = fontSize_;
  }
  if (bold_) {
    style.bold = *bold_;
  }
  if (fontColor_) {
    style.fontColor = fontColor_;
  }
  if (fill_) {
    style.fillColor = fill_;
  }
  // Each edge of the cell is either on the box's outline or between two of its cells.
  const auto edge = [&](Border &border, bool outer) {
    const std::optional<Border> &set = outer ? outline_ : inside_;
    if (set) {
      border = *set;
    }
  };
  // In a one-row box row equals both r1 and r2, so top and bottom both take the outline; a single
  // cell takes it on all four edges.
  edge(style.top, row == r1);
  edge(style.bottom, row == r2);
  edge(style.left, col == c1);
  edge(style.right, col == c2);
  if (alignRight_) {
    style.alignRight = true;
  }
  return style;
}

// Creates the cell when it is absent; an existing cell keeps its style and only its value is
// replaced.
void Sheet::SetValue(int row, int col, CellValue value) {
  CheckAddress(row, col);
  cells_[{row, col}].value = std::move(value);
}

// An absent cell is answered with a default Cell without being added, so reading never grows the
// sheet.
Cell Sheet::GetCell(int row, int col) const {
  CheckAddress(row, col);
  const auto found = cells_.find({row, col});
  return found == cells_.end() ? Cell{} : found->second;
}

// An empty cell reads as "", a boolean as True or False, and numbers and dates go through the rtl
// text functions.
std::string Sheet::AsString(int row, int col) const {
  struct Text {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string &text) const { return text; }
    std::string operator()(double number) const { return rtl::FloatToStr(number); }
    std::string operator()(DateTime time) const { return rtl::DateTimeToStr(time.value); }
    std::string operator()(bool value) const { return value ? "True" : "False"; }
  };
  return std::visit(Text{}, GetCell(row, col).value);
}

void Sheet::ApplyToCell(const Format &format, int row, int col) {
  ApplyToBox(format, row, col, row, col);
}

// A box of one row, so col1 greater than col2 raises from CheckBox.
void Sheet::ApplyToRow(const Format &format, int row, int col1, int col2) {
  ApplyToBox(format, row, col1, row, col2);
}

// Every cell in the box is created if absent, so a styled but empty cell exists and is written as
// a blank on save. The style is moved out, merged and moved back, so no copy of it is made.
void Sheet::ApplyToBox(const Format &format, int r1, int c1, int r2, int c2) {
  CheckBox(r1, c1, r2, c2);
  for (int row = r1; row <= r2; ++row) {
    for (int col = c1; col <= c2; ++col) {
      Style &style = cells_[{row, col}].style;
      style = format.MergeInto(std::move(style), row, col, r1, c1, r2, c2);
    }
  }
}

// Only the column is checked; the row 0 just satisfies CheckAddress. A width of zero is accepted,
// and setting a column again replaces its width.
void Sheet::SetColumnWidth(int col, int width256) {
  CheckAddress(0, col);
  if (width256 < 0) {
    throw EXlsError("A column width cannot be negative");
  }
  widths_[col] = width256;
}

// Two boxes overlap when both their row spans and their column spans overlap. For example
// (0,0,1,1) and (1,1,2,2) share cell (1,1) and are refused, while (0,0,0,1) and (0,2,0,3) only
// touch and are accepted.
void Sheet::Merge(int r1, int c1, int r2, int c2) {
  CheckBox(r1, c1, r2, c2);
  if (r1 == r2 && c1 == c2) {
    throw EXlsError("A merged range needs more than one cell");
  }
  for (const Range &other : merges_) {
    if (r1 <= other.r2 && other.r1 <= r2 && c1 <= other.c2 && other.c1 <= c2) {
      throw EXlsError("Merged ranges overlap");
    }
  }
  merges_.push_back({r1, c1, r2, c2});
}

// Names are compared exactly; whether the library accepts a name is only found out on save. The
// returned reference stays valid as more sheets are added, since each sheet is held by its own
// pointer.
Sheet &Workbook::AddSheet(std::string_view name) {
  for (const auto &sheet : sheets_) {
    if (sheet->Name() == name) {
      throw EXlsError("Sheet '" + std::string(name) + "' already exists");
    }
  }
  return *sheets_.emplace_back(std::make_unique<Sheet>(std::string(name)));
}

Sheet &Workbook::GetSheet(std::string_view name) {
  for (const auto &sheet : sheets_) {
    if (sheet->Name() == name) {
      return *sheet;
    }
  }
  throw EXlsError("Sheet '" + std::string(name) + "' not found");
}

// The index is zero-based, in the order the sheets were added.
Sheet &Workbook::Sheets(int index) {
  if (index < 0 || index >= SheetCount()) {
    throw EXlsError("The workbook has no sheet " + std::to_string(index));
  }
  return *sheets_[index];
}

// A cleared workbook still has one sheet, named Sheet1, so every workbook has at least one sheet.
void Workbook::Clear() {
  sheets_.clear();
  AddSheet("Sheet1");
}

// The editor applies itself as the format, to the sheet at index sheet_ as it is at the moment of
// the call; an index that no longer exists raises from Sheets.
void FormatEditor::Apply(int row, int col) {
  workbook_.Sheets(sheet_).ApplyToCell(*this, row, col);
}

void FormatEditor::ApplyRow(int row, int col1, int col2) {
  workbook_.Sheets(sheet_).ApplyToRow(*this, row, col1, col2);
}

void FormatEditor::ApplyBox(int r1, int c1, int r2, int c2) {
  workbook_.Sheets(sheet_).ApplyToBox(*this, r1, c1, r2, c2);
}

namespace {

// Frees a workbook that was never closed; a closed workbook has already been freed by the library.
struct WorkbookDeleter {
  void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

// The message carries the library's own text for the error code.
void Check(lxw_error error, const std::string &what) {
  if (error != LXW_NO_ERROR) {
    throw EXlsError(what + ": " + lxw_strerror(error));
  }
}

// The system's temporary folder: TMPDIR, or /tmp. Whether it is usable is told by creating the
// file in it, with the reason.
std::filesystem::path TemporaryFolder() {
  const char *folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file only this process can know of, in the temporary folder, removed when the object goes,
// whatever happened to it.
class TempFile {
public:
  // mkstemp replaces the XXXXXX in the pattern with a unique name and creates the file
  // exclusively. The descriptor is closed at once because the library opens the file again by its
  // path.
  explicit TempFile(const std::filesystem::path &folder) {
    std::string pattern = (folder / "ravk-xls-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      throw EXlsError("Cannot create a temporary file in " + folder.string() + ": " +
                      std::strerror(errno));
    }
    close(fd);
    path_ = std::move(pattern);
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  // Any error from removing is ignored; this runs when Save returns or raises once the file
  // exists.
  ~TempFile() { std::remove(path_.c_str()); }

  const std::string &Path() const { return path_; }

  // The whole file is read back in binary; a stream that failed, including one from which nothing
  // could be copied, raises.
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || !bytes) {
      throw EXlsError("Cannot read the saved workbook back from " + path_);
    }
    return std::move(bytes).str();
  }

private:
  std::string path_;
};

// The library takes 0 as "no colour", so black has a value of its own.
lxw_color_t ToLxw(Color color) {
  return color == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : color;
}

// The final return covers any value outside the enum.
uint8_t ToLxw(BorderLine line) {
  switch (line) {
  case BorderLine::None:
    return LXW_BORDER_NONE;
  case BorderLine::Thin:
    return LXW_BORDER_THIN;
  case BorderLine::Medium:
    return LXW_BORDER_MEDIUM;
  }
  return LXW_BORDER_NONE;
}

// One lxw_format per distinct style and number format; the library keeps them until the workbook
// is freed.
class FormatCache {
public:
  explicit FormatCache(lxw_workbook *workbook) : workbook_(workbook) {}

  // Null for the default look, which needs no format at all.
  lxw_format *Get(const Style &style, const std::string &numFormat) {
    // A cell with the default style and no number format is written without a format.
    if (style == Style{} && numFormat.empty()) {
      return nullptr;
    }
    // The key is the style together with the number format, so cells that share both share one
    // lxw_format.
    auto [it, added] = formats_.try_emplace({style, numFormat}, nullptr);
    if (added) {
      it->second = Create(style, numFormat);
    }
    return it->second;
  }

private:
  // Only options that are set reach the library; a fill colour is written with a solid pattern.
  lxw_format *Create(const Style &style, const std::string &numFormat) {
    lxw_format *format = workbook_add_format(workbook_);
    if (format == nullptr) {
      throw EXlsError("Cannot add a cell format");
    }
    if (style.fontName) {
      format_set_font_name(format, style.fontName->c_str());
    }
    if (style.fontSize) {
      format_set_font_size(format, *style.fontSize);
    }
    if (style.bold) {
      format_set_bold(format);
    }
    if (style.fontColor) {
      format_set_font_color(format, ToLxw(*style.fontColor));
    }
    if (style.fillColor) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, ToLxw(*style.fillColor));
    }
    SetBorder(format, style.top, format_set_top, format_set_top_color);
    SetBorder(format, style.bottom, format_set_bottom, format_set_bottom_color);
    SetBorder(format, style.left, format_set_left, format_set_left_color);
    SetBorder(format, style.right, format_set_right, format_set_right_color);
    if (style.alignRight) {
      format_set_align(format, LXW_ALIGN_RIGHT);
    }
    if (!numFormat.empty()) {
      format_set_num_format(format, numFormat.c_str());
    }
    return format;
  }

  static void SetBorder(lxw_format *format, const Border &border,
                        void (*setLine)(lxw_format *, uint8_t),
                        void (*setColor)(lxw_format *, lxw_color_t)) {
    // A border of None writes neither line nor colour, so its colour is ignored.
    if (border.line != BorderLine::None) {
      setLine(format, ToLxw(border.line));
      setColor(format, ToLxw(border.color));
    }
  }

  lxw_workbook *workbook_;
  std::map<std::pair<Style, std::string>, lxw_format *> formats_;
};

// The date format shows the time only where there is one, as AsString does.
std::string NumFormatOf(const CellValue &value) {
  // Non-dates get "" and so no number format. A whole serial such as 45000.0 shows as a date
  // alone, and 45000.5 shows with its time.
  const auto *time = std::get_if<DateTime>(&value);
  if (time == nullptr) {
    return "";
  }
  return std::trunc(time->value) == time->value ? "d.m.yyyy" : "d.m.yyyy h:mm:ss";
}

void WriteCell(lxw_worksheet *worksheet, int row, int col, const CellValue &value,
               lxw_format *format) {
  // DateTime is written as a plain number; only its number format makes it look like a date.
  struct Writer {
    lxw_worksheet *ws;
    lxw_row_t r;
    lxw_col_t c;
    lxw_format *f;
    lxw_error operator()(std::monostate) const { return worksheet_write_blank(ws, r, c, f); }
    lxw_error operator()(const std::string &text) const {
      return worksheet_write_string(ws, r, c, text.c_str(), f);
    }
    lxw_error operator()(double number) const {
      return worksheet_write_number(ws, r, c, number, f);
    }
    lxw_error operator()(DateTime time) const {
      return worksheet_write_number(ws, r, c, time.value, f);
    }
    lxw_error operator()(bool value) const { return worksheet_write_boolean(ws, r, c, value, f); }
  };
  const lxw_error error = std::visit(
      Writer{worksheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), format}, value);
  // The message names the cell, so it is built only for a cell that failed.
  if (error != LXW_NO_ERROR)
    Check(error, "Cannot write cell (" + std::to_string(row) + ", " + std::to_string(col) + ")");
}

// Widths, then merges, then cells: the cells must come after the merges so that they replace the
// empty top left cell the merge writes.
void WriteSheet(lxw_worksheet *worksheet, const Sheet &sheet, FormatCache &formats) {
  // The library takes a width in characters and adds the cell padding itself when it writes the
  // file, so a column of N characters here shows as N in the spreadsheet program.
  for (const auto &[col, width256] : sheet.ColumnWidths()) {
    Check(worksheet_set_column(worksheet, col, col, width256 / 256.0, nullptr),
          "Cannot set the width of column " + std::to_string(col));
  }
  // Merging writes an empty top left cell; the cells written afterwards replace it.
  for (const Sheet::Range &range : sheet.Merges()) {
    Check(worksheet_merge_range(worksheet, range.r1, range.c1, range.r2, range.c2, "", nullptr),
          "Cannot merge cells");
  }
  for (const auto &[address, cell] : sheet.Cells()) {
    WriteCell(worksheet, address.first, address.second, cell.value,
              formats.Get(cell.style, NumFormatOf(cell.value)));
  }
}

} // namespace

std::string Workbook::Save() const {
  const std::filesystem::path folder = TemporaryFolder();
  // The temporary file is declared before the workbook, so on any raise the workbook is freed
  // before the file is removed.
  TempFile file(folder);
  // The library's own temporary files go to the same folder.
  std::string tmpdir = folder.string();
  lxw_workbook_options options{};
  options.tmpdir = tmpdir.data();
  WorkbookPtr workbook(workbook_new_opt(file.Path().c_str(), &options));
  if (!workbook) {
    throw EXlsError("Cannot start a workbook");
  }
  FormatCache formats(workbook.get());
  for (const auto &sheet : sheets_) {
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook.get(), sheet->Name().c_str());
    if (worksheet == nullptr) {
      throw EXlsError("Invalid sheet name '" + sheet->Name() + "'");
    }
    WriteSheet(worksheet, *sheet, formats);
  }
  // Ownership passes to workbook_close, which frees the workbook whatever it returns; the deleter
  // frees it only when a raise comes first. The bytes are read only after the library has finished
  // the file.
  Check(workbook_close(workbook.release()), "Cannot write the workbook");
  return file.Read();
}

void Workbook::SaveToFile(const std::filesystem::path &path) const {
  // The workbook is built in full before the target is opened, so a failing save leaves an
  // existing file untouched.
  const std::string bytes = Save();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check lets errors from the final flush fail the stream too.
  out.close();
  if (!out) {
    throw EXlsError("Cannot write the workbook to " + path.string());
  }
}

} // namespace xls
