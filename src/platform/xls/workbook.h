// A spreadsheet workbook kept in memory and written as .xlsx only when saved. The attendance sheet
// is filled cell by cell and formatted afterwards, box by box, and some cells are read back; the
// writing library fixes a cell's format when the cell is written and cannot read anything back, so
// the cells, their styles, column widths and merged ranges live here until Save.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace xls {

// A workbook that cannot be built or written: a bad sheet name, an address outside a sheet, or a
// failure of the writing library or the file system.
class EXlsError : public rtl::Exception {
  using Exception::Exception;
};

// A colour as 0xRRGGBB.
using Color = uint32_t;

// A date-time number in a cell, kept apart from a plain number so that it is written with a date
// format and read back as a date.
struct DateTime {
  rtl::TDateTime value;
  auto operator<=>(const DateTime &) const = default;
};

// The value of a cell; std::monostate is an empty cell.
using CellValue = std::variant<std::monostate, std::string, double, DateTime, bool>;

enum class BorderLine { None, Thin, Medium };

struct Border {
  BorderLine line = BorderLine::None;
  Color color = 0;
  auto operator<=>(const Border &) const = default;
};

// The look of one cell. An attribute left unset is the library's default (Calibri 11, no fill).
struct Style {
  std::optional<std::string> fontName;
  std::optional<double> fontSize;
  bool bold = false;
  std::optional<Color> fontColor;
  std::optional<Color> fillColor;
  Border top, bottom, left, right;
  bool alignRight = false;
  auto operator<=>(const Style &) const = default;
};

// Which edges of a box a border goes on: only the outer edges of the box, or only the edges
// between its cells.
enum class BorderEdges { Outline, Inside };

// A format command: the attributes that are set here are merged into the style of every cell it is
// applied to, and the others keep what the cell had. Clear takes back every attribute set so far,
// so the command starts empty again; it never resets what a cell already shows. The setters return
// *this so that a command reads as one expression.
class Format {
public:
  Format &Clear();
  Format &FontName(std::string name);
  Format &FontSize(double size);
  Format &Bold(bool bold = true);
  Format &FontColor(Color color);
  Format &Fill(Color color);
  Format &Borders(BorderEdges edges, BorderLine line, Color color);
  Format &AlignRight();

  // The style of the cell at (row, col) of the box r1..r2 x c1..c2 once this command is merged
  // into it; the position decides which of the cell's edges are outer and which inner.
  Style MergeInto(Style style, int row, int col, int r1, int c1, int r2, int c2) const;

private:
  std::optional<std::string> fontName_;
  std::optional<double> fontSize_;
  std::optional<bool> bold_;
  std::optional<Color> fontColor_;
  std::optional<Color> fill_;
  std::optional<Border> outline_;
  std::optional<Border> inside_;
  bool alignRight_ = false;
};

struct Cell {
  CellValue value;
  Style style;
};

// One sheet. Rows and columns count from 0; an address outside the sheet's 1048576 rows and 16384
// columns raises EXlsError.
class Sheet {
public:
  explicit Sheet(std::string name) : name_(std::move(name)) {}

  const std::string &Name() const { return name_; }
  // The name is checked when the workbook is saved.
  void SetName(std::string name) { name_ = std::move(name); }

  void SetValue(int row, int col, CellValue value);
  // The cell as it stands; an empty cell with the default style when it was never touched.
  Cell GetCell(int row, int col) const;
  // The cell's text as the user would read it: numbers with the regional decimal comma, a
  // date-time as a short date and a time unless it is midnight, a boolean as "True" or "False",
  // an empty cell as "".
  std::string AsString(int row, int col) const;

  void ApplyToCell(const Format &format, int row, int col);
  void ApplyToRow(const Format &format, int row, int col1, int col2);
  void ApplyToBox(const Format &format, int r1, int c1, int r2, int c2);

  // A width in 1/256 of a character, the unit the callers keep their layouts in. The column shows
  // width256 / 256 characters of the default font; the file stores that plus the cell padding
  // (5 pixels of a 7-pixel digit), in whole 1/256 of a character, which the library works out.
  void SetColumnWidth(int col, int width256);
  // The box's cells show as one, with the value of its top left cell.
  void Merge(int r1, int c1, int r2, int c2);

  const std::map<std::pair<int, int>, Cell> &Cells() const { return cells_; }
  const std::map<int, int> &ColumnWidths() const { return widths_; }
  struct Range {
    int r1, c1, r2, c2;
  };
  const std::vector<Range> &Merges() const { return merges_; }

private:
  std::string name_;
  std::map<std::pair<int, int>, Cell> cells_;
  std::map<int, int> widths_;
  std::vector<Range> merges_;
};

class Workbook;

// The format editor of a workbook: one pending format command, built up attribute by attribute
// and applied to cells of the sheet the editor was opened on (sheet 0 until BeginEdit says
// otherwise). Applying leaves the pending command as it is.
class FormatEditor : public Format {
public:
  explicit FormatEditor(Workbook &workbook) : workbook_(workbook) {}

  void BeginEdit(int sheet) { sheet_ = sheet; }
  // EXlsError when the workbook has no sheet of the editor's number.
  void Apply(int row, int col);
  void ApplyRow(int row, int col1, int col2);
  void ApplyBox(int r1, int c1, int r2, int c2);

private:
  Workbook &workbook_;
  int sheet_ = 0;
};

class Workbook {
public:
  Workbook() = default;
  Workbook(const Workbook &) = delete;
  Workbook &operator=(const Workbook &) = delete;

  // A new sheet at the end; EXlsError when a sheet of that name is already there.
  Sheet &AddSheet(std::string_view name);
  // EXlsError when there is no sheet of that name.
  Sheet &GetSheet(std::string_view name);
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // Sheets count from 0; EXlsError for a number outside the workbook.
  Sheet &Sheets(int index);
  // Leaves one empty sheet, "Sheet1".
  void Clear();

  FormatEditor &CmdFormat() { return cmdFormat_; }

  // The workbook as the bytes of an .xlsx file. It is written through a private temporary file
  // in the system's temporary folder, which is removed whether or not the saving succeeds.
  // EXlsError when the workbook cannot be written (a sheet name the format does not allow, merged
  // ranges that overlap, a file system failure); a temporary folder that cannot take the file
  // gives "Cannot create a temporary file in <folder>: <reason>".
  std::string Save() const;
  // Save, into the file `path`; EXlsError when the file cannot be written.
  void SaveToFile(const std::filesystem::path &path) const;

private:
  std::vector<std::unique_ptr<Sheet>> sheets_;
  FormatEditor cmdFormat_{*this};
};

} // namespace xls
