// The rows of a memory table, shared by the table and the tables attached to it, and the indexes
// that order them. Internal to the memory table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/memtable/field.h"
#include "platform/memtable/filter.h"
#include "platform/memtable/value.h"

namespace memtable {

class TkbmMemTable;
struct FieldEdit;

// A number that no order of rows has had before. A table remembers where its cursor stands by the
// version of its order; an order made later, even at the same address, never shows an old one.
uint64_t NewOrderVersion();

struct Record {
  std::vector<Value> values;
  uint64_t label = 0; // orders the rows physically; labels grow along the physical order
  size_t slot = 0;    // position in RecordStore's list of owned rows
  bool deleted = false;
};

// The field definitions and rows of one table and the tables attached to it. Every change goes
// through here so that each table can keep its indexes and cursor in step.
class RecordStore {
public:
  std::vector<TFieldDef> defs;
  std::vector<Record *> physical; // the live rows in physical order
  std::vector<TkbmMemTable *> tables;
  uint64_t version = NewOrderVersion(); // renewed with every change of `physical`
  int64_t autoIncMin = 0;
  int64_t autoIncNext = 0;

  int AutoIncField() const;
  int64_t NextAutoInc() { return autoIncNext++; }
  std::shared_ptr<Record> Owner(const Record *record) const { return owned_[record->slot]; }
  bool Holds(const Record *record) const {
    return !record->deleted && record->slot < owned_.size() && owned_[record->slot].get() == record;
  }

  // Stores a row before `before`, or at the end when that is null.
  Record *Add(std::vector<Value> values, Record *before);
  // Stores rows at the end, telling the tables once.
  void AddAll(std::vector<std::vector<Value>> rows);
  // Gives the fields of the edits their new values, which are moved out of edits.
  void Change(Record *record, std::vector<FieldEdit> &edits);
  void Remove(Record *record);
  void Clear();
  // Position of a live row in `physical`.
  size_t PhysicalPosition(const Record *record) const;

private:
  Record *Create(std::vector<Value> values);
  void Relabel();

  std::vector<std::shared_ptr<Record>> owned_;
};

struct IndexKey {
  int field;
  bool descending;
  bool caseInsensitive;
};

// A named order of the rows of one table, over "A;B:D" fields, holding only the rows that pass
// its filter when it has one.
class TIndex {
public:
  std::string Name;
  std::string Fields;
  unsigned Options = 0;
  std::string FilterText;
  unsigned FilterOptions = 0;
  bool Temporary = false; // made by SortOn

  std::vector<IndexKey> keys;
  std::unique_ptr<TFilterExpression> filter;
  std::vector<Record *> order;
  uint64_t version = NewOrderVersion(); // renewed with every change of `order`

  // Orders by the keys, then physically.
  bool Less(const Record *a, const Record *b) const;
  // Compares the first keys of a row with values given in key order.
  int CompareKeys(const std::vector<Value> &row, const std::vector<Value> &probe,
                  size_t count) const;
  bool Passes(const std::vector<Value> &values) const { return !filter || filter->Matches(values); }
  // What the index does with each field of the table, so that an edit finds at once whether it
  // concerns the index: made by NoteFieldRoles once the keys and the filter are set.
  enum : uint8_t { OrdersBy = 1, FiltersOn = 2 };
  std::vector<uint8_t> fieldRoles;
  void NoteFieldRoles(size_t fieldCount);
  void Rebuild(const std::vector<Record *> &physical);
  void Add(Record *record);
  void Remove(const Record *record);
  // The position of a row, or where it would stand; exact tells whether it is there.
  size_t Position(const Record *record, bool &exact) const;
};

} // namespace memtable
