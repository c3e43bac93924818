/*
 * Runs a dataset over rows held in a RecordStore that several tables can share: the first table in
 * the store's list owns the field definitions, and attached tables take them over in
 * StructureChanged. The cursor walks Order(), which is the active index's order or else the
 * physical order, and skips rows that InView rejects for the filter or the master-detail link.
 * Writes wait in buffer_ (insert) or edits_ (edit) until Post gives them to the store. The Row*
 * methods receive the store's notifications and keep each index in step; RowChanging must come
 * before RowChanged, because they share changing_.
 */
#include "platform/memtable/memtable.h"

#include <algorithm>

#include "platform/memtable/filter.h"
#include "platform/memtable/store.h"
#include "platform/memtable/textcase.h"
#include "platform/rtl/format.h"

namespace memtable {

namespace {

// Splits a ";" list, trims blanks (spaces only, not tabs) and drops empty items, so " a ; ;b"
// gives {"a", "b"}. The items are views into text, so text must outlive them.
std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  while (!text.empty()) {
    const size_t semicolon = text.find(';');
    std::string_view item = text.substr(0, semicolon);
    while (!item.empty() && item.front() == ' ')
      item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ')
      item.remove_suffix(1);
    if (!item.empty())
      items.push_back(item);
    if (semicolon == std::string_view::npos)
      break;
    text.remove_prefix(semicolon + 1);
  }
  return items;
}

// Whether a row's value is the value sought by Locate.
bool LocateMatch(const Value &have, const Value &want, unsigned options) {
  // Only a text against a text gets partial and case-insensitive matching. With loPartialKey the
  // row's text is cut to the sought length, so "Smithson" matches "Smith". Every other pair goes
  // through CompareValues, so the integer 1 matches the float 1.0.
  const auto *haveText = std::get_if<std::string>(&have);
  const auto *wantText = std::get_if<std::string>(&want);
  if (haveText != nullptr && wantText != nullptr) {
    std::string_view candidate = *haveText;
    if ((options & loPartialKey) != 0)
      candidate = candidate.substr(0, wantText->size());
    return (options & loCaseInsensitive) != 0 ? SameText(candidate, *wantText)
                                              : candidate == *wantText;
  }
  return CompareValues(have, want, false) == 0;
}

} // namespace

// Each table starts with its own empty store and registers in it. Being first in store_->tables
// makes it the owner (see AttachedTo).
TkbmMemTable::TkbmMemTable(std::string name)
    : Name(std::move(name)), store_(std::make_shared<RecordStore>()) {
  store_->tables.push_back(this);
}

// Details keep a raw pointer to their master, so the pointer is cleared here before this table
// goes away.
TkbmMemTable::~TkbmMemTable() {
  SetMasterSource(nullptr);
  for (TkbmMemTable *detail : details_)
    detail->master_ = nullptr;
  std::erase(store_->tables, this);
}

// --- Structure -----------------------------------------------------------------------------------

TFieldDef &TkbmMemTable::AddFieldDef(std::string name, TFieldType type, int size, bool required) {
  // The definition goes only into fieldDefs_ and reaches the store at CreateTable. The returned
  // reference is invalidated by the next AddFieldDef.
  TFieldDef def;
  def.Name = std::move(name);
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  fieldDefs_.push_back(std::move(def));
  return fieldDefs_.back();
}

// Only the owner publishes its definitions and empties the rows, and then every sharing table,
// this one included, rebuilds its fields. An attached table only rereads the store's definitions,
// so its own fieldDefs_ are overwritten.
void TkbmMemTable::CreateTable() {
  Cancel();
  if (AttachedTo() == nullptr) {
    store_->defs = fieldDefs_;
    store_->Clear();
    for (TkbmMemTable *table : store_->tables)
      table->StructureChanged();
  } else {
    StructureChanged();
  }
  Activate();
}

// Clears the owner's definitions in the store too, so attached tables lose their fields as well.
void TkbmMemTable::Reset() {
  Close();
  SetMasterSource(nullptr);
  DeleteAllIndexes();
  filterText_.clear();
  filtered_ = false;
  filter_.reset();
  fieldDefs_.clear();
  if (AttachedTo() == nullptr) {
    store_->defs.clear();
    for (TkbmMemTable *table : store_->tables)
      table->StructureChanged();
  }
  ClearFields();
}

void TkbmMemTable::Open() { Activate(); }

// Fields are built lazily on the first open after definitions exist.
void TkbmMemTable::Activate() {
  if (Active())
    return;
  if (fields_.empty() && !store_->defs.empty())
    RebuildFields();
  state_ = TDataSetState::dsBrowse;
  First();
}

