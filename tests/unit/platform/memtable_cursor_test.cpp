// The memory table's cursor over its rows: walking, editing with pending rows, auto-increment
// numbering, and bookmarks that hold a row while rows are inserted and deleted around it.
#include "platform/memtable/memtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/memtable_rows.h"

namespace memtable {
namespace {

using enum TFieldType;
using testsupport::AddRow;
using testsupport::Build;
using testsupport::Cell;
using testsupport::GoTo;
using testsupport::Id;
using testsupport::Numbered;
using testsupport::Walk;
using testsupport::WalkBack;

// A default Value, given as the PKEY cell in AddRow below so that the auto-increment field is left
// for the table to number, as the expected PKEY walks show.
const Value null;

// Cursor

TEST(Cursor, WalksBothWaysAndStaysOnTheEndRows) {
  TkbmMemTable t("kTb");
  // Numbered builds rows whose ID runs 1..n and whose V is ten times the ID, as the expected walks
  // of ID and V throughout this file show.
  Numbered(t, 3);
  EXPECT_EQ(Walk(t, "ID"), "1,2,3");
  EXPECT_EQ(WalkBack(t, "ID"), "3,2,1");

  // Each step below checks that Eof and Bof are flags set by a move off an end, while the current
  // row stays the end row.
  t.First();
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(Id(t), 1);
  t.Next();
  t.Next();
  EXPECT_EQ(Id(t), 3);
  EXPECT_FALSE(t.Eof());
  t.Next(); // past the end: Eof, still reading the last row
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Id(t), 3);
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Id(t), 3);
  // One Prior from the Eof state goes to row 2, not row 3, so Eof is not a separate position past
  // the last row.
  t.Prior();
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(Id(t), 2);

  t.Last();
  t.Prior();
  t.Prior();
  EXPECT_EQ(Id(t), 1);
  EXPECT_FALSE(t.Bof());
  t.Prior(); // before the start: Bof, still reading the first row
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(Id(t), 1);
  // Next from Bof lands on row 2, so Bof was set while the cursor still sat on row 1.
  t.Next();
  EXPECT_FALSE(t.Bof());
  EXPECT_EQ(Id(t), 2);
}

TEST(Cursor, OneRowIsBothFirstAndLast) {
  TkbmMemTable t("kTb");
  Numbered(t, 1);
  t.First();
  // With a single row, one Next already sets Eof and two Priors set Bof, yet RecNo stays 1
  // throughout.
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Id(t), 1);
  t.Prior();
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(Id(t), 1);
  EXPECT_EQ(t.RecNo(), 1);
}

TEST(Cursor, EmptyTableIsAtBothEnds) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> move;
  } moves[] = {
      {"none", [](TkbmMemTable &) {}},
      {"First", [](TkbmMemTable &t) { t.First(); }},
      {"Last", [](TkbmMemTable &t) { t.Last(); }},
      {"Next", [](TkbmMemTable &t) { t.Next(); }},
      {"Prior", [](TkbmMemTable &t) { t.Prior(); }},
  };
  // A fresh table for each move, so no move inherits the Eof or Bof flags of the one before; none
  // of the five may throw on an empty table.
  for (const auto &m : moves) {
    TkbmMemTable t("kTb");
    Numbered(t, 0);
    m.move(t);
    EXPECT_TRUE(t.Eof()) << m.name;
    EXPECT_TRUE(t.Bof()) << m.name;
    EXPECT_TRUE(t.IsEmpty()) << m.name;
    EXPECT_EQ(t.RecordCount(), 0) << m.name;
    // RecNo is 0 on an empty table, while on any row it counts from 1.
    EXPECT_EQ(t.RecNo(), 0) << m.name;
  }
}

TEST(Cursor, RecNoAndRecordCountFollowTheView) {
  TkbmMemTable t("kTb");
  Numbered(t, 4);
  EXPECT_EQ(t.RecordCount(), 4);
  std::string positions;
  // RecNo is the 1-based position in the current view, so a walk in physical order gives 1..4.
  for (t.First(); !t.Eof(); t.Next())
    positions += std::to_string(t.RecNo());
  EXPECT_EQ(positions, "1234");

  // "ID:D" orders the rows by ID descending, so row 4 is first in the view and its RecNo is 1.
  t.AddIndex("desc", "ID:D");
  t.SetIndexName("desc");
  GoTo(t, 4);
  EXPECT_EQ(t.RecNo(), 1);

  // The index is dropped before filtering, so the view is physical order minus ID 2, that is
  // 1,3,4; RecordCount counts only those 3, and row 3 is the second of them.
  t.SetIndexName("");
  t.SetFilter("ID<>2");
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 3);
  GoTo(t, 3);
  EXPECT_EQ(t.RecNo(), 2);
}

