// Speed of the memory table under the operations the evaluation repeats for every person and
// month: appends, walks under an index, Locate, filtered indexes and inserts before the cursor.
// Each runs in turn with the plainest code that does the same work on a vector of structs and a
// vector of row numbers kept in order, which is what the table does underneath.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "benchmain.h"
#include "platform/memtable/memtable.h"

namespace {

using bench::Clock;
using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;

// A day-row-like row of ten fields.
struct Row {
  // pkey is i + 1 in RowValues and 1001 onward for the rows the insert benchmark adds, so it is
  // unique and ends every tie in DiOrder.
  int64_t pkey = 0, gid = 0, di = 0, pomKey = 0;
  double dt = 0, soucet = 0;
  int64_t bUcet = 0, prazdnyDen = 0;
  std::string sonda;
  bool stravenka = false;
};

// The values of the i-th row appended (from 0): persons in no order, days of a month.
Row RowValues(int i) {
  // For i = 1: GID 7919 % 500 = 419, DI 42737, POMKEY 10, bUcet 1, PrazdnyDen 1, stravenka false.
  // Multiplying by 7919 scatters persons, so GID order differs from append order; i * 7919 stays
  // within int for the 100,000 rows used here.
  return {i + 1, (i * 7919) % 500, 42736 + i % 31, i * 10, 42736 + i / 1440.0, i / 86400.0, i % 7,
          i % 3, "Příchod",        i % 2 == 0};
}

// The order of the definitions fixes the positions Fill and the benchmarks use: 0 PKEY, 1 GID, 2
// DI, 3 POMKEY, 4 DT, 5 SOUCET, 6 bUcet, 7 PrazdnyDen, 8 SONDA, 9 stravenka.
std::unique_ptr<TkbmMemTable> MakeTable() {
  auto table = std::make_unique<TkbmMemTable>("bench");
  table->AddFieldDef("PKEY", TFieldType::ftAutoInc);
  table->AddFieldDef("GID", TFieldType::ftInteger);
  table->AddFieldDef("DI", TFieldType::ftInteger);
  table->AddFieldDef("POMKEY", TFieldType::ftInteger);
  table->AddFieldDef("DT", TFieldType::ftDateTime);
  table->AddFieldDef("SOUCET", TFieldType::ftFloat);
  table->AddFieldDef("bUcet", TFieldType::ftSmallint);
  table->AddFieldDef("PrazdnyDen", TFieldType::ftSmallint);
  table->AddFieldDef("SONDA", TFieldType::ftString, 20);
  table->AddFieldDef("stravenka", TFieldType::ftBoolean);
  table->CreateTable();
  return table;
}

// Writes positions 1 to 9 of each new row by number; PKEY, at 0, is left to the table.
void Fill(TkbmMemTable &table, int rows) {
  for (int i = 0; i < rows; ++i) {
    const Row row = RowValues(i);
    table.Append();
    table.Fields(1).SetAsInteger(row.gid);
    table.Fields(2).SetAsInteger(row.di);
    table.Fields(3).SetAsInteger(row.pomKey);
    table.Fields(4).SetAsFloat(row.dt);
    table.Fields(5).SetAsFloat(row.soucet);
    table.Fields(6).SetAsInteger(row.bUcet);
    table.Fields(7).SetAsInteger(row.prazdnyDen);
    table.Fields(8).SetAsString(row.sonda);
    table.Fields(9).SetAsBoolean(row.stravenka);
    table.Post();
  }
}

// Builds the same values in the same order as Fill, so both sides of a pair hold equal data.
std::vector<Row> PlainFill(int rows) {
  std::vector<Row> plain;
  for (int i = 0; i < rows; ++i)
    plain.push_back(RowValues(i));
  return plain;
}

// The order of di_idx, "GID;DI;POMKEY;PKEY".
bool DiOrder(const Row &a, const Row &b) {
  // std::tie compares the four keys lexicographically.
  return std::tie(a.gid, a.di, a.pomKey, a.pkey) < std::tie(b.gid, b.di, b.pomKey, b.pkey);
}

// Row numbers of the rows in the order given.
template <class Less> std::vector<int> Ordered(const std::vector<Row> &rows, Less less) {
  // Starts from 0..n-1, and stable_sort keeps appended order among equal rows.
  std::vector<int> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return less(rows[a], rows[b]); });
  return order;
}

void BM_Append100k(benchmark::State &state) {
  // Each iteration builds and fills a fresh table, timed against building the vector.
  bench::RunPair(
      state,
      [] {
        auto table = MakeTable();
        Fill(*table, 100000);
        benchmark::DoNotOptimize(table->RecordCount());
      },
      [] { benchmark::DoNotOptimize(PlainFill(100000).size()); });
}
BENCHMARK(BM_Append100k)->Unit(benchmark::kMillisecond);

void BM_IndexedWalk100k(benchmark::State &state) {
  auto table = MakeTable();
  Fill(*table, 100000);
  // The index is added after the rows, so its build falls outside the timed walks.
  table->AddIndex("di_idx", "GID;DI;POMKEY;PKEY");
  table->SetIndexName("di_idx");
  const std::vector<Row> rows = PlainFill(100000);
  const std::vector<int> order = Ordered(rows, DiOrder);
  bench::RunPair(
      state,
      [&] {
        double sum = 0;
        for (table->First(); !table->Eof(); table->Next())
          sum += table->Fields(5).AsFloat();
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        double sum = 0;
        for (int row : order)
          sum += rows[row].soucet;
        benchmark::DoNotOptimize(sum);
      });
}
BENCHMARK(BM_IndexedWalk100k)->Unit(benchmark::kMillisecond);