// Closing the owner empties the shared rows for every attached table. Closing an attached table
// keeps them.
void TkbmMemTable::Close() {
  Cancel();
  if (AttachedTo() == nullptr)
    store_->Clear();
  state_ = TDataSetState::dsInactive;
  current_ = nullptr;
  eof_ = bof_ = true;
}

// Temporary (SortOn) indexes are not recreated. An index whose fields or filter no longer resolve
// throws in AddFilteredIndex, and the catch drops it silently.
void TkbmMemTable::StructureChanged() {
  Cancel();
  fieldDefs_ = store_->defs;
  RebuildFields();
  // Indexes and the link follow the fields by name; those whose fields are gone are dropped.
  std::vector<std::unique_ptr<TIndex>> old = std::move(indexes_);
  // The name is taken now because active_ points into the old indexes, which are destroyed at the
  // end of this method.
  const std::string activeName = active_ != nullptr && !active_->Temporary ? active_->Name : "";
  active_ = nullptr;
  indexes_.clear();
  for (const auto &index : old) {
    if (index->Temporary)
      continue;
    try {
      AddFilteredIndex(index->Name, index->Fields, index->Options, index->FilterText,
                       index->FilterOptions);
    } catch (const rtl::Exception &) {
    }
  }
  active_ = FindIndex(activeName);
  if (active_ == nullptr)
    indexName_.clear();
  filter_.reset();
  // If either list fails to resolve, both lists are cleared. InView then applies no link, so every
  // row shows.
  try {
    SetMasterFields(masterFieldsText_);
    SetDetailFields(detailFieldsText_);
  } catch (const rtl::Exception &) {
    masterFields_.clear();
    detailFields_.clear();
  }
  current_ = nullptr;
  eof_ = bof_ = true;
}

// requiredFields_ is what CheckRequiredFields walks at Post.
void TkbmMemTable::RebuildFields() {
  ClearFields();
  for (size_t i = 0; i < store_->defs.size(); ++i) {
    const TFieldDef &def = store_->defs[i];
    const int index = static_cast<int>(i);
    fields_.push_back(std::make_unique<TField>(*this, index, def));
    fieldsByName_.emplace(def.Name, index);
    // The table numbers an auto-increment field itself; a calculated field holds no stored value.
    if (def.Required && def.Kind == TFieldKind::fkData && def.DataType != TFieldType::ftAutoInc)
      requiredFields_.push_back(index);
  }
}

void TkbmMemTable::ClearFields() {
  fields_.clear();
  fieldsByName_.clear();
  requiredFields_.clear();
}

// --- Fields --------------------------------------------------------------------------------------

TField &TkbmMemTable::Fields(int i) {
  // Bounds are checked here but not in Read and Write, which index directly.
  if (i < 0 || i >= FieldCount())
    throw rtl::ERangeError(rtl::Format("%s: Field index %d out of range", {Name, i}));
  return *fields_[i];
}

int TkbmMemTable::FieldIndex(std::string_view name) const {
  const auto it = fieldsByName_.find(name);
  return it == fieldsByName_.end() ? -1 : it->second;
}

TField *TkbmMemTable::FindField(std::string_view name) {
  const int i = FieldIndex(name);
  return i < 0 ? nullptr : fields_[i].get();
}

TField &TkbmMemTable::FieldByName(std::string_view name) {
  if (TField *field = FindField(name))
    return *field;
  throw EDatabaseError(rtl::Format("%s: Field '%s' not found", {Name, name}));
}

// Takes the part of each item before ":", so "name:D" resolves "name". An empty text gives an
// empty list, and an unknown name throws.
std::vector<int> TkbmMemTable::FieldList(std::string_view fields) const {
  std::vector<int> list;
  for (std::string_view item : SplitList(fields)) {
    const std::string_view name = item.substr(0, item.find(':'));
    const int field = FieldIndex(name);
    if (field < 0)
      throw EDatabaseError(rtl::Format("%s: Field '%s' not found", {Name, name}));
    list.push_back(field);
  }
  return list;
}

// Reads what the row will hold after Post: the insert buffer, a pending edit, or else the current
// row. With no current row in browse state it returns a shared null Value. field is not
// range-checked.
const Value &TkbmMemTable::Read(int field) const {
  static const Value null;
  if (state_ == TDataSetState::dsInactive)
    throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
  if (state_ == TDataSetState::dsInsert)
    return buffer_[field];
  if (state_ == TDataSetState::dsEdit)
    for (const FieldEdit &edit : edits_)
      if (edit.field == field)
        return edit.value;
  return current_ != nullptr ? current_->values[field] : null;
}

