// Speed of the memory table under the operations the evaluation repeats for every person and
// month: appends, walks under an index, Locate, filtered indexes and inserts before the cursor.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/memtable/memtable.h"

namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;

// A day-row-like table of ten fields.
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

void Fill(TkbmMemTable &table, int rows) {
  for (int i = 0; i < rows; ++i) {
    table.Append();
    table.Fields(1).SetAsInteger((i * 7919) % 500); // persons in no order
    table.Fields(2).SetAsInteger(42736 + i % 31);
    table.Fields(3).SetAsInteger(i * 10);
    table.Fields(4).SetAsFloat(42736 + i / 1440.0);
    table.Fields(5).SetAsFloat(i / 86400.0);
    table.Fields(6).SetAsInteger(i % 7);
    table.Fields(7).SetAsInteger(i % 3);
    table.Fields(8).SetAsString("Příchod");
    table.Fields(9).SetAsBoolean(i % 2 == 0);
    table.Post();
  }
}

void BM_Append100k(benchmark::State &state) {
  for (auto _ : state) {
    auto table = MakeTable();
    Fill(*table, 100000);
    benchmark::DoNotOptimize(table->RecordCount());
  }
}
BENCHMARK(BM_Append100k)->Unit(benchmark::kMillisecond);

void BM_IndexedWalk100k(benchmark::State &state) {
  auto table = MakeTable();
  Fill(*table, 100000);
  table->AddIndex("di_idx", "GID;DI;POMKEY;PKEY");
  table->SetIndexName("di_idx");
  for (auto _ : state) {
    double sum = 0;
    for (table->First(); !table->Eof(); table->Next())
      sum += table->Fields(5).AsFloat();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_IndexedWalk100k)->Unit(benchmark::kMillisecond);

void BM_Locate10kUnderIndex(benchmark::State &state) {
  auto table = MakeTable();
  Fill(*table, 100000);
  table->AddIndex("di_idx", "GID;DI;POMKEY;PKEY");
  table->SetIndexName("di_idx");
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i)
      benchmark::DoNotOptimize(
          table->Locate("GID;DI", {Value(int64_t{i % 500}), Value(int64_t{42736 + i % 31})}));
}
BENCHMARK(BM_Locate10kUnderIndex)->Unit(benchmark::kMillisecond);

void BM_FilteredIndex100k(benchmark::State &state) {
  auto table = MakeTable();
  Fill(*table, 100000);
  for (auto _ : state) {
    table->AddFilteredIndex("print", "GID;DI", 0,
                            "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)");
    table->SetIndexName("print");
    benchmark::DoNotOptimize(table->RecordCount());
    table->SetIndexName("");
  }
}
BENCHMARK(BM_FilteredIndex100k)->Unit(benchmark::kMillisecond);

void BM_Insert1kBeforeCursorIndexed(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto table = MakeTable();
    Fill(*table, 1000);
    table->AddIndex("di_idx", "GID;DI;POMKEY;PKEY");
    table->SetIndexName("di_idx");
    table->First();
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      table->Next();
      table->Insert();
      table->Fields(1).SetAsInteger(i % 500);
      table->Fields(2).SetAsInteger(42736 + i % 31);
      table->Post();
    }
    benchmark::DoNotOptimize(table->RecordCount());
  }
}
BENCHMARK(BM_Insert1kBeforeCursorIndexed)->Unit(benchmark::kMillisecond);

} // namespace