TEST(Cursor, CloseDropsTheRowsAndOpenOfAnOpenTableKeepsThem) {
  TkbmMemTable t("kTb");
  Numbered(t, 3);
  // Open on a table that is already active is expected to keep its 3 rows; only Close drops them.
  t.Open();
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.RecordCount(), 3);

  t.Close();
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.State(), TDataSetState::dsInactive);
  // Reopening after Close gives an empty table in browse state that still has its two fields, so
  // rows can be added at once.
  t.Open();
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t.FieldCount(), 2);
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.Eof());
  AddRow(t, {5, 50});
  EXPECT_EQ(Walk(t, "V"), "50");
}

// Editing

TEST(Editing, AppendAddsAtTheEndAndInsertBeforeTheCurrentRow) {
  TkbmMemTable t("kTb");
  Numbered(t, 3);
  // Insert puts the new row before the current row 2; after Post the cursor is on the new row, now
  // at position 2.
  GoTo(t, 2);
  t.Insert();
  t.FieldByName("ID").SetAsInteger(9);
  t.Post();
  EXPECT_EQ(Id(t), 9);
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(Walk(t, "ID"), "1,9,2,3");

  // Append ignores the cursor: although the cursor is on row 9 in the middle, row 8 goes to the
  // end.
  GoTo(t, 9);
  t.Append();
  t.FieldByName("ID").SetAsInteger(8);
  t.Post();
  EXPECT_EQ(Walk(t, "ID"), "1,9,2,3,8");

  // Insert on the first row puts the new row at the front.
  t.First();
  t.Insert();
  t.FieldByName("ID").SetAsInteger(7);
  t.Post();
  EXPECT_EQ(Walk(t, "ID"), "7,1,9,2,3,8");

  // On an empty table Insert has no current row to go before and still adds the row.
  TkbmMemTable empty("kVys");
  Numbered(empty, 0);
  empty.Insert();
  empty.FieldByName("ID").SetAsInteger(1);
  empty.Post();
  EXPECT_EQ(Walk(empty, "ID"), "1");
}

TEST(Editing, NewRowIsCurrentBeforeItIsPosted) {
  TkbmMemTable t("kTb");
  Numbered(t, 3);
  GoTo(t, 2);
  // Append enters dsInsert with every field null, and a value set on the pending row reads back
  // before it is posted.
  t.Append();
  EXPECT_EQ(t.State(), TDataSetState::dsInsert);
  EXPECT_TRUE(t.FieldByName("ID").IsNull());
  t.FieldByName("ID").SetAsInteger(4);
  t.FieldByName("V").SetAsInteger(40);
  EXPECT_EQ(t.FieldByName("V").AsInteger(), 40);
  t.Post();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Id(t), 4);
  EXPECT_EQ(Walk(t, "V"), "10,20,30,40"); // row 2 kept its value
}

// Each of the 12 moves is run against each of the 2 kinds of pending row, 24 runs in all; each
// must post the pending row before it moves.
TEST(Editing, EveryMovePostsThePendingRow) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &, const TBookmark &)> move;
  } moves[] = {
      {"First", [](TkbmMemTable &t, const TBookmark &) { t.First(); }},
      {"Last", [](TkbmMemTable &t, const TBookmark &) { t.Last(); }},
      {"Next", [](TkbmMemTable &t, const TBookmark &) { t.Next(); }},
      {"Prior", [](TkbmMemTable &t, const TBookmark &) { t.Prior(); }},
      {"Append", [](TkbmMemTable &t, const TBookmark &) { t.Append(); }},
      {"Insert", [](TkbmMemTable &t, const TBookmark &) { t.Insert(); }},
      {"Locate", [](TkbmMemTable &t, const TBookmark &) { t.Locate("ID", {1}); }},
      {"GotoBookmark", [](TkbmMemTable &t, const TBookmark &b) { t.GotoBookmark(b); }},
      {"SetIndexName", [](TkbmMemTable &t, const TBookmark &) { t.SetIndexName("id_idx"); }},
      {"SortOn", [](TkbmMemTable &t, const TBookmark &) { t.SortOn("ID"); }},
      {"SetFiltered",
       [](TkbmMemTable &t, const TBookmark &) {
         t.SetFilter("ID>0");
         t.SetFiltered(true);
       }},
      {"CheckBrowseMode", [](TkbmMemTable &t, const TBookmark &) { t.CheckBrowseMode(); }},
  };
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> start;
    const char *values;
  } pending[] = {
      {"appended row",
       [](TkbmMemTable &t) {
         t.Append();
         t.FieldByName("ID").SetAsInteger(4);
         t.FieldByName("V").SetAsInteger(40);
       },
       "10,20,30,40"},
      {"edited row",
       [](TkbmMemTable &t) {
         GoTo(t, 2);
         t.Edit();
         t.FieldByName("V").SetAsInteger(22);
       },
       "10,22,30"},
  };
  for (const auto &m : moves) {
    for (const auto &p : pending) {
      SCOPED_TRACE(std::string(m.name) + " with an " + p.name);
      TkbmMemTable t("kTb");
      Numbered(t, 3);
      t.AddIndex("ID_IDX", "ID");
      t.First();
      // The bookmark of row 1 is taken before any row is pending, so the GotoBookmark move has a
      // stored row to go to.
      const TBookmark first = t.GetBookmark();
      p.start(t);
      m.move(t, first);
      // Append and Insert as moves post the pending row and then start a new empty one; cancelling
      // that new row leaves exactly the posted values for the walk.
      if (t.State() == TDataSetState::dsInsert)
        t.Cancel(); // the new row that Append or Insert started
      EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
      // The appended row adds 40 at the end; the edited row 2 now reads 22 instead of 20.
      EXPECT_EQ(Walk(t, "V"), p.values);
    }
  }
}