// A write in browse state starts Edit, which becomes Insert when there is no current row. Repeated
// writes to one field keep one entry, and the last value wins.
void TkbmMemTable::Write(int field, Value value) {
  if (state_ == TDataSetState::dsInactive)
    throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
  if (state_ == TDataSetState::dsBrowse)
    Edit();
  if (state_ == TDataSetState::dsInsert) {
    buffer_[field] = std::move(value);
    return;
  }
  for (FieldEdit &edit : edits_)
    if (edit.field == field) {
      edit.value = std::move(value);
      return;
    }
  edits_.push_back({field, std::move(value)});
}

// --- Cursor --------------------------------------------------------------------------------------

const std::vector<Record *> &TkbmMemTable::Order() const {
  return active_ != nullptr ? active_->order : store_->physical;
}

// The master is read through Read, so while the master is inserting or editing, its details follow
// the unposted values. Field pairs are compared up to the shorter list.
bool TkbmMemTable::InView(const Record *record) const {
  if (filtered_ && filter_ && !filter_->Matches(record->values))
    return false;
  if (master_ != nullptr && !detailFields_.empty()) {
    // A master without a current row shows no details.
    if (!master_->Active() ||
        (master_->current_ == nullptr && master_->state_ == TDataSetState::dsBrowse))
      return false;
    for (size_t i = 0; i < detailFields_.size() && i < masterFields_.size(); ++i)
      if (CompareValues(record->values[detailFields_[i]], master_->Read(masterFields_[i]), false) !=
          0)
        return false;
  }
  return true;
}

// Position's cache is trusted only while this number matches what it was when the cache was
// filled.
uint64_t TkbmMemTable::OrderVersion() const {
  return active_ != nullptr ? active_->version : store_->version;
}

// When exact is false the record is not in the order, for example after it left a filtered index,
// and the result is the place where it would sit. Next and Prior then resume from there. Only
// exact results are cached.
size_t TkbmMemTable::Position(const Record *record, bool &exact) const {
  // A walk asks for the current row's place at every step; the order rarely changes in between.
  if (record == cachedRecord_ && OrderVersion() == cachedVersion_) {
    exact = true;
    return cachedPosition_;
  }
  size_t at = 0;
  if (active_ != nullptr) {
    at = active_->Position(record, exact);
  } else {
    at = store_->PhysicalPosition(record);
    exact = at < store_->physical.size() && store_->physical[at] == record;
  }
  if (exact) {
    cachedRecord_ = record;
    cachedVersion_ = OrderVersion();
    cachedPosition_ = at;
  }
  return at;
}

// Scrolled makes every detail go back to its first matching row.
void TkbmMemTable::Move(Record *record, bool eof, bool bof) {
  current_ = record;
  eof_ = eof;
  bof_ = bof;
  Scrolled();
}

// Seeds the cache, so the next Position call for this row returns without a search.
void TkbmMemTable::MoveAt(size_t i, bool eof, bool bof) {
  cachedRecord_ = Order()[i];
  cachedVersion_ = OrderVersion();
  cachedPosition_ = i;
  Move(Order()[i], eof, bof);
}

void TkbmMemTable::Scrolled() {
  for (TkbmMemTable *detail : details_)
    detail->MasterScrolled();
}

void TkbmMemTable::MasterScrolled() {
  if (Active())
    First();
}

// CheckBrowseMode posts any pending row first, which can throw on a required field. An empty view
// leaves no current row with eof and bof both set.
void TkbmMemTable::First() {
  CheckBrowseMode();
  const auto &order = Order();
  for (size_t i = 0; i < order.size(); ++i)
    if (InView(order[i]))
      return MoveAt(i, false, true);
  Move(nullptr, true, true);
}

void TkbmMemTable::Last() {
  CheckBrowseMode();
  const auto &order = Order();
  for (size_t i = order.size(); i-- > 0;)
    if (InView(order[i]))
      return MoveAt(i, true, false);
  Move(nullptr, true, true);
}

// When exact is true the search starts after the current row. When it is false it starts at the
// place where the row would be, which already holds the next row. At the end eof is set and the
// current row stays.
void TkbmMemTable::Next() {
  CheckBrowseMode();
  if (current_ == nullptr) {
    eof_ = true;
    return;
  }
  bool exact = false;
  const auto &order = Order();
  for (size_t i = Position(current_, exact) + (exact ? 1 : 0); i < order.size(); ++i)
    if (InView(order[i]))
      return MoveAt(i, false, false);
  eof_ = true;
}

