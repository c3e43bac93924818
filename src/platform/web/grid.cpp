// The grid control: a plain HTML table whose cell styles come from validated colours.
#include "platform/web/grid.h"

#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/web/template.h"

namespace iw {

// Both counts start at 0 with no cells. Setting the columns first makes SetRowCount create rows
// that already have that width. A negative count throws from the constructor.
TIWGrid::TIWGrid(TIWAppForm &owner, std::string name, int rowCount, int columnCount)
    : TIWControl(owner, std::move(name)), rowCount_(0), columnCount_(0) {
  SetColumnCount(columnCount);
  SetRowCount(rowCount);
}

void TIWGrid::SetRowCount(int rows) {
  if (rows < 0)
    throw rtl::ERangeError(rtl::Format("Invalid row count %d", {rows}));
  // New rows get columnCount_ empty cells, and surplus rows are cut from the end; for example,
  // going from 3 rows to 2 drops row 2.
  cells_.resize(rows, std::vector<TIWGridCell>(columnCount_));
  rowCount_ = rows;
}

void TIWGrid::SetColumnCount(int columns) {
  if (columns < 0)
    throw rtl::ERangeError(rtl::Format("Invalid column count %d", {columns}));
  // Each row is resized in place, so cells in the first min(old, new) columns keep their contents.
  for (auto &row : cells_)
    row.resize(columns);
  columnCount_ = columns;
}

void TIWGrid::Clear() {
  for (auto &row : cells_)
    for (auto &cell : row)
      cell = TIWGridCell();
}

TIWGridCell &TIWGrid::Cell(int row, int column) {
  // Uses the const overload for the bounds check; the cast only removes the const that as_const
  // added to this non-const object.
  return const_cast<TIWGridCell &>(std::as_const(*this).Cell(row, column));
}

const TIWGridCell &TIWGrid::Cell(int row, int column) const {
  // For a 2 x 3 grid, Cell(1, 2) is the last cell and Cell(2, 0) throws. A 0 x 0 grid has no cell
  // at all.
  if (row < 0 || row >= rowCount_ || column < 0 || column >= columnCount_)
    throw rtl::ERangeError(
        rtl::Format("Grid cell (%d, %d) outside %d x %d", {row, column, rowCount_, columnCount_}));
  return cells_[row][column];
}

std::string TIWGrid::RenderVisible() const {
  // The rows are written here rather than through the template engine: a month's grid has several
  // hundred cells, and a value map for each of them cost more than the rest of the page.
  const auto renderRow = [this](int row, const char *tag) {
    std::string html = "<tr>";
    for (const auto &cell : cells_[row]) {
      // A cell's font style comes first and its background after it; both the style attribute and
      // the cell text are HTML-escaped.
      std::string style = cell.Font.Style();
      if (!cell.BGColor.empty())
        style += "background-color:" + CssColor(cell.BGColor) + ";";
      html.append("<").append(tag).append(" style=\"").append(EscapeHtml(style)).append("\">");
      html.append(EscapeHtml(cell.Text)).append("</").append(tag).append(">");
    }
    return html + "</tr>";
  };
  // With UseHeaderRow and at least one row, row 0 goes into thead as th cells and the body starts
  // at row 1. An empty grid gets no header even when UseHeaderRow is set.
  const int firstBodyRow = UseHeaderRow && rowCount_ > 0 ? 1 : 0;
  std::string header;
  if (firstBodyRow > 0)
    header = "<thead>" + renderRow(0, "th") + "</thead>";
  std::string rows;
  for (int row = firstBodyRow; row < rowCount_; ++row)
    rows += renderRow(row, "td");
  std::string style = Font.Style();
  // A Top of 0 still writes margin-top:0px; only a negative value leaves the margin to the layout.
  if (Top >= 0)
    style += "margin-top:" + std::to_string(Top) + "px;";
  // The style attribute and the caption appear only when non-empty. The header and rows are markup
  // built above, so they go in triple braces, and the plain values go in double braces.
  return RenderTemplate(
      R"(<table id="{{name}}" class="iw-grid"{{#hasStyle}} style="{{style}}"{{/hasStyle}}>)"
      R"({{#hasCaption}}<caption>{{caption}}</caption>{{/hasCaption}}{{{header}}})"
      R"(<tbody>{{{rows}}}</tbody></table>)",
      TTemplateValues()
          .Set("name", Name())
          .Set("hasStyle", !style.empty())
          .Set("style", style)
          .Set("hasCaption", !Caption.empty())
          .Set("caption", Caption)
          .Set("header", header)
          .Set("rows", rows));
}

} // namespace iw