TEST(Editing, WritingInBrowseStateStartsAnEdit) {
  TkbmMemTable t("kTb");
  Numbered(t, 3);
  t.First();
  // Assigning a field in browse state puts the table into dsEdit by itself, without an Edit call.
  t.FieldByName("V").SetAsInteger(11);
  EXPECT_EQ(t.State(), TDataSetState::dsEdit);
  t.Next(); // the move posts the edit
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Walk(t, "V"), "11,20,30");

  GoTo(t, 3);
  t.FieldByName("V").SetAsInteger(33);
  // Cancel drops an edit started only by writing a field, so row 3 keeps 30.
  t.Cancel();
  EXPECT_EQ(Walk(t, "V"), "11,20,30");
}

TEST(Editing, CancelDropsTheNewRowOrTheChanges) {
  TkbmMemTable t("kTb");
  Numbered(t, 3);
  GoTo(t, 2);
  t.Insert();
  t.FieldByName("ID").SetAsInteger(9);
  // The inserted row was never posted, so Cancel leaves the three original rows.
  t.Cancel();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Walk(t, "ID"), "1,2,3");

  GoTo(t, 2);
  t.Edit();
  t.FieldByName("V").SetAsInteger(99);
  // Both a changed value and a cleared key are undone by Cancel: row 2 again has ID 2 and V 20.
  t.FieldByName("ID").Clear();
  t.Cancel();
  EXPECT_EQ(Id(t), 2);
  EXPECT_EQ(t.FieldByName("V").AsInteger(), 20);
  EXPECT_EQ(Walk(t, "V"), "10,20,30");
}

TEST(Editing, DeleteMovesToTheFollowingRowOfTheView) {
  const struct {
    const char *index;  // "" for physical order
    const char *filter; // "" for none
    int rows;
    int64_t deleted;
    const char *current; // the row the cursor is on afterwards, "-" for none
    bool eof, bof;
    const char *afterPrior; // the row after one more Prior
    const char *left;
  } cases[] = {
      // clang-format off
      {"",     "",      3, 2, "3", false, false, "1", "1,3"},
      {"",     "",      3, 1, "2", false, false, "2", "2,3"},
      {"",     "",      3, 3, "2", false, false, "1", "1,2"}, // the last row: on the new last row
      {"",     "",      1, 1, "-", true,  true,  "-", ""},    // the only row: an empty table
      {"ID:D", "",      3, 2, "1", false, false, "3", "3,1"},
      {"ID:D", "",      3, 1, "2", false, false, "3", "3,2"},
      {"",     "ID<>3", 5, 2, "4", false, false, "1", "1,4,5"}, // row 3 is hidden
      {"",     "ID<>5", 5, 4, "3", false, false, "2", "1,2,3"},
      {"ID:D", "ID<>3", 5, 4, "2", false, false, "5", "5,2,1"},
      // clang-format on
  };
  // Worked case: with 5 rows and filter ID<>3 the view is 1,2,4,5; deleting 2 lands on 4, one
  // Prior reaches 1, and the view left is 1,4,5. Deleting the last row instead lands on the new
  // last row.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + c.filter + " delete " + std::to_string(c.deleted));
    TkbmMemTable t("kTb");
    Numbered(t, c.rows);
    // An empty index or filter string leaves physical order or no filter.
    if (*c.index) {
      t.AddIndex("idx", c.index);
      t.SetIndexName("idx");
    }
    if (*c.filter) {
      t.SetFilter(c.filter);
      t.SetFiltered(true);
    }
    GoTo(t, c.deleted);
    // Delete removes the current row and moves to the row that followed it in the view; it falls
    // back to the new last row only when the deleted row was last.
    t.Delete();
    EXPECT_EQ(Cell(t, "ID"), c.current);
    EXPECT_EQ(t.Eof(), c.eof);
    EXPECT_EQ(t.Bof(), c.bof);
    // The Prior checks that the cursor is at a true position in the view; it skips the deleted row
    // and any hidden one.
    t.Prior();
    EXPECT_EQ(Cell(t, "ID"), c.afterPrior);
    EXPECT_EQ(Walk(t, "ID"), c.left);
  }
}