void TkbmMemTable::Prior() {
  CheckBrowseMode();
  if (current_ == nullptr) {
    bof_ = true;
    return;
  }
  bool exact = false;
  const auto &order = Order();
  // i-- > 0 tests first and then decrements, so the scan starts just before the position and stops
  // after index 0.
  for (size_t i = Position(current_, exact); i-- > 0;)
    if (InView(order[i]))
      return MoveAt(i, false, false);
  bof_ = true;
}

// Linear: each row is passed through InView, filter included.
bool TkbmMemTable::IsEmpty() const {
  if (!Active())
    return true;
  return std::none_of(Order().begin(), Order().end(),
                      [this](const Record *record) { return InView(record); });
}

int TkbmMemTable::RecordCount() const {
  if (!Active())
    return 0;
  return static_cast<int>(std::count_if(Order().begin(), Order().end(),
                                        [this](const Record *record) { return InView(record); }));
}

// 1-based count of the visible rows before the current one. It scans the order each call and gives
// 0 when there is no current row.
int TkbmMemTable::RecNo() const {
  if (current_ == nullptr)
    return 0;
  bool exact = false;
  const size_t at = Position(current_, exact);
  return 1 + static_cast<int>(
                 std::count_if(Order().begin(), Order().begin() + static_cast<std::ptrdiff_t>(at),
                               [this](const Record *record) { return InView(record); }));
}

// --- Editing -------------------------------------------------------------------------------------

void TkbmMemTable::Append() {
  // The auto-increment number is drawn here, not at Post. insertBefore_ = nullptr means the row
  // goes to the end.
  if (!Active())
    throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
  CheckBrowseMode();
  buffer_.clear();
  buffer_.reserve(store_->defs.size());
  for (const TFieldDef &def : store_->defs)
    buffer_.push_back(def.Default);
  if (const int autoInc = store_->AutoIncField(); autoInc >= 0)
    buffer_[autoInc] = store_->NextAutoInc();
  insertBefore_ = nullptr;
  state_ = TDataSetState::dsInsert;
}

void TkbmMemTable::Insert() {
  // Taken before Append, whose CheckBrowseMode may post a pending row and move the cursor.
  Record *before = current_;
  Append();
  insertBefore_ = before;
}

// Repeated calls keep the pending edits. Editing with no current row starts an insert instead.
void TkbmMemTable::Edit() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return;
  if (!Active())
    throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
  if (current_ == nullptr)
    return Insert();
  // The row is not copied: the fields written are kept apart until Post stores them.
  edits_.clear();
  state_ = TDataSetState::dsEdit;
}

// Goes through Read, so pending values count. It throws on the first null required field.
void TkbmMemTable::CheckRequiredFields() const {
  for (const int field : requiredFields_)
    if (IsNull(Read(field)))
      throw EDatabaseError(
          rtl::Format("%s: Field '%s' must have a value", {Name, fields_[field]->DisplayName()}));
}

// The check runs before the state changes, so a failing Post leaves the row in insert or edit.
void TkbmMemTable::Post() {
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit)
    CheckRequiredFields();
  if (state_ == TDataSetState::dsInsert) {
    // Browse is set before storing and moving, so details refreshed by Move read this table's
    // values from the stored row, not from the moved-from buffer.
    state_ = TDataSetState::dsBrowse;
    Record *record = store_->Add(std::move(buffer_), insertBefore_);
    buffer_.clear();
    insertBefore_ = nullptr;
    Move(record, false, false);
  } else if (state_ == TDataSetState::dsEdit) {
    state_ = TDataSetState::dsBrowse;
    // Writes that leave a value as it was are dropped, so rewriting a key with the same value does
    // not make the store change the row or move it in an index.
    std::erase_if(edits_, [this](const FieldEdit &edit) {
      return edit.value == current_->values[edit.field];
    });
    if (!edits_.empty())
      store_->Change(current_, edits_);
    edits_.clear();
    Move(current_, false, false);
  } else {
    return;
  }
  // Reached only after a real post; Post in browse state returns above.
  if (AfterPost)
    AfterPost(*this);
}

// Always clears the pending data, even in browse state.
void TkbmMemTable::Cancel() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    state_ = TDataSetState::dsBrowse;
  buffer_.clear();
  edits_.clear();
  insertBefore_ = nullptr;
}

// Navigation and most changes post a pending row implicitly instead of discarding it.
void TkbmMemTable::CheckBrowseMode() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    Post();
}

