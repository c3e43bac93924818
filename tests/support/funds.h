// Fund definitions (FONDYRES rows) for the engine's tests.
#pragma once

#include <vector>

#include "platform/memtable/memtable.h"
#include "support/memtable_rows.h"

namespace testsupport {

// 21 counts to the days, 22 lowers the plan, 23 counts to neither although it has PLUS_DNY (it
// does not count at all), 24 counts but neither adds nor lowers, 26 transfers the balance, 19 is
// the paid-out overtime. Without the transfer column the table has no PREVODSALDA.
inline void FundDefinitions(memtable::TkbmMemTable &table, bool withTransfer = true) {
  using memtable::TFieldType;
  using memtable::Value;
  std::vector<Column> columns = {{"PKEY", TFieldType::ftInteger},
                                 {"NAZEV", TFieldType::ftString, 30},
                                 {"PRICITEJ_K_FONDU", TFieldType::ftSmallint},
                                 {"PLUS_DNY", TFieldType::ftSmallint},
                                 {"MINUS_NORMA", TFieldType::ftSmallint},
                                 {"STRAVENKY", TFieldType::ftSmallint},
                                 {"OBED_NAROK", TFieldType::ftSmallint}};
  std::vector<Row> rows = {
      {int64_t{21}, "Dovolená", int64_t{1}, int64_t{1}, int64_t{0}, int64_t{1}, int64_t{0}},
      {int64_t{22}, "Nemoc", int64_t{1}, int64_t{0}, int64_t{1}, int64_t{0}, int64_t{0}},
      {int64_t{23}, "Lékař vyšetření", int64_t{0}, int64_t{1}, int64_t{0}, Value(), Value()},
      {int64_t{24}, "Služba", int64_t{1}, int64_t{0}, int64_t{0}, Value(), Value()},
      {int64_t{26}, "Převod salda", int64_t{1}, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{2}},
      {int64_t{19}, "Proplaceno", int64_t{0}, int64_t{0}, int64_t{0}, Value(), Value()}};
  if (withTransfer) {
    columns.push_back({"PREVODSALDA", TFieldType::ftSmallint});
    for (auto &row : rows)
      row.push_back(int64_t{0});
    rows[4].back() = int64_t{1};
    rows[5].back() = int64_t{2};
  }
  Build(table, columns, rows);
}

} // namespace testsupport
