// Fuzz target: a table filter typed as text. The bytes are the filter of a small table whose
// fields are of every kind a filter compares, with rows that hold nulls. The filter, and its
// negation, are switched on and the view walked: each row passes exactly one of them. A filtered
// index with the same text must hold the same rows. EFilterError is how a filter that does not
// parse is refused; anything else that escapes is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/memtable/filter.h"
#include "platform/memtable/memtable.h"

namespace {

using memtable::TFieldType;
using memtable::Value;

constexpr int RowCount = 4;

void Fill(memtable::TkbmMemTable &table) {
  table.AddFieldDef("ID", TFieldType::ftInteger);
  table.AddFieldDef("Name", TFieldType::ftString, 20);
  table.AddFieldDef("Hours", TFieldType::ftFloat);
  table.AddFieldDef("Valid", TFieldType::ftBoolean);
  table.AddFieldDef("Day", TFieldType::ftDate);
  table.AddFieldDef("Small", TFieldType::ftSmallint);
  table.CreateTable();
  const Value rows[RowCount][6] = {
      {int64_t{1}, "Novák", 7.5, true, 45000.0, int64_t{3}},
      {int64_t{2}, "čas", -0.25, false, 45001.0, int64_t{-2}},
      {Value(), Value(), Value(), Value(), Value(), Value()},
      {int64_t{4}, "it's", 1e300, true, Value(), int64_t{0}},
  };
  for (const auto &row : rows) {
    table.Append();
    for (int i = 0; i < 6; ++i)
      if (!memtable::IsNull(row[i]))
        table.Fields(i).SetValue(row[i]);
    table.Post();
  }
}

} // namespace

namespace {

// The rows of the view under the filter; -1 when the filter does not parse.
int Passing(memtable::TkbmMemTable &table, std::string_view filter) {
  try {
    table.SetFilter(filter);
    table.SetFiltered(true);
  } catch (const memtable::EFilterError &) {
    return -1;
  }
  int rows = 0;
  for (table.First(); !table.Eof(); table.Next())
    ++rows;
  return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return 0; // no filter at all
  memtable::TkbmMemTable table("fuzz");
  Fill(table);
  // A comparison with a null is false, so a row passes either a filter or its negation.
  const int passing = Passing(table, text);
  if (passing >= 0 && passing + Passing(table, "not (" + std::string(text) + ")") != RowCount)
    std::abort();
  try {
    table.SetFiltered(false);
    table.AddFilteredIndex("byName", "Name;ID", 0, text);
    table.SetIndexName("byName");
    int rows = 0;
    for (table.First(); !table.Eof(); table.Next())
      ++rows;
    if (rows != passing)
      std::abort(); // the index and the table filter disagree
  } catch (const memtable::EFilterError &) {
    if (passing >= 0)
      std::abort(); // the index refuses a filter the table takes
  }
  return 0;
}