// An unposted new row is just discarded. Otherwise the store's Remove calls RowDeleting, which
// moves current_ to a neighbour, so eof and bof are set only when no visible row remains.
void TkbmMemTable::Delete() {
  if (state_ == TDataSetState::dsInsert)
    return Cancel();
  Cancel();
  if (current_ == nullptr)
    throw EDatabaseError(Name + ": Cannot perform this operation on an empty dataset");
  store_->Remove(current_);
  eof_ = bof_ = current_ == nullptr;
  Scrolled();
}

// Empties the shared rows for every attached table.
void TkbmMemTable::EmptyTable() {
  Cancel();
  store_->Clear();
}

// The next number is raised to the minimum but never lowered. ResetAutoInc goes back to the
// minimum itself.
void TkbmMemTable::SetAutoIncMinValue(int64_t value) {
  store_->autoIncMin = value;
  store_->autoIncNext = std::max(store_->autoIncNext, value);
}

void TkbmMemTable::ResetAutoInc() { store_->autoIncNext = store_->autoIncMin; }

// --- Notifications from the shared rows
// ------------------------------------------------------------

void TkbmMemTable::RowsReset() {
  // Indexes are rebuilt from the physical order, pending writes are dropped, and an open cursor
  // returns to the first row.
  for (auto &index : indexes_)
    index->Rebuild(store_->physical);
  Cancel();
  if (Active())
    First();
  else
    current_ = nullptr;
}

void TkbmMemTable::RowInserted(Record *record) {
  for (auto &index : indexes_)
    index->Add(record);
}

// fieldRoles[i] holds the roles field i plays in the index. Example: with an index on "name"
// filtered by "ps<>3", writing ps gives only the filter role, so the row stays for RowChanged to
// decide; writing name removes it now.
void TkbmMemTable::RowChanging(Record *record, const std::vector<FieldEdit> &edits) {
  // Only the indexes that order by or filter on a written field can need the row moved. A row
  // whose keys change leaves its index now, while its old keys still find its place.
  changing_.clear();
  for (auto &index : indexes_) {
    unsigned roles = 0;
    for (const FieldEdit &edit : edits)
      roles |= index->fieldRoles[edit.field];
    if (roles == 0)
      continue;
    const bool keyChanged = (roles & TIndex::OrdersBy) != 0;
    const bool wasIn = index->Passes(record->values);
    if (keyChanged && wasIn)
      index->Remove(record);
    changing_.push_back({index.get(), keyChanged, wasIn});
  }
}

// Keys changed and the row passes: it goes back in at its new place. Same keys, passing now but
// not before: it is added. Same keys, passing before but not now: it is removed. Keys changed and
// not passing: it was already removed in RowChanging.
void TkbmMemTable::RowChanged(Record *record) {
  for (const IndexChange &change : changing_) {
    const bool isIn = change.index->Passes(record->values);
    if (isIn && (change.keyChanged || !change.wasIn))
      change.index->Add(record);
    else if (!isIn && !change.keyChanged && change.wasIn)
      change.index->Remove(record); // same keys: its place is found as before
  }
  changing_.clear();
}

// This must run before the index removals at the end, because Position and the neighbour search
// use the order that still holds the row.
void TkbmMemTable::RowDeleting(Record *record) {
  if (current_ == record) {
    // The cursor moves to the row after, or before when there is none after.
    bool exact = false;
    const auto &order = Order();
    const size_t at = Position(record, exact);
    Record *next = nullptr;
    for (size_t i = at + (exact ? 1 : 0); i < order.size() && next == nullptr; ++i)
      if (InView(order[i]))
        next = order[i];
    for (size_t i = at; next == nullptr && i-- > 0;)
      if (InView(order[i]))
        next = order[i];
    // A pending edit of the vanishing row is abandoned; a pending insert is kept.
    if (state_ == TDataSetState::dsEdit)
      Cancel();
    current_ = next;
  }
  // A pending Insert placed before the deleted row moves to the next physical row, or to the end,
  // so it still lands where it would have.
  if (insertBefore_ == record) {
    const size_t at = store_->PhysicalPosition(record);
    insertBefore_ = at + 1 < store_->physical.size() ? store_->physical[at + 1] : nullptr;
  }
  for (auto &index : indexes_)
    index->Remove(record);
}

// --- Bookmarks -----------------------------------------------------------------------------------

TBookmark TkbmMemTable::GetBookmark() const {
  // A new row is not stored before it is posted, and the row at the cursor is not the new row.
  if (state_ == TDataSetState::dsInsert || current_ == nullptr || !store_->Holds(current_))
    return TBookmark();
  // The bookmark holds the row through the store's Owner. BookmarkValid later checks that the
  // store still holds it.
  return TBookmark(store_->Owner(current_));
}

