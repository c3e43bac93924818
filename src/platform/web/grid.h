// A grid of text cells, as the attendance and presence pages show their tables: rows by columns,
// each cell with its own background and font, and optionally a header in row 0.
#pragma once

#include <string>
#include <vector>

#include "platform/web/controls.h"

namespace iw {

struct TIWGridCell {
  std::string Text;
  std::string BGColor; // none when empty
  TIWFont Font;
};

class TIWGrid : public TIWControl {
public:
  TIWGrid(TIWAppForm &owner, std::string name, int rowCount = 1, int columnCount = 1);

  std::string Caption;
  // The font of the whole table; a cell's own font overrides it.
  TIWFont Font;
  // Row 0 is drawn as the table's header.
  bool UseHeaderRow = false;
  // When not negative, the grid (its caption included) stands that many pixels below what precedes
  // it on the page, such as the page's title bar; otherwise the page's layout places it.
  int Top = -1;

  int RowCount() const { return rowCount_; }
  int ColumnCount() const { return columnCount_; }
  // Resizing keeps the cells that stay inside the grid; new cells are empty.
  void SetRowCount(int rows);
  void SetColumnCount(int columns);
  // Empties every cell, texts and styles, and keeps the size.
  void Clear();

  // Raises rtl::ERangeError for a cell outside the grid.
  TIWGridCell &Cell(int row, int column);
  const TIWGridCell &Cell(int row, int column) const;

protected:
  std::string RenderVisible() const override;

private:
  int rowCount_;
  int columnCount_;
  std::vector<std::vector<TIWGridCell>> cells_; // rows of cells
};

} // namespace iw