void BM_Locate10kUnderIndex(benchmark::State &state) {
  auto table = MakeTable();
  Fill(*table, 100000);
  table->AddIndex("di_idx", "GID;DI;POMKEY;PKEY");
  table->SetIndexName("di_idx");
  const std::vector<Row> rows = PlainFill(100000);
  const std::vector<int> order = Ordered(rows, DiOrder);
  bench::RunPair(
      state,
      [&] {
        // Keys cycle over 500 persons and 31 days; a pair no row has still costs a search on both
        // sides.
        for (int i = 0; i < 10000; ++i)
          benchmark::DoNotOptimize(
              table->Locate("GID;DI", {Value(int64_t{i % 500}), Value(int64_t{42736 + i % 31})}));
      },
      [&] {
        for (int i = 0; i < 10000; ++i) {
          const auto key = std::make_tuple(int64_t{i % 500}, int64_t{42736 + i % 31});
          const auto found =
              std::lower_bound(order.begin(), order.end(), key, [&](int row, auto k) {
                return std::tie(rows[row].gid, rows[row].di) < k;
              });
          benchmark::DoNotOptimize(found != order.end() &&
                                   std::tie(rows[*found].gid, rows[*found].di) == key);
        }
      });
}
BENCHMARK(BM_Locate10kUnderIndex)->Unit(benchmark::kMillisecond);

void BM_FilteredIndex100k(benchmark::State &state) {
  auto table = MakeTable();
  Fill(*table, 100000);
  const std::vector<Row> rows = PlainFill(100000);
  bench::RunPair(
      state,
      [&] {
        // The filtered index is built inside the timed operation each iteration, then the table
        // returns to no index with SetIndexName("").
        table->AddFilteredIndex(
            "print", "GID;DI", 0,
            "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)");
        table->SetIndexName("print");
        benchmark::DoNotOptimize(table->RecordCount());
        table->SetIndexName("");
      },
      [&] {
        std::vector<int> selected;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
          const Row &row = rows[i];
          // bUcet runs 0..6 and PrazdnyDen 0..2, so the filter keeps a row unless bUcet is 0, 3 or
          // 4 and PrazdnyDen is 0.
          if (row.bUcet == 1 || row.bUcet == 2 || row.bUcet == 5 || row.bUcet == 6 ||
              row.prazdnyDen > 0)
            selected.push_back(i);
        }
        // A stable sort by GID;DI keeps selected rows of one person and day in row-number order.
        std::stable_sort(selected.begin(), selected.end(), [&](int a, int b) {
          return std::tie(rows[a].gid, rows[a].di) < std::tie(rows[b].gid, rows[b].di);
        });
        benchmark::DoNotOptimize(selected.size());
      });
}
BENCHMARK(BM_FilteredIndex100k)->Unit(benchmark::kMillisecond);

// 1,000 rows inserted one by one, each before the cursor, into a 1,000-row table under di_idx;
// the plain code puts each new row's number into the kept order at its place.
void BM_Insert1kBeforeCursorIndexed(benchmark::State &state) {
  Clock::duration measured{}, plain{};
  for (auto _ : state) {
    // Building the table, its index and the plain order happens inside the loop but before start,
    // so none of it is timed.
    auto table = MakeTable();
    Fill(*table, 1000);
    table->AddIndex("di_idx", "GID;DI;POMKEY;PKEY");
    table->SetIndexName("di_idx");
    table->First();
    std::vector<Row> rows = PlainFill(1000);
    std::vector<int> order = Ordered(rows, DiOrder);
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
      // The cursor moves one row on before each insert, so each new row goes before a different
      // row of the walk.
      table->Next();
      table->Insert();
      // Only GID and DI are written; the other fields of the new row keep whatever the table gives
      // them.
      table->Fields(1).SetAsInteger(i % 500);
      table->Fields(2).SetAsInteger(42736 + i % 31);
      table->Post();
    }
    benchmark::DoNotOptimize(table->RecordCount());
    const auto done = Clock::now();
    for (int i = 0; i < 1000; ++i) {
      Row row;
      // Keys continue after the 1,000 filled rows, so new rows sort after old ones with the same
      // GID, DI and POMKEY 0.
      row.pkey = 1001 + i;
      row.gid = i % 500;
      row.di = 42736 + i % 31;
      rows.push_back(row);
      // upper_bound puts the new row after any equal rows; rows.size() - 1 is the row just pushed,
      // and the comparator looks both numbers up in rows.
      order.insert(std::upper_bound(order.begin(), order.end(), static_cast<int>(rows.size() - 1),
                                    [&](int a, int b) { return DiOrder(rows[a], rows[b]); }),
                   static_cast<int>(rows.size() - 1));
    }
    benchmark::DoNotOptimize(order.size());
    plain += Clock::now() - done;
    measured += done - start;
  }
  bench::ReportPair(state, measured, plain);
}
BENCHMARK(BM_Insert1kBeforeCursorIndexed)->Unit(benchmark::kMillisecond);

} // namespace
