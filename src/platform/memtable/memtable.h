// The in-memory dataset on which every working table of the system lives: typed fields with a
// real null, a cursor, editing with pending rows, bookmarks, named and filtered indexes, a table
// filter, Locate, master-detail links, tables attached to the rows of another, and copies.
//
// Rows have a physical order: Append adds at the end, Insert before the current row. An index
// orders the rows by its fields, nulls first, and keeps rows with equal keys in physical order; a
// filtered index holds only the rows that pass its filter. What the cursor walks is the table's
// view: the current index (or the physical order), less the rows that the table filter or the
// master link hide. Moving the cursor, and every change of index, filter or link, first posts a
// pending insert or edit.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/memtable/field.h"
#include "platform/memtable/textcase.h"
#include "platform/memtable/value.h"
#include "platform/rtl/exceptions.h"

namespace memtable {

// A misuse of a dataset: a missing field or index, an operation in the wrong state.
class EDatabaseError : public rtl::Exception {
  using Exception::Exception;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Index options.
enum : unsigned { ixCaseInsensitive = 1, ixDescending = 2 };
// Options of a filtered index's filter. Filters compare texts byte for byte whatever is given.
enum : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
// Locate options: texts without regard to case, or a text that begins with the value.
enum : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
// What a copy takes from its source besides the rows: the field definitions, their display
// properties, and the calculated fields (a copy of the structure takes them in any case).
enum : unsigned { mtcpoStructure = 1, mtcpoProperties = 2, mtcpoCalculated = 4 };

struct Record;
class RecordStore;
class TIndex;
class TFilterExpression;

// A field written in a row being edited, with its new value.
struct FieldEdit {
  int field;
  Value value;
};

// A row held for later; it stays valid while the row lives, whatever else is inserted, deleted
// or reordered.
class TBookmark {
public:
  TBookmark() = default;
  bool Empty() const { return !record_; }

private:
  friend class TkbmMemTable;
  explicit TBookmark(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  std::shared_ptr<Record> record_;
};

class TkbmMemTable {
public:
  explicit TkbmMemTable(std::string name = "");
  virtual ~TkbmMemTable();
  TkbmMemTable(const TkbmMemTable &) = delete;
  TkbmMemTable &operator=(const TkbmMemTable &) = delete;

  // The component name, for messages.
  std::string Name;

  // --- Structure -------------------------------------------------------------------------------
  // The definitions that CreateTable makes fields of.
  std::vector<TFieldDef> &FieldDefs() { return fieldDefs_; }
  TFieldDef &AddFieldDef(std::string name, TFieldType type, int size = 0, bool required = false);
  // Makes the fields of FieldDefs and an empty, open table; indexes whose fields are gone are
  // dropped. An attached table takes its structure from the table it is attached to.
  void CreateTable();
  // Drops fields, indexes, filter, link and rows: an inactive table with no structure.
  void Reset();
  virtual void Open();
  // Closes the table and drops its rows.
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }

  // --- Fields ----------------------------------------------------------------------------------
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField &Fields(int i);
  // Field names are matched without regard to case. FieldByName raises EDatabaseError
  // "<table>: Field '<name>' not found"; FindField returns null.
  TField &FieldByName(std::string_view name);
  TField *FindField(std::string_view name);

  // --- Cursor ----------------------------------------------------------------------------------
  void First();
  void Last();
  // Next on the last row sets Eof and stays on that row; Prior on the first sets Bof.
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  // The rows of the view.
  int RecordCount() const;
  // The 1-based position of the current row in the view; 0 when there is none.
  int RecNo() const;

  // --- Editing ---------------------------------------------------------------------------------
  // A new row at the end, or before the current row, with the fields' defaults and the next
  // auto-increment value, readable at once. The row is stored by Post or by the next move.
  void Append();
  void Insert();
  // Edit on an empty table inserts.
  void Edit();
  // Stores the pending row; the cursor stays on it, at its place in the current order. A required
  // field that is null raises EDatabaseError "<table>: Field '<name>' must have a value" and
  // leaves the row pending; an auto-increment field counts as filled.
  void Post();
  void Cancel();
  // Posts a pending row; nothing in browse state.
  void CheckBrowseMode();
  // Deletes the current row and moves to the row after it, or before it when it was the last.
  // A pending insert is cancelled instead.
  void Delete();
  void EmptyTable();
  // Runs after every Post.
  std::function<void(TkbmMemTable &)> AfterPost;

  // The next auto-increment value is at least this; ResetAutoInc starts again from it.
  void SetAutoIncMinValue(int64_t value);
  void ResetAutoInc();

  // --- Bookmarks -------------------------------------------------------------------------------
  // The current row's bookmark; an empty one for a new row that is not yet posted.
  TBookmark GetBookmark() const;
  bool BookmarkValid(const TBookmark &bookmark) const;
  // Goes to the row; false, with the cursor where it was, when the row is gone or not in view.
  // An empty bookmark goes nowhere and leaves a pending row pending.
  bool GotoBookmark(const TBookmark &bookmark);

  // --- Indexes ---------------------------------------------------------------------------------
  // fields is a list such as "GID;DI;POMKEY"; an item "NAME:D" sorts that field descending.
  // Index names are matched without regard to case; adding a name that exists replaces it.
  void AddIndex(std::string_view name, std::string_view fields, unsigned options = 0);
  // An index of the rows that pass filter. Raises EFilterError for a bad filter.
  void AddFilteredIndex(std::string_view name, std::string_view fields, unsigned options,
                        std::string_view filter, unsigned filterOptions = 0);
  void DeleteIndex(std::string_view name);
  void DeleteAllIndexes();
  bool HasIndex(std::string_view name) const;
  // "" selects the physical order; an unknown name raises EDatabaseError
  // "<table>: Index '<name>' not found". The cursor stays on its row when that row is in view.
  void SetIndexName(std::string_view name);
  const std::string &IndexName() const { return indexName_; }
  std::string IndexFieldNames() const;
  // Sorts on the fields through an unnamed index, which SetIndexName replaces.
  void SortOn(std::string_view fields, unsigned options = 0);
  // Brings every index up to date with the rows.
  void UpdateIndexes();