TEST(Editing, WalkThatDeletesRowsVisitsEveryRowOnce) {
  const struct {
    int rows;
    std::vector<int64_t> deleted;
    const char *left;
  } cases[] = {
      {7, {2, 4, 6}, "1,3,5,7"},
      {6, {2, 3, 4}, "1,5,6"},
      {4, {1, 2}, "3,4"},
  };
  for (const auto &c : cases) {
    TkbmMemTable t("kTb");
    Numbered(t, c.rows);
    std::string visited;
    int steps = 0;
    // Delete already moves to the following row, so the loop only calls Next for kept rows;
    // calling both would skip a row. The 50-step limit ends a cursor that stops advancing instead
    // of hanging.
    for (t.First(); !t.Eof() && steps < 50; ++steps) {
      const int64_t id = Id(t);
      visited += std::to_string(id);
      if (std::find(c.deleted.begin(), c.deleted.end(), id) != c.deleted.end())
        t.Delete();
      else
        t.Next();
    }
    // The list of every ID, e.g. "1234567" for 7 rows, which the visit must equal so that each row
    // is seen exactly once.
    std::string all;
    for (int i = 1; i <= c.rows; ++i)
      all += std::to_string(i);
    EXPECT_EQ(visited, all) << c.left;
    EXPECT_EQ(Walk(t, "ID"), c.left);
  }
}

TEST(Editing, DeleteWhileInsertingDropsOnlyTheNewRow) {
  TkbmMemTable t("kTb");
  Numbered(t, 3);
  GoTo(t, 2);
  t.Append();
  t.FieldByName("ID").SetAsInteger(9);
  // Delete in insert state discards only the pending row; stored row 2 under the cursor stays.
  t.Delete();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Walk(t, "ID"), "1,2,3");
}

TEST(Editing, EditOnAnEmptyTableInserts) {
  TkbmMemTable t("kTb");
  Numbered(t, 0);
  // With no row to edit, Edit on an empty table starts an insert instead.
  t.Edit();
  EXPECT_EQ(t.State(), TDataSetState::dsInsert);
  t.FieldByName("ID").SetAsInteger(1);
  t.Post();
  EXPECT_EQ(Walk(t, "ID"), "1");
}

TEST(Editing, EmptyTableKeepsTheTableOpenWithItsFields) {
  TkbmMemTable t("kTb");
  Numbered(t, 3);
  // EmptyTable drops the rows but, unlike Close, leaves the table active with its two fields.
  t.EmptyTable();
  EXPECT_TRUE(t.Active());
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldCount(), 2);
  AddRow(t, {7, 70});
  EXPECT_EQ(Walk(t, "ID"), "7");
}

TEST(Editing, AfterPostRunsForEveryStoredRow) {
  TkbmMemTable t("kBazen");
  Numbered(t, 2);
  int posts = 0;
  // The handler counts posts: the Post of an appended row with no values set is 1, the Next that
  // posts the edit is 2, and Append followed by Cancel adds none.
  t.AfterPost = [&posts](TkbmMemTable &) { ++posts; };
  t.Append();
  t.Post();
  t.First();
  t.Edit();
  t.FieldByName("V").SetAsInteger(1);
  t.Next(); // posted by the move
  t.Append();
  t.Cancel();
  EXPECT_EQ(posts, 2);
}

TEST(Editing, ClosedTableTakesNoRows) {
  TkbmMemTable t("kTb");
  Numbered(t, 2);
  t.Close();
  // Append, Insert and Edit each throw EDatabaseError on a closed table.
  EXPECT_THROW(t.Append(), EDatabaseError);
  EXPECT_THROW(t.Insert(), EDatabaseError);
  EXPECT_THROW(t.Edit(), EDatabaseError);
}

// AutoIncrement

void AutoIncTable(TkbmMemTable &t) { Build(t, {{"PKEY", ftAutoInc}, {"POMKEY", ftInteger}}, {}); }