bool TkbmMemTable::BookmarkValid(const TBookmark &bookmark) const {
  return bookmark.record_ && store_->Holds(bookmark.record_.get());
}

// False for an empty bookmark, a row no longer held, a row hidden by the filter or link, or a row
// missing from the active index.
bool TkbmMemTable::GotoBookmark(const TBookmark &bookmark) {
  if (bookmark.Empty())
    return false;
  CheckBrowseMode();
  if (!BookmarkValid(bookmark) || !InView(bookmark.record_.get()))
    return false;
  bool exact = false;
  Position(bookmark.record_.get(), exact);
  if (!exact)
    return false;
  Move(bookmark.record_.get(), false, false);
  return true;
}

// --- Indexes -------------------------------------------------------------------------------------

TIndex *TkbmMemTable::FindIndex(std::string_view name) const {
  // Names match case-insensitively. Temporary indexes are never found by name.
  for (const auto &index : indexes_)
    if (!index->Temporary && SameText(index->Name, name))
      return index.get();
  return nullptr;
}

bool TkbmMemTable::HasIndex(std::string_view name) const { return FindIndex(name) != nullptr; }

void TkbmMemTable::AddIndex(std::string_view name, std::string_view fields, unsigned options) {
  AddFilteredIndex(name, fields, options, "", 0);
}

void TkbmMemTable::AddFilteredIndex(std::string_view name, std::string_view fields,
                                    unsigned options, std::string_view filter,
                                    unsigned filterOptions) {
  CheckBrowseMode();
  auto index = std::make_unique<TIndex>();
  index->Name = std::string(name);
  index->Fields = std::string(fields);
  index->Options = options;
  index->FilterText = std::string(filter);
  index->FilterOptions = filterOptions;
  // Each item is "field" or "field:letters", and a D or d in the letters makes that key
  // descending. ixDescending makes every key descending, and ixCaseInsensitive applies to all
  // keys.
  for (std::string_view item : SplitList(fields)) {
    const size_t colon = item.find(':');
    const std::string_view letters =
        colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
    const int field = FieldList(item.substr(0, colon)).front();
    const bool descending =
        (options & ixDescending) != 0 || letters.find_first_of("Dd") != std::string_view::npos;
    index->keys.push_back({field, descending, (options & ixCaseInsensitive) != 0});
  }
  if (!filter.empty())
    index->filter = std::make_unique<TFilterExpression>(
        filter, [this](std::string_view n) { return FieldIndex(n); });
  // The index is built in full before anything is replaced, so an unknown field or a bad filter
  // throws and leaves the old index and the active order untouched.
  index->NoteFieldRoles(fields_.size());
  index->Rebuild(store_->physical);

  // An index of the same name is replaced in its slot. If it was the active one, active_ moves to
  // the new one and the view is refreshed.
  TIndex *old = FindIndex(name);
  if (old != nullptr) {
    const bool wasActive = active_ == old;
    for (auto &slot : indexes_)
      if (slot.get() == old)
        slot = std::move(index);
    if (wasActive) {
      active_ = FindIndex(name);
      RefreshView();
    }
  } else {
    indexes_.push_back(std::move(index));
  }
}

void TkbmMemTable::DeleteIndex(std::string_view name) {
  TIndex *index = FindIndex(name);
  if (index == nullptr)
    return;
  // SetIndexName("") also drops the temporary index and refreshes the view.
  if (index == active_)
    SetIndexName("");
  std::erase_if(indexes_, [index](const auto &slot) { return slot.get() == index; });
}

void TkbmMemTable::DeleteAllIndexes() {
  CheckBrowseMode();
  const bool hadActive = active_ != nullptr;
  active_ = nullptr;
  indexName_.clear();
  indexes_.clear();
  if (hadActive)
    RefreshView();
}

// Activating any index, or none with "", drops the SortOn index.
void TkbmMemTable::SetIndexName(std::string_view name) {
  CheckBrowseMode();
  TIndex *index = nullptr;
  if (!name.empty()) {
    index = FindIndex(name);
    if (index == nullptr)
      throw EDatabaseError(rtl::Format("%s: Index '%s' not found", {Name, name}));
  }
  active_ = index;
  indexName_ = index != nullptr ? index->Name : "";
  std::erase_if(indexes_, [](const auto &slot) { return slot->Temporary; });
  RefreshView();
}

std::string TkbmMemTable::IndexFieldNames() const {
  return active_ != nullptr ? active_->Fields : "";
}

