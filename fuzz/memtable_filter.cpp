// Fuzz target: a table filter typed as text. The bytes are the filter of a small table whose
// fields are of every kind a filter compares, with rows that hold nulls; the filter is switched on,
// the view walked, and the same text used for a filtered index. EFilterError is how a filter that
// does not parse is refused; anything else that escapes is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/memtable/filter.h"
#include "platform/memtable/memtable.h"

namespace {

using memtable::TFieldType;
using memtable::Value;

void Fill(memtable::TkbmMemTable &table) {
  table.AddFieldDef("ID", TFieldType::ftInteger);
  table.AddFieldDef("Name", TFieldType::ftString, 20);
  table.AddFieldDef("Hours", TFieldType::ftFloat);
  table.AddFieldDef("Valid", TFieldType::ftBoolean);
  table.AddFieldDef("Day", TFieldType::ftDate);
  table.AddFieldDef("Small", TFieldType::ftSmallint);
  table.CreateTable();
  const Value rows[][6] = {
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  memtable::TkbmMemTable table("fuzz");
  Fill(table);
  try {
    table.SetFilter(text);
    table.SetFiltered(true);
    for (table.First(); !table.Eof(); table.Next())
      table.FieldByName("ID").IsNull();
    table.RecordCount();
  } catch (const memtable::EFilterError &) {
  }
  try {
    table.SetFiltered(false);
    table.AddFilteredIndex("byName", "Name;ID", 0, text);
    table.SetIndexName("byName");
    for (table.First(); !table.Eof(); table.Next())
      table.FieldByName("ID").IsNull();
  } catch (const memtable::EFilterError &) {
  }
  return 0;
}
