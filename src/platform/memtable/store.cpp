/*
 * Keeps the rows shared by a table and its attached tables in physical order, and orders them for
 * each index. Each row gets a label that grows along the physical order, so the physical position
 * and index ties are found by binary search on labels rather than by scanning. Every change to the
 * rows goes through the store, which tells each registered table before or after the change so it
 * can keep its indexes and cursor in step. Each change of an order renews its version, which makes
 * cached cursor positions stale.
 */
#include "platform/memtable/store.h"

#include <algorithm>
#include <atomic>

#include "platform/memtable/memtable.h"

namespace memtable {

namespace {

// Room between the labels of neighbouring rows, so that many rows can be inserted between two
// before the labels have to be laid out again.
constexpr uint64_t LabelGap = uint64_t{1} << 32;

} // namespace

uint64_t NewOrderVersion() {
  // Tables of different sessions draw from the one counter at the same time.
  static std::atomic<uint64_t> last{0};
  // The first value drawn is 1, so a cached version of 0 never matches any order.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The first ftAutoInc definition counts; -1 when there is none.
int RecordStore::AutoIncField() const {
  for (size_t i = 0; i < defs.size(); ++i)
    if (defs[i].DataType == TFieldType::ftAutoInc)
      return static_cast<int>(i);
  return -1;
}

// The slot records where the owning pointer sits in owned_, so Owner and Holds find it without
// searching.
Record *RecordStore::Create(std::vector<Value> values) {
  auto record = std::make_shared<Record>();
  record->values = std::move(values);
  record->slot = owned_.size();
  owned_.push_back(record);
  return record.get();
}

// Labels become LabelGap, 2*LabelGap, and so on, restoring the full gap between every pair of
// neighbours.
void RecordStore::Relabel() {
  version = NewOrderVersion();
  for (size_t i = 0; i < physical.size(); ++i)
    physical[i]->label = (i + 1) * LabelGap;
}

Record *RecordStore::Add(std::vector<Value> values, Record *before) {
  version = NewOrderVersion();
  Record *record = Create(std::move(values));
  // A deleted or foreign row as `before` falls back to appending.
  if (before == nullptr || !Holds(before)) {
    // On an empty store the first label is LabelGap; each appended row adds one more gap.
    record->label = (physical.empty() ? 0 : physical.back()->label) + LabelGap;
    physical.push_back(record);
  } else {
    size_t at = PhysicalPosition(before);
    auto below = [&] { return at == 0 ? uint64_t{0} : physical[at - 1]->label; };
    // A difference below 2 leaves no integer label strictly between the neighbours; after
    // relabelling, the position is searched again under the new labels.
    if (before->label - below() < 2) {
      Relabel();
      at = PhysicalPosition(before);
    }
    // With no row below and `before` at LabelGap, the new label is 2^31.
    record->label = below() + (before->label - below()) / 2;
    physical.insert(physical.begin() + static_cast<std::ptrdiff_t>(at), record);
  }
  for (TkbmMemTable *table : tables)
    table->RowInserted(record);
  return record;
}

// Tables get a single RowsReset rather than one RowInserted per row.
void RecordStore::AddAll(std::vector<std::vector<Value>> rows) {
  version = NewOrderVersion();
  physical.reserve(physical.size() + rows.size());
  owned_.reserve(owned_.size() + rows.size());
  for (auto &values : rows) {
    Record *record = Create(std::move(values));
    record->label = (physical.empty() ? 0 : physical.back()->label) + LabelGap;
    physical.push_back(record);
  }
  for (TkbmMemTable *table : tables)
    table->RowsReset();
}

void RecordStore::Change(Record *record, std::vector<FieldEdit> &edits) {
  // Tables are told while the row still holds its old values, so they can find it in their indexes
  // by the old keys.
  for (TkbmMemTable *table : tables)
    table->RowChanging(record, edits);
  for (FieldEdit &edit : edits)
    record->values[edit.field] = std::move(edit.value);
  for (TkbmMemTable *table : tables)
    table->RowChanged(record);
}

void RecordStore::Remove(Record *record) {
  // Tables are told first, while the row is still in `physical` and its indexes.
  for (TkbmMemTable *table : tables)
    table->RowDeleting(record);
  version = NewOrderVersion();
  physical.erase(physical.begin() + static_cast<std::ptrdiff_t>(PhysicalPosition(record)));
  // The last owned row takes the slot of the removed one; a bookmark keeps the removed row alive.
  const size_t slot = record->slot;
  // The deleted flag makes Holds false even if a bookmark keeps the record alive.
  record->deleted = true;
  owned_[slot] = std::move(owned_.back());
  owned_[slot]->slot = slot;
  owned_.pop_back();
}

void RecordStore::Clear() {
  version = NewOrderVersion();
  for (Record *record : physical)
    record->deleted = true;
  physical.clear();
  owned_.clear();
  // Emptying the store also restarts auto-increment numbering from its minimum.
  autoIncNext = autoIncMin;
  for (TkbmMemTable *table : tables)
    table->RowsReset();
}

// The binary search depends on labels growing along `physical`; the row must be live.
size_t RecordStore::PhysicalPosition(const Record *record) const {
  return static_cast<size_t>(
      std::lower_bound(physical.begin(), physical.end(), record->label,
                       [](const Record *r, uint64_t label) { return r->label < label; }) -
      physical.begin());
}

bool TIndex::Less(const Record *a, const Record *b) const {
  for (const IndexKey &key : keys) {
    int c = CompareValues(a->values[key.field], b->values[key.field], key.caseInsensitive);
    if (c != 0)
      return key.descending ? c > 0 : c < 0;
  }
  // Breaking ties by label gives a strict total order, so equal keys stay in physical order and
  // Position can find one exact row.
  return a->label < b->label;
}

int TIndex::CompareKeys(const std::vector<Value> &row, const std::vector<Value> &probe,
                        size_t count) const {
  for (size_t i = 0; i < count; ++i) {
    const IndexKey &key = keys[i];
    const int c = CompareValues(row[key.field], probe[i], key.caseInsensitive);
    if (c != 0)
      return key.descending ? -c : c;
  }
  return 0;
}

void TIndex::NoteFieldRoles(size_t fieldCount) {
  fieldRoles.assign(fieldCount, 0);
  for (const IndexKey &key : keys)
    fieldRoles[key.field] |= OrdersBy;
  // Fields read by the filter are flagged so an edit of them can take a row into or out of the
  // index.
  for (size_t field = 0; filter && field < fieldCount; ++field)
    if (filter->Reads(static_cast<int>(field)))
      fieldRoles[field] |= FiltersOn;
}

void TIndex::Rebuild(const std::vector<Record *> &physical) {
  version = NewOrderVersion();
  order.clear();
  for (Record *record : physical)
    if (Passes(record->values))
      order.push_back(record);
  std::stable_sort(order.begin(), order.end(),
                   [this](const Record *a, const Record *b) { return Less(a, b); });
}

size_t TIndex::Position(const Record *record, bool &exact) const {
  const auto at = std::lower_bound(order.begin(), order.end(), record,
                                   [this](const Record *a, const Record *b) { return Less(a, b); });
  exact = at != order.end() && *at == record;
  return static_cast<size_t>(at - order.begin());
}

void TIndex::Add(Record *record) {
  // A row that fails the filter is left out.
  if (!Passes(record->values))
    return;
  bool exact = false;
  const size_t at = Position(record, exact);
  version = NewOrderVersion();
  if (!exact)
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), record);
}

void TIndex::Remove(const Record *record) {
  bool exact = false;
  const size_t at = Position(record, exact);
  version = NewOrderVersion();
  if (exact)
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace memtable