// The number is given when Append or Insert starts a row, in creation order, not by position. With
// first = 1 the POMKEY values are 11, 20, 19 and 49, and the rows walk as PKEY 2,1,3,4 because the
// inserted row sits before the first.
TEST(AutoIncrement, NewRowHasItsNumberBeforeItIsPosted) {
  TkbmMemTable t("kTb");
  AutoIncTable(t);
  TField &pkey = t.FieldByName("PKEY");
  TField &pomkey = t.FieldByName("POMKEY");
  t.Append();
  ASSERT_FALSE(pkey.IsNull());
  const int64_t first = pkey.AsInteger();
  pomkey.SetAsInteger(pkey.AsInteger() * 10 + 1);
  t.Post();
  t.Insert();
  pomkey.SetAsInteger(pkey.AsInteger() * 10);
  t.Append(); // stores the inserted row, unposted
  pomkey.SetAsInteger(pkey.AsInteger() * 10 - 11);
  t.Append();
  pomkey.SetAsInteger(pkey.AsInteger() * 10 + 9);
  t.Post();
  // p is ten times the first number, so each expected POMKEY is written relative to it: p+10 for
  // the inserted row, p+1 for the first, p+20-11 and p+39 for the two appended rows.
  const int64_t p = first * 10;
  EXPECT_EQ(Walk(t, "POMKEY"), std::to_string(p + 10) + "," + std::to_string(p + 1) + "," +
                                   std::to_string(p + 20 - 11) + "," + std::to_string(p + 39));
  std::string pkeys;
  for (const int64_t k : {first + 1, first, first + 2, first + 3})
    pkeys += (pkeys.empty() ? "" : ",") + std::to_string(k);
  EXPECT_EQ(Walk(t, "PKEY"), pkeys);
}

TEST(AutoIncrement, ResetNumbersTheNextRowsFromTheMinimum) {
  // Rows 10, 11 and 12 are there; the reset keeps them and numbers the rows added after it.
  const struct {
    int64_t minimum;
    const char *numbers;
  } cases[] = {
      {13, "10,11,12,13,14"},
      {12, "10,11,12,12,13"}, // the number of a row already there
      {0, "10,11,12,0,1"},
      {57, "10,11,12,57,58"},
  };
  for (const auto &c : cases) {
    TkbmMemTable t("kTb");
    AutoIncTable(t);
    // The minimum takes effect for the first three rows only after ResetAutoInc, so they are
    // numbered 10, 11 and 12.
    t.SetAutoIncMinValue(10);
    t.ResetAutoInc();
    for (int i = 0; i < 3; ++i)
      AddRow(t, {null, 1});
    // A reset with rows present restarts numbering at the new minimum whatever the stored rows
    // hold, even below them (0) or on a number already used (12).
    t.SetAutoIncMinValue(c.minimum);
    t.ResetAutoInc();
    AddRow(t, {null, 2});
    AddRow(t, {null, 2});
    EXPECT_EQ(Walk(t, "PKEY"), c.numbers) << c.minimum;
  }
}

TEST(AutoIncrement, MinimumRaisesTheNextNumber) {
  TkbmMemTable t("kTb");
  AutoIncTable(t);
  // The minimum alone, without ResetAutoInc, is expected to lift the next number to at least 100;
  // the exact number is not pinned.
  t.SetAutoIncMinValue(100);
  AddRow(t, {null, 1});
  t.Last();
  EXPECT_GE(t.FieldByName("PKEY").AsInteger(), 100);
}

TEST(AutoIncrement, EmptyTableAndCloseRestartTheCounter) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> clear;
  } clears[] = {
      {"EmptyTable", [](TkbmMemTable &t) { t.EmptyTable(); }},
      {"Close", [](TkbmMemTable &t) { t.Close(); }},
  };
  // Both ways of clearing, each with and without a minimum, must restart numbering at the number
  // the first row had before, e.g. 10 when the minimum is set.
  for (const auto &c : clears) {
    for (const bool withMinimum : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withMinimum ? " with a minimum" : ""));
      TkbmMemTable t("kTb");
      AutoIncTable(t);
      if (withMinimum) {
        t.SetAutoIncMinValue(10);
        t.ResetAutoInc();
      }
      for (int i = 0; i < 3; ++i)
        AddRow(t, {null, 1});
      t.First();
      const int64_t first = t.FieldByName("PKEY").AsInteger();
      c.clear(t);
      // Open reopens a closed table; after EmptyTable the table is still open and Open keeps its
      // state.
      t.Open();
      AddRow(t, {null, 2});
      EXPECT_EQ(Walk(t, "PKEY"), std::to_string(first));
      if (withMinimum) {
        EXPECT_EQ(first, 10);
      }
    }
  }
}

