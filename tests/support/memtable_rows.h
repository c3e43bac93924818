// Small memory tables for tests: a table made from a list of typed columns and rows of values, and
// the values of one field down a table's view, written as one line that a failing check shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/memtable.h"

namespace testsupport {

struct Column {
  std::string name;
  memtable::TFieldType type;
  int size = 0;
};

using Row = std::vector<memtable::Value>;

// Appends one row and posts it. A null cell is left unwritten, so the field keeps its default or
// takes the next auto-increment value.
inline void AddRow(memtable::TkbmMemTable &table, const Row &row) {
  table.Append();
  for (size_t i = 0; i < row.size(); ++i)
    if (!memtable::IsNull(row[i]))
      table.Fields(static_cast<int>(i)).SetValue(row[i]);
  table.Post();
}

// Gives the table the columns and opens it with the rows, appended in order.
inline void Build(memtable::TkbmMemTable &table, const std::vector<Column> &columns,
                  const std::vector<Row> &rows) {
  for (const Column &c : columns)
    table.AddFieldDef(c.name, c.type, c.size);
  table.CreateTable();
  for (const Row &row : rows)
    AddRow(table, row);
}

// Rows ID 1..n with V = 10 * ID, in that physical order.
inline void Numbered(memtable::TkbmMemTable &table, int n) {
  std::vector<Row> rows;
  for (int64_t i = 1; i <= n; ++i)
    rows.push_back({i, i * 10});
  Build(table, {{"ID", memtable::TFieldType::ftInteger}, {"V", memtable::TFieldType::ftInteger}},
        rows);
}

// Puts the cursor on the view's row with this key by walking, so that no Locate is involved.
inline void GoTo(memtable::TkbmMemTable &table, int64_t id, std::string_view field = "ID") {
  for (table.First(); !table.Eof(); table.Next())
    if (table.FieldByName(field).AsInteger() == id)
      return;
  ADD_FAILURE() << "no row " << id << " in " << table.Name;
}

inline int64_t Id(memtable::TkbmMemTable &table) { return table.FieldByName("ID").AsInteger(); }

// The text of a field on the current row, "-" for null.
inline std::string Cell(memtable::TkbmMemTable &table, std::string_view field) {
  memtable::TField &f = table.FieldByName(field);
  return f.IsNull() ? "-" : f.AsString();
}

// The field's values down the view from its first row, comma-separated. Leaves the cursor at the
// end. Stops after a hundred rows, so that a walk that never ends still fails.
inline std::string Walk(memtable::TkbmMemTable &table, std::string_view field) {
  std::string text;
  int rows = 0;
  for (table.First(); !table.Eof() && rows < 100; table.Next(), ++rows)
    text += (text.empty() ? "" : ",") + Cell(table, field);
  return text;
}

// The same from the last row back to the first.
inline std::string WalkBack(memtable::TkbmMemTable &table, std::string_view field) {
  std::string text;
  int rows = 0;
  for (table.Last(); !table.Bof() && rows < 100; table.Prior(), ++rows)
    text += (text.empty() ? "" : ",") + Cell(table, field);
  return text;
}

// The message of the exception E that f raises, or a note that it raised none.
template <class E, class F> std::string MessageOf(F &&f) {
  try {
    f();
  } catch (const E &e) {
    return e.what();
  }
  return "(nothing raised)";
}

} // namespace testsupport