// The sort index is unnamed and temporary, so FindIndex never sees it. Each call replaces the
// previous one, and IndexName reads empty.
void TkbmMemTable::SortOn(std::string_view fields, unsigned options) {
  CheckBrowseMode();
  if (active_ != nullptr && active_->Temporary)
    active_ = nullptr;
  std::erase_if(indexes_, [](const auto &slot) { return slot->Temporary; });
  AddIndex("", fields, options);
  active_ = indexes_.back().get();
  active_->Temporary = true;
  indexName_.clear();
  RefreshView();
}

void TkbmMemTable::UpdateIndexes() {
  CheckBrowseMode();
  for (auto &index : indexes_)
    index->Rebuild(store_->physical);
}

// Keeps the current row when it is still visible and in the new order; otherwise it goes to the
// first row.
void TkbmMemTable::RefreshView() {
  if (!Active())
    return;
  bool exact = false;
  if (current_ != nullptr && InView(current_)) {
    Position(current_, exact);
    if (exact)
      return Move(current_, false, false);
  }
  First();
}

// --- Filter --------------------------------------------------------------------------------------

void TkbmMemTable::SetFilter(std::string_view text) {
  // The text is parsed only while filtering is on, so an invalid text throws here only then, and
  // otherwise at SetFiltered(true).
  CheckBrowseMode();
  filterText_ = std::string(text);
  filter_.reset();
  if (filtered_)
    SetFiltered(true);
}

void TkbmMemTable::SetFiltered(bool filtered) {
  CheckBrowseMode();
  filtered_ = filtered;
  filter_.reset();
  // Blank text gives no parsed filter, and InView then lets every row through.
  if (filtered_ && filterText_.find_first_not_of(" \t\r\n") != std::string::npos)
    filter_ = std::make_unique<TFilterExpression>(
        filterText_, [this](std::string_view n) { return FieldIndex(n); });
  if (Active())
    First();
}

// --- Locate --------------------------------------------------------------------------------------

bool TkbmMemTable::Locate(std::string_view fields, std::initializer_list<Value> values,
                          unsigned options) {
  return Locate(fields, std::vector<Value>(values), options);
}

bool TkbmMemTable::Locate(std::string_view fields, const std::vector<Value> &values,
                          unsigned options) {
  // A count mismatch throws. Each candidate must match every sought field and also be in view.
  CheckBrowseMode();
  const std::vector<int> keys = FieldList(fields);
  if (keys.size() != values.size())
    throw EDatabaseError(
        rtl::Format("%s: Locate of %d fields with %d values", {Name, keys.size(), values.size()}));
  auto matches = [&](const Record *record) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (!LocateMatch(record->values[keys[i]], values[i], options))
        return false;
    return InView(record);
  };
  const auto &order = Order();

  // Under an index that begins with the sought fields the candidates are one run of the order.
  size_t prefix = 0;
  std::vector<Value> probe;
  if (active_ != nullptr && (options & loPartialKey) == 0) {
    while (prefix < active_->keys.size() && prefix < keys.size()) {
      const auto it = std::find(keys.begin(), keys.end(), active_->keys[prefix].field);
      if (it == keys.end())
        break;
      const bool text = std::holds_alternative<std::string>(values[it - keys.begin()]);
      // A case-insensitive text search cannot use a case-sensitive key, because its matches need
      // not sit together in that order.
      if (text && (options & loCaseInsensitive) != 0 && !active_->keys[prefix].caseInsensitive)
        break;
      probe.push_back(values[it - keys.begin()]);
      ++prefix;
    }
  }
  if (prefix > 0) {
    // partition_point needs the order sorted by CompareKeys, which the active index keeps. The run
    // of equal keys is then scanned until the key differs.
    const auto first = std::partition_point(order.begin(), order.end(), [&](const Record *r) {
      return active_->CompareKeys(r->values, probe, prefix) < 0;
    });
    for (auto it = first;
         it != order.end() && active_->CompareKeys((*it)->values, probe, prefix) == 0; ++it)
      if (matches(*it)) {
        Move(*it, false, false);
        return true;
      }
    return false;
  }
  for (Record *record : order)
    if (matches(record)) {
      Move(record, false, false);
      return true;
    }
  return false;
}

// --- Master-detail -------------------------------------------------------------------------------

void TkbmMemTable::SetMasterSource(TkbmMemTable *master) {
  // Setting the current master again does nothing. Otherwise the table leaves the old master's
  // details and joins the new one's, and the master fields are resolved against the new master.
  if (master == master_)
    return;
  CheckBrowseMode();
  if (master_ != nullptr)
    std::erase(master_->details_, this);
  master_ = master;
  if (master_ != nullptr) {
    master_->details_.push_back(this);
    SetMasterFields(masterFieldsText_);
  }
  RefreshView();
}