TEST(AutoIncrement, WrittenNumberIsKept) {
  TkbmMemTable t("kTb");
  AutoIncTable(t);
  AddRow(t, {500, 1});
  // A written PKEY is stored as given even when it repeats, and a later edit to 7 is kept too.
  AddRow(t, {500, 2}); // numbers need not be unique
  t.First();
  t.Edit();
  t.FieldByName("PKEY").SetAsInteger(7);
  t.Post();
  EXPECT_EQ(Walk(t, "PKEY"), "7,500");
}

// Bookmarks

TEST(Bookmarks, HoldTheirRowWhileOtherRowsComeAndGo) {
  TkbmMemTable t("kTb");
  Numbered(t, 5);
  GoTo(t, 3);
  // The steps below insert 0 before row 1, delete 2 and 4, append 6 and insert -3 before 3, so row
  // 3 ends at position 4.
  const TBookmark three = t.GetBookmark();
  GoTo(t, 5);
  const TBookmark five = t.GetBookmark();
  // A bookmark taken on a stored row is never empty.
  EXPECT_FALSE(three.Empty());

  t.First();
  t.Insert();
  t.FieldByName("ID").SetAsInteger(0);
  t.Post();
  GoTo(t, 2);
  t.Delete();
  GoTo(t, 4);
  t.Delete();
  AddRow(t, {6, 60});
  GoTo(t, 3);
  t.Insert();
  t.FieldByName("ID").SetAsInteger(-3);
  t.Post();
  EXPECT_EQ(Walk(t, "ID"), "0,1,-3,3,5,6");

  t.First();
  EXPECT_TRUE(t.BookmarkValid(three));
  EXPECT_TRUE(t.GotoBookmark(three));
  EXPECT_EQ(Id(t), 3);
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_TRUE(t.GotoBookmark(five));
  EXPECT_EQ(Id(t), 5);
  t.Next();
  EXPECT_EQ(Id(t), 6);
}

TEST(Bookmarks, NameARowAcrossIndexChangesAndKeyEdits) {
  TkbmMemTable t("kTb");
  // Under the K index the order is ID 2,3,1,4 (K 10,20,30,40), so row 3 sits at position 2 once
  // the index is set.
  Build(t, {{"ID", ftInteger}, {"K", ftInteger}}, {{1, 30}, {2, 10}, {3, 20}, {4, 40}});
  t.AddIndex("k_idx", "K");
  GoTo(t, 3);
  const TBookmark three = t.GetBookmark();
  t.SetIndexName("k_idx");
  t.Last();
  ASSERT_TRUE(t.GotoBookmark(three));
  EXPECT_EQ(Id(t), 3);
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(t.IndexName(), "k_idx"); // the bookmark did not change the index

  t.Edit();
  // With K 50 the order becomes 2,1,4,3: the bookmark still finds row 3, now at position 4, and
  // Prior reaches row 4.
  t.FieldByName("K").SetAsInteger(50); // moves the row to the end of the index
  t.Post();
  t.First();
  ASSERT_TRUE(t.GotoBookmark(three));
  EXPECT_EQ(Id(t), 3);
  EXPECT_EQ(t.RecNo(), 4);
  t.Prior();
  EXPECT_EQ(Id(t), 4);
}

TEST(Bookmarks, RowThatIsGoneOrHiddenLeavesTheCursorWhereItWas) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> hide; // hides the row ID 2
    bool validAfter;
  } cases[] = {
      {"deleted",
       [](TkbmMemTable &t) {
         GoTo(t, 2);
         t.Delete();
       },
       false},
      {"filtered out",
       [](TkbmMemTable &t) {
         t.SetFilter("ID<>2");
         t.SetFiltered(true);
       },
       true},
      {"outside the filtered index",
       [](TkbmMemTable &t) {
         // The filtered index leaves out the row whose V is 20, which is row 2.
         t.AddFilteredIndex("fi", "ID", 0, "V<>20");
         t.SetIndexName("fi");
       },
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TkbmMemTable t("kTb");
    Numbered(t, 4);
    GoTo(t, 2);
    const TBookmark two = t.GetBookmark();
    c.hide(t);
    // The cursor is put on row 4 so that a failed GotoBookmark can be seen leaving it there and
    // off Eof.
    GoTo(t, 4);
    EXPECT_FALSE(t.GotoBookmark(two));
    EXPECT_EQ(Id(t), 4);
    EXPECT_FALSE(t.Eof());
    // A deleted row's bookmark is invalid, while a row that is only filtered or left out of the
    // index keeps a valid bookmark that still cannot be reached.
    if (!c.validAfter) {
      EXPECT_FALSE(t.BookmarkValid(two));
    }
  }
}