  // --- Filter ----------------------------------------------------------------------------------
  // The text is kept when the filter is switched off; switching it on evaluates every row anew.
  void SetFilter(std::string_view text);
  const std::string &Filter() const { return filterText_; }
  void SetFiltered(bool filtered);
  bool Filtered() const { return filtered_; }

  // --- Locate ----------------------------------------------------------------------------------
  // Goes to the first row of the view whose fields equal the values (numbers by value, texts
  // exactly unless the options say otherwise). False, with the cursor where it was, when no row
  // matches. Under an index that begins with the fields, the search is a binary search.
  bool Locate(std::string_view fields, std::initializer_list<Value> values, unsigned options = 0);
  bool Locate(std::string_view fields, const std::vector<Value> &values, unsigned options = 0);

  // --- Master-detail ---------------------------------------------------------------------------
  // The view keeps only the rows whose detail fields equal the master's master fields on its
  // current row, and goes to its first row whenever the master moves. With no master, or an empty
  // field list, the link hides nothing.
  void SetMasterSource(TkbmMemTable *master);
  TkbmMemTable *MasterSource() const { return master_; }
  void SetMasterFields(std::string_view fields);
  void SetDetailFields(std::string_view fields);

  // --- Attached tables -------------------------------------------------------------------------
  // Shares the rows and field definitions of table, keeping an own cursor, indexes, filter and
  // link; null detaches, leaving this table empty and without structure.
  void SetAttachedTo(TkbmMemTable *table);
  TkbmMemTable *AttachedTo() const;

  // --- Copies ----------------------------------------------------------------------------------
  // Replaces the rows with the rows of source's view, in its order. With mtcpoStructure the
  // field definitions are the source's too (with mtcpoProperties also their display properties);
  // without it values go to the fields of the same name and other fields stay null.
  void LoadFromDataSet(TkbmMemTable &source, unsigned options);
  // The structure of source (as LoadFromDataSet takes it), without rows.
  void CreateTableAs(const TkbmMemTable &source, unsigned options);

  // Display updates; there is no display, so these only count.
  void DisableControls() { ++disabled_; }
  void EnableControls() { --disabled_; }

protected:
  // Replaces the structure and the rows at once and opens the table, as a query result arrives.
  void LoadResult(std::vector<TFieldDef> defs, std::vector<std::vector<Value>> rows);

private:
  friend class TField;
  friend class RecordStore;

  const std::vector<Record *> &Order() const;
  uint64_t OrderVersion() const;
  const Value &Read(int field) const;
  void Write(int field, Value value);
  bool InView(const Record *record) const;
  size_t Position(const Record *record, bool &exact) const;
  void Move(Record *record, bool eof, bool bof);
  void MoveAt(size_t position, bool eof, bool bof);
  void Scrolled();
  void MasterScrolled();
  void RebuildFields();
  void ClearFields();
  void Activate();
  void RefreshView();
  TIndex *FindIndex(std::string_view name) const;
  TIndex *ActiveIndex() const { return active_; }
  std::vector<int> FieldList(std::string_view fields) const;
  int FieldIndex(std::string_view name) const;
  void CheckRequiredFields() const;
  // Notifications from the shared rows.
  void RowsReset();
  void RowInserted(Record *record);
  void RowChanging(Record *record, const std::vector<FieldEdit> &edits);
  void RowChanged(Record *record);
  void RowDeleting(Record *record);
  void StructureChanged();

  std::shared_ptr<RecordStore> store_;
  std::vector<TFieldDef> fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  // The position in fields_ of each field name; the first field of a name when names repeat.
  std::unordered_map<std::string, int, TextIgnoringCaseHash, SameTextEqual> fieldsByName_;
  // The fields that Post requires a value in.
  std::vector<int> requiredFields_;
  TDataSetState state_ = TDataSetState::dsInactive;

  Record *current_ = nullptr;
  // Where a row stands in Order(), while that order has the version it had then. Versions are
  // never reused, so neither a change of the order nor a change to another order can match.
  mutable const Record *cachedRecord_ = nullptr;
  mutable uint64_t cachedVersion_ = 0;
  mutable size_t cachedPosition_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  std::vector<Value> buffer_;    // the new row of dsInsert
  std::vector<FieldEdit> edits_; // the fields written in dsEdit, each once
  Record *insertBefore_ = nullptr;

  std::vector<std::unique_ptr<TIndex>> indexes_;
  // Between RowChanging and RowChanged: the indexes in which the change of a row's values can
  // move it, take it in or take it out; whether a key of the index changes, and whether the row
  // was in the index before.
  struct IndexChange {
    TIndex *index;
    bool keyChanged;
    bool wasIn;
  };
  std::vector<IndexChange> changing_;
  TIndex *active_ = nullptr;
  std::string indexName_;

  std::string filterText_;
  bool filtered_ = false;
  std::unique_ptr<TFilterExpression> filter_;

  TkbmMemTable *master_ = nullptr;
  std::vector<TkbmMemTable *> details_;
  std::vector<int> masterFields_;
  std::vector<int> detailFields_;
  std::string masterFieldsText_;
  std::string detailFieldsText_;

  int disabled_ = 0;
};

} // namespace memtable