void TkbmMemTable::SetMasterFields(std::string_view fields) {
  masterFieldsText_ = std::string(fields);
  // Without a master the list stays empty but the text is kept, so it resolves when a master is
  // set.
  masterFields_ = master_ != nullptr ? master_->FieldList(fields) : std::vector<int>();
  if (master_ != nullptr && Active())
    First();
}

void TkbmMemTable::SetDetailFields(std::string_view fields) {
  detailFieldsText_ = std::string(fields);
  // Resolved against this table's fields; an unknown name throws after the text is stored.
  detailFields_ = FieldList(fields);
  if (master_ != nullptr && Active())
    First();
}

// --- Attached tables -----------------------------------------------------------------------------

TkbmMemTable *TkbmMemTable::AttachedTo() const {
  // The owner reports nullptr; any other table reports the owner.
  return store_->tables.front() == this ? nullptr : store_->tables.front();
}

// Leaving the store makes the next table in its list the owner there. Detaching with nullptr gives
// a fresh empty store. The table comes back closed, with its fields taken from the new store's
// definitions.
void TkbmMemTable::SetAttachedTo(TkbmMemTable *table) {
  Cancel();
  std::erase(store_->tables, this);
  if (table != nullptr) {
    store_ = table->store_;
  } else {
    store_ = std::make_shared<RecordStore>();
  }
  store_->tables.push_back(this);
  state_ = TDataSetState::dsInactive;
  StructureChanged();
}

// --- Copies --------------------------------------------------------------------------------------

void TkbmMemTable::CreateTableAs(const TkbmMemTable &source, unsigned options) {
  // Copies the source's definitions in its field order. Display label, format, visibility and tag
  // are reset, unless mtcpoProperties takes them from the source's live fields.
  std::vector<TFieldDef> defs;
  for (const auto &field : source.fields_) {
    TFieldDef def = source.store_->defs[field->Index()];
    def.Visible = true;
    def.DisplayLabel.clear();
    def.DisplayFormat.clear();
    def.Tag = 0;
    if ((options & mtcpoProperties) != 0) {
      def.Visible = field->Visible;
      def.DisplayLabel = field->DisplayLabel;
      def.DisplayFormat = field->DisplayFormat;
      def.Tag = field->Tag;
    }
    defs.push_back(std::move(def));
  }
  fieldDefs_ = std::move(defs);
  CreateTable();
}

void TkbmMemTable::LoadFromDataSet(TkbmMemTable &source, unsigned options) {
  CheckBrowseMode();
  source.CheckBrowseMode();
  // The source's visible rows are copied in its current order before any structure change, which
  // empties this table's store.
  std::vector<std::vector<Value>> rows;
  for (const Record *record : source.Order())
    if (source.InView(record))
      rows.push_back(record->values);

  if ((options & mtcpoStructure) != 0) {
    CreateTableAs(source, options);
  } else {
    if (fields_.empty())
      RebuildFields();
    // Values go to the fields of the same name.
    std::vector<int> from;
    // Values are mapped by field name through Convert; a field with no counterpart in the source
    // gets null.
    for (const auto &field : fields_) {
      const TField *match = source.FindField(field->FieldName());
      from.push_back(match != nullptr ? match->Index() : -1);
    }
    for (auto &row : rows) {
      std::vector<Value> mapped;
      for (size_t i = 0; i < fields_.size(); ++i)
        mapped.push_back(from[i] >= 0 ? fields_[i]->Convert(row[from[i]]) : Value());
      row = std::move(mapped);
    }
  }
  Cancel();
  store_->Clear();
  // Later appends number on from the highest copied value.
  if (const int autoInc = store_->AutoIncField(); autoInc >= 0)
    for (const auto &row : rows)
      if (const auto *value = std::get_if<int64_t>(&row[autoInc]))
        store_->autoIncNext = std::max(store_->autoIncNext, *value + 1);
  // A closed table is marked open without positioning the cursor.
  if (!Active())
    state_ = TDataSetState::dsBrowse;
  store_->AddAll(std::move(rows));
}

// The new definitions go through CreateTable, so for the owner, attached tables get the new
// structure and lose their rows before these rows are added.
void TkbmMemTable::LoadResult(std::vector<TFieldDef> defs, std::vector<std::vector<Value>> rows) {
  fieldDefs_ = std::move(defs);
  CreateTable();
  store_->AddAll(std::move(rows));
}

} // namespace memtable