TEST(Bookmarks, RowsDroppedByEmptyingOrClosingAreGone) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> drop;
  } cases[] = {
      {"EmptyTable", [](TkbmMemTable &t) { t.EmptyTable(); }},
      {"Close and Open",
       [](TkbmMemTable &t) {
         t.Close();
         t.Open();
       }},
  };
  for (const auto &c : cases) {
    TkbmMemTable t("kTb");
    Numbered(t, 3);
    GoTo(t, 2);
    const TBookmark two = t.GetBookmark();
    c.drop(t);
    // A bookmark names a stored row, not its values, so a new row equal to the dropped one does
    // not revive it.
    AddRow(t, {2, 20}); // a new row with the same values is another row
    EXPECT_FALSE(t.BookmarkValid(two)) << c.name;
    EXPECT_FALSE(t.GotoBookmark(two)) << c.name;
  }
}

TEST(Bookmarks, EmptyBookmarkGoesNowhere) {
  TkbmMemTable t("kTb");
  Numbered(t, 2);
  GoTo(t, 2);
  // A default-built bookmark is empty, neither valid nor reachable, and leaves the cursor on row
  // 2.
  const TBookmark none;
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(t.BookmarkValid(none));
  EXPECT_FALSE(t.GotoBookmark(none));
  EXPECT_EQ(Id(t), 2);
}

// A row being edited is a stored row and has its bookmark; a new row has none until it is posted.
// An empty bookmark goes nowhere and leaves the pending row as it is.
TEST(Bookmarks, NewRowHasNoneUntilItIsPosted) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> start; // leaves the row ID 4 or the row ID 2 pending
    bool empty;
    int64_t marked; // the row the bookmark names
  } cases[] = {
      {"browse", [](TkbmMemTable &) {}, false, 2},
      {"edit", [](TkbmMemTable &t) { t.FieldByName("V").SetAsInteger(22); }, false, 2},
      {"Append",
       [](TkbmMemTable &t) {
         t.Append();
         t.FieldByName("ID").SetAsInteger(4);
       },
       true, 0},
      {"Insert",
       [](TkbmMemTable &t) {
         t.Insert();
         t.FieldByName("ID").SetAsInteger(4);
       },
       true, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TkbmMemTable t("kTb");
    Numbered(t, 3);
    GoTo(t, 2);
    c.start(t);
    const TDataSetState state = t.State();
    // In edit state the bookmark names stored row 2; in insert state there is no stored row yet,
    // so it is empty.
    const TBookmark mark = t.GetBookmark();
    EXPECT_EQ(mark.Empty(), c.empty);
    if (c.empty) {
      EXPECT_FALSE(t.BookmarkValid(mark));
      EXPECT_FALSE(t.GotoBookmark(mark));
      // A failed GotoBookmark neither posts nor cancels the pending row: the state and the new row
      // 4 are unchanged.
      EXPECT_EQ(t.State(), state);
      EXPECT_EQ(Id(t), 4);
    }
    t.Post();
    const TBookmark posted = t.GetBookmark();
    t.First();
    // After First, the empty bookmark still leaves the cursor on row 1, while a real one goes back
    // to row 2.
    EXPECT_EQ(t.GotoBookmark(mark), !c.empty);
    EXPECT_EQ(Id(t), c.empty ? 1 : c.marked);
    // A bookmark taken after Post names the now-stored row, 4 for a new row or 2 for an edited
    // one.
    ASSERT_TRUE(t.GotoBookmark(posted));
    EXPECT_EQ(Id(t), c.empty ? 4 : 2);
  }
}

// The fund pass walks the day rows in the table's own order; at each trigger row it inserts a
// fund row before it and one after it (before the next row, or appended at the end), returns to
// the trigger row through its bookmark and goes on with the row after it. The rows it inserts are
// visited too but start nothing.
TEST(Bookmarks, FundPassInsertsAroundTheCursorWhileItWalks) {
  TkbmMemTable t("kTb");
  Build(t, {{"ID", ftInteger}, {"TRIG", ftBoolean}},
        {{10, true}, {20, false}, {30, true}, {40, true}});
  // Bookmarks of the four original rows, taken before the pass, later show where each ended up.
  std::vector<TBookmark> originals;
  for (t.First(); !t.Eof(); t.Next())
    originals.push_back(t.GetBookmark());

  std::string visited;
  int steps = 0;
  // Traced: at 10, 9 goes before it and 11 before 20; at 30, 29 goes before it and 31 before 40;
  // at 40, 39 goes before it and Next hits Eof, so 41 is appended. Rows inserted before the cursor
  // (9, 29, 39) are never visited.
  for (t.First(); !t.Eof() && steps < 50; t.Next(), ++steps) {
    const int64_t id = Id(t);
    visited += std::to_string(id) + " ";
    // TRIG is never set on inserted rows, and the expected visit list shows they start nothing.
    if (!t.FieldByName("TRIG").AsBoolean())
      continue;
    const TBookmark here = t.GetBookmark();
    t.Insert();
    t.FieldByName("ID").SetAsInteger(id - 1);
    t.Post();
    // Going back to the trigger row is needed because after Post the cursor is on the new row;
    // without it, Next would not reach the following row.
    ASSERT_TRUE(t.GotoBookmark(here));
    t.Next();
    if (t.Eof())
      t.Append();
    else
      t.Insert();
    t.FieldByName("ID").SetAsInteger(id + 1);
    t.Post();
    ASSERT_TRUE(t.GotoBookmark(here));
    ASSERT_EQ(Id(t), id);
  }
  EXPECT_EQ(visited, "10 11 20 30 31 40 41 ");
  EXPECT_EQ(Walk(t, "ID"), "9,10,11,20,29,30,31,39,40,41");
  std::string back;
  for (const TBookmark &b : originals) {
    EXPECT_TRUE(t.GotoBookmark(b));
    back += std::to_string(Id(t)) + "@" + std::to_string(t.RecNo()) + " ";
  }
  // Each original row has moved right by the rows inserted before it, e.g. 40 is at position 9
  // behind 9, 11, 29, 31 and 39.
  EXPECT_EQ(back, "10@2 20@4 30@6 40@9 ");
}

// The same pass over the day rows under their index: the inserted rows take their sorted places,
// one just before the trigger row and one just after it.
TEST(Bookmarks, FundPassUnderTheDayIndex) {
  TkbmMemTable t("kTb");
  Build(t, {{"GID", ftInteger}, {"DI", ftInteger}, {"POMKEY", ftInteger}, {"TRIG", ftBoolean}},
        {{1, 2, 20, true}, {1, 1, 10, true}, {2, 1, 30, false}, {1, 1, 15, false}});
  // The index orders the rows as POMKEY 10, 15, 20, 30, since (1,1,10) and (1,1,15) come before
  // (1,2,20) and (2,1,30).
  t.AddIndex("di_idx", "GID;DI;POMKEY");
  t.SetIndexName("di_idx");
  std::vector<TBookmark> originals;
  for (t.First(); !t.Eof(); t.Next())
    originals.push_back(t.GetBookmark());

  std::string visited;
  int steps = 0;
  for (t.First(); !t.Eof() && steps < 50; t.Next(), ++steps) {
    // The new rows copy the trigger row's GID and DI so that they sort right beside it in the
    // index.
    const int64_t gid = t.FieldByName("GID").AsInteger(), di = t.FieldByName("DI").AsInteger();
    const int64_t pomkey = t.FieldByName("POMKEY").AsInteger();
    visited += std::to_string(pomkey) + " ";
    if (!t.FieldByName("TRIG").AsBoolean())
      continue;
    const TBookmark here = t.GetBookmark();
    for (const int64_t key : {pomkey - 1, pomkey + 1}) {
      // Under an index, Insert and Append give the same result: the posted row takes its sorted
      // place, so 9 lands before 10 and 11 lands between 10 and 15.
      if (key < pomkey)
        t.Insert();
      else
        t.Append();
      t.FieldByName("GID").SetAsInteger(gid);
      t.FieldByName("DI").SetAsInteger(di);
      t.FieldByName("POMKEY").SetAsInteger(key);
      t.Post();
      // After Post the cursor is on the new row at its sorted place, which is why the bookmark is
      // needed to return.
      EXPECT_EQ(t.FieldByName("POMKEY").AsInteger(), key);
      ASSERT_TRUE(t.GotoBookmark(here));
    }
  }
  // 11 and 21 follow their trigger rows and are visited; 9 and 19 sort before the cursor and are
  // not.
  EXPECT_EQ(visited, "10 11 15 20 21 30 ");
  EXPECT_EQ(Walk(t, "POMKEY"), "9,10,11,15,19,20,21,30");
  std::string back;
  for (const TBookmark &b : originals) {
    EXPECT_TRUE(t.GotoBookmark(b));
    back += t.FieldByName("POMKEY").AsString() + " ";
  }
  EXPECT_EQ(back, "10 15 20 30 ");
}

} // namespace
} // namespace memtable
