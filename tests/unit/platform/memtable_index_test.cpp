// The orders and subsets a memory table shows: named indexes with per-field and whole-index
// options, filtered indexes whose rows follow edits, the table filter, and Locate, which finds the
// first row of whatever the table shows.
#include "platform/memtable/memtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/memtable/filter.h"
#include "support/memtable_rows.h"

namespace memtable {
namespace {

using enum TFieldType;
using testsupport::AddRow;
using testsupport::Build;
using testsupport::Cell;
using testsupport::GoTo;
using testsupport::Id;
using testsupport::MessageOf;
using testsupport::Row;
using testsupport::Walk;
using testsupport::WalkBack;

// The default Value stands for null in rows and search values.
const Value null;

// The IDs of Walk in reverse.
std::string Reversed(const std::string &walk) {
  std::vector<std::string> items;
  size_t start = 0;
  // Splits at each comma; the last item follows the last comma, so an empty walk gives one empty
  // item and reverses to an empty text.
  for (size_t comma; (comma = walk.find(',', start)) != std::string::npos; start = comma + 1)
    items.push_back(walk.substr(start, comma - start));
  items.push_back(walk.substr(start));
  std::string text;
  // Joins the items from the last to the first with commas.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    text += (text.empty() ? "" : ",") + *it;
  return text;
}

// Indexes

// Six rows whose GID, NAME and DT repeat.
void Sortable(TkbmMemTable &t) {
  Build(t, {{"ID", ftInteger}, {"GID", ftInteger}, {"NAME", ftString, 10}, {"DT", ftFloat}},
        {
            {1, 2, "b", 5.0},
            {2, 1, "c", 7.0},
            {3, 2, null, 5.0},
            {4, 1, "a", 6.0},
            {5, 2, "a", 6.0},
            {6, 1, "b", 7.0},
        });
}

TEST(Indexes, OrderByTheirFieldsAndOptions) {
  // Fields are separated by semicolons, and each may carry options after a colon. For "GID;NAME",
  // GID 1 holds rows 4 (a), 6 (b), 2 (c) and GID 2 holds 3 (null), 5 (a), 1 (b), giving
  // 4,6,2,3,5,1.
  const struct {
    const char *fields;
    unsigned options;
    const char *ids;
  } cases[] = {
      {"GID;NAME", 0, "4,6,2,3,5,1"},
      {"NAME", 0, "3,4,5,1,6,2"}, // null first
      {"gid;dt", 0, "4,2,6,1,3,5"},
      {"GID:D;NAME", 0, "3,5,1,4,6,2"},
      {"GID;ID:D", 0, "6,4,2,5,3,1"},
      {"GID:D;DT", 0, "1,3,5,4,2,6"},
      {"GID;DT", ixDescending, "5,1,3,2,6,4"}, // both fields descending, equal keys as stored
      {"DT:D,PKEY:D", 0, "2,6,4,5,1,3"},       // the one field DT, descending
      {"NAME:JM", 0, "3,4,5,1,6,2"},           // letters other than D change nothing
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " options " + std::to_string(c.options));
    TkbmMemTable t("kTb");
    Sortable(t);
    t.AddIndex("idx", c.fields, c.options);
    t.SetIndexName("idx");
    EXPECT_EQ(Walk(t, "ID"), c.ids);
    // WalkBack must give exactly the reverse, so moving backward follows the same order, ties
    // included.
    EXPECT_EQ(WalkBack(t, "ID"), Reversed(c.ids));
  }
}

TEST(Indexes, CaseInsensitiveKeysIgnoreOnlyTheCase) {
  // With NAME descending, c (3) comes first, then b and B as stored (1, 5), then a and A as stored
  // (2, 4).
  const struct {
    const char *fields;
    const char *ids;
  } cases[] = {
      {"NAME", "2,4,1,5,3"}, // "A" and "a" are one key and keep their stored order
      {"NAME:D", "3,1,5,2,4"},
      {"GID;NAME", "4,1,3,2,5"},
  };
  for (const auto &c : cases) {
    TkbmMemTable t("kY");
    Build(t, {{"ID", ftInteger}, {"GID", ftInteger}, {"NAME", ftString, 10}},
          {{1, 1, "b"}, {2, 2, "A"}, {3, 1, "c"}, {4, 1, "a"}, {5, 2, "B"}});
    t.AddIndex("PR_idx", c.fields, ixCaseInsensitive);
    // The index is chosen by its name in another case than it was added with.
    t.SetIndexName("pr_idx");
    EXPECT_EQ(Walk(t, "ID"), c.ids) << c.fields;
  }
}

// Rows without a POMKEY sort first in their day.
TEST(Indexes, NullsComeFirst) {
  // With DI descending, day 2 leads and its null POMKEY still comes first in it, since only DI is
  // reversed: 5,3, then 2,4,1.
  const struct {
    const char *fields;
    const char *ids;
  } cases[] = {
      {"DI;POMKEY", "2,4,1,5,3"},
      {"POMKEY", "2,5,4,3,1"},
      {"DI:D;POMKEY", "5,3,2,4,1"},
  };
  for (const auto &c : cases) {
    TkbmMemTable t("kTb");
    Build(t, {{"ID", ftInteger}, {"DI", ftInteger}, {"POMKEY", ftInteger}},
          {{1, 1, 20}, {2, 1, null}, {3, 2, 10}, {4, 1, 5}, {5, 2, null}});
    t.AddIndex("di_idx", c.fields);
    t.SetIndexName("di_idx");
    EXPECT_EQ(Walk(t, "ID"), c.ids) << c.fields;
  }
}

TEST(Indexes, EqualKeysKeepThePhysicalOrder) {
  TkbmMemTable t("kVys");
  Build(t, {{"ID", ftInteger}, {"K", ftInteger}}, {{1, 1}, {2, 2}, {3, 1}, {4, 2}});
  t.AddIndex("k_idx", "K");
  t.SetIndexName("k_idx");
  // Among equal K the rows keep their stored order: 1 and 3 for K=1, then 2 and 4.
  EXPECT_EQ(Walk(t, "ID"), "1,3,2,4");

  // Inserted physically before row 3, so it comes before row 3 among the equal keys.
  GoTo(t, 3);
  // Insert places the new row physically before the current row 3.
  t.Insert();
  t.FieldByName("ID").SetAsInteger(5);
  t.FieldByName("K").SetAsInteger(1);
  t.Post();
  EXPECT_EQ(Walk(t, "ID"), "1,5,3,2,4");

  // The added row is stored last, so it follows every earlier row with K=1.
  AddRow(t, {6, 1});
  EXPECT_EQ(Walk(t, "ID"), "1,5,3,6,2,4");

  // Row 1 moves among the rows with K = 2 by where it is stored, not by when it was edited.
  GoTo(t, 1);
  t.Edit();
  t.FieldByName("K").SetAsInteger(2);
  t.Post();
  // Row 1 is stored first, so with K=2 it now leads rows 2 and 4.
  EXPECT_EQ(Walk(t, "ID"), "5,3,6,1,2,4");

  // With no index the walk shows the stored order: the inserted row 5 sits before row 3 and the
  // added row 6 at the end.
  t.SetIndexName("");
  EXPECT_EQ(Walk(t, "ID"), "1,2,5,3,4,6");
}

TEST(Indexes, PostLeavesTheCursorOnThePostedRowInItsPlace) {
  const auto append = [](int64_t id, int64_t k) {
    // Returns a change that appends one row with the given ID and K and posts it.
    return [id, k](TkbmMemTable &t) {
      t.Append();
      t.FieldByName("ID").SetAsInteger(id);
      t.FieldByName("K").SetAsInteger(k);
      t.Post();
    };
  };
  // RecNo counts from 1 in the index order: appending K=25 between 20 and 30 puts the new row
  // third, followed by row 3.
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> change;
    int64_t id;
    int recNo;
    const char *next; // the row after it, "-" when it is the last
  } cases[] = {
      {"new first row", append(5, 5), 5, 1, "1"},
      {"new middle row", append(5, 25), 5, 3, "3"},
      {"new last row", append(5, 45), 5, 5, "-"},
      {"inserted row",
       [](TkbmMemTable &t) {
         GoTo(t, 3);
         t.Insert();
         t.FieldByName("ID").SetAsInteger(5);
         t.FieldByName("K").SetAsInteger(15);
         t.Post();
       },
       5, 2, "2"},
      {"edited key",
       [](TkbmMemTable &t) {
         // Raising row 1's key to 35 moves it after row 3, third in the order, with row 4 next.
         GoTo(t, 1);
         t.Edit();
         t.FieldByName("K").SetAsInteger(35);
         t.Post();
       },
       1, 3, "4"},
      {"edited key, written in browse state",
       [](TkbmMemTable &t) {
         // The key is written without Edit; Post must still move row 4 to the front by its new key
         // 1.
         GoTo(t, 4);
         t.FieldByName("K").SetAsInteger(1);
         t.Post();
       },
       4, 1, "1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TkbmMemTable t("kTb");
    Build(t, {{"ID", ftInteger}, {"K", ftInteger}}, {{1, 10}, {2, 20}, {3, 30}, {4, 40}});
    t.AddIndex("k_idx", "K");
    t.SetIndexName("k_idx");
    c.change(t);
    EXPECT_EQ(Id(t), c.id);
    EXPECT_EQ(t.RecNo(), c.recNo);
    t.Next();
    // Eof after Next means the posted row was last, which the expected text writes as "-".
    EXPECT_EQ(t.Eof() ? "-" : Cell(t, "ID"), c.next);
  }
}

TEST(Indexes, SelectingAnIndexKeepsTheCurrentRow) {
  TkbmMemTable t("kTb");
  Sortable(t);
  t.AddIndex("name_idx", "NAME");
  t.AddIndex("gid_idx", "GID;DT");
  GoTo(t, 4);
  // Changing the index keeps the same row current and moves RecNo to its new place: under NAME row
  // 4 is second, after row 3's null name.
  t.SetIndexName("name_idx");
  EXPECT_EQ(Id(t), 4);
  EXPECT_EQ(t.RecNo(), 2);
  t.SetIndexName("gid_idx");
  EXPECT_EQ(Id(t), 4);
  // Under GID;DT row 4 is first, as GID 1 with the smallest DT, and row 2 follows it.
  EXPECT_EQ(t.RecNo(), 1);
  t.Next();
  EXPECT_EQ(Id(t), 2);
  t.SetIndexName("");
  EXPECT_EQ(Id(t), 2);
  EXPECT_EQ(Walk(t, "ID"), "1,2,3,4,5,6");
}

// The evaluators change a table's order while standing on a row, often twice in a row. Row 1 has
// a different place in each order, so a place remembered from the order before shows at once.
TEST(Indexes, EveryChangeOfOrderKeepsTheRowAtItsNewPlace) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &)> apply;
    int recNo;        // of row 1 under this order
    const char *rest; // the walk from row 1 to the end
  } orders[] = {
      // A: 3,5,1,4,2   B: 4,1,5,2,3   B descending: 3,2,5,1,4
      {"physical", [](TkbmMemTable &t) { t.SetIndexName(""); }, 1, "1,2,3,4,5"},
      {"named index",
       [](TkbmMemTable &t) {
         t.AddIndex("b_desc", "B:D");
         t.SetIndexName("b_desc");
       },
       4, "1,4"},
      {"SortOn A", [](TkbmMemTable &t) { t.SortOn("A"); }, 3, "1,4,2"},
      {"SortOn B", [](TkbmMemTable &t) { t.SortOn("B"); }, 2, "1,5,2,3"},
  };
  // Every pair of orders runs on a fresh table, an order followed by itself included.
  for (const auto &first : orders) {
    for (const auto &second : orders) {
      SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
      TkbmMemTable t("kTb");
      Build(t, {{"ID", ftInteger}, {"A", ftInteger}, {"B", ftInteger}},
            {{1, 3, 2}, {2, 5, 4}, {3, 1, 5}, {4, 4, 1}, {5, 2, 3}});
      first.apply(t);
      GoTo(t, 1);
      // ASSERT stops the pair if the first order has already misplaced the row, since the second
      // check would mean nothing then.
      ASSERT_EQ(t.RecNo(), first.recNo);
      // When the named order runs twice, AddIndex with the same name replaces the selected index,
      // and row 1 must still be found at its place.
      second.apply(t);
      EXPECT_EQ(Id(t), 1);
      EXPECT_EQ(t.RecNo(), second.recNo);
      std::string rest = Cell(t, "ID");
      // Walks forward from the current row to the end of the order.
      for (t.Next(); !t.Eof(); t.Next())
        rest += "," + Cell(t, "ID");
      EXPECT_EQ(rest, second.rest);
    }
  }
}

TEST(Indexes, NamesMatchWithoutCase) {
  TkbmMemTable t("kVys");
  Sortable(t);
  t.AddIndex("dI_index", "DT;ID");
  EXPECT_TRUE(t.HasIndex("DI_INDEX"));
  t.SetIndexName("di_index");
  // DT then ID: DT 5 holds rows 1 and 3, DT 6 rows 4 and 5, DT 7 rows 2 and 6.
  EXPECT_EQ(Walk(t, "ID"), "1,3,4,5,2,6");
  // The message is the table name, a colon and the quoted index name as asked for.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { t.SetIndexName("sm_idx"); }),
            "kVys: Index 'sm_idx' not found");
  EXPECT_EQ(Walk(t, "ID"), "1,3,4,5,2,6"); // the failed choice changed nothing
}

TEST(Indexes, AddReplacesDropsAndSortOn) {
  TkbmMemTable t("fOT");
  Sortable(t);
  t.AddIndex("x", "ID");
  t.AddIndex("X", "ID", ixDescending); // the same name: replaces it
  t.SetIndexName("x");
  EXPECT_EQ(Walk(t, "ID"), "6,5,4,3,2,1");

  // The index is deselected before it is dropped.
  t.SetIndexName("");
  t.DeleteIndex("X");
  EXPECT_FALSE(t.HasIndex("x"));
  // Once dropped, the name raises on selection, in either case.
  EXPECT_THROW(t.SetIndexName("x"), EDatabaseError);

  // SortOn takes the same field list and options as AddIndex, giving here the order of GID;NAME.
  t.SortOn("gid;name", ixCaseInsensitive);
  EXPECT_EQ(Walk(t, "ID"), "4,6,2,3,5,1");
  t.AddIndex("pid", "ID:D");
  t.SetIndexName("PID"); // replaces the sort
  EXPECT_EQ(Walk(t, "ID"), "6,5,4,3,2,1");
  // A later SortOn replaces the selected named index in turn.
  t.SortOn("DT;ID");
  EXPECT_EQ(Walk(t, "ID"), "1,3,4,5,2,6");

  t.AddIndex("other", "GID");
  t.SetIndexName("");
  // DeleteAllIndexes drops every named index after the order has returned to the stored one.
  t.DeleteAllIndexes();
  EXPECT_FALSE(t.HasIndex("pid"));
  EXPECT_FALSE(t.HasIndex("other"));
  EXPECT_EQ(Walk(t, "ID"), "1,2,3,4,5,6");
}

TEST(Indexes, UnknownFieldInTheListRaises) {
  TkbmMemTable t("kTb");
  Sortable(t);
  // An index over a field the table lacks raises at AddIndex itself.
  EXPECT_THROW(t.AddIndex("bad", "GID;POMKEY"), EDatabaseError);
  EXPECT_THROW(t.SortOn("NOPE"), EDatabaseError);
}

// FilteredIndexes

// Persons of groups (PSID) with a state (PS) and a mark that hides them (IDZAKAZ).
void Persons(TkbmMemTable &t) {
  Build(t,
        {{"PID", ftInteger},
         {"PR", ftString, 20},
         {"JM", ftString, 20},
         {"PSID", ftInteger},
         {"PS", ftInteger},
         {"IDZAKAZ", ftBoolean}},
        {
            {1, "Novak", "Jan", 2, 1, false},
            {2, "Adam", "Petr", 3, 3, null},
            {3, "Novak", "Eva", 2, 3, false},
            {4, "Cerny", "Jiri", null, 1, true},
            {5, "Adam", "Ota", 4, 2, false},
            {6, "novak", "Ada", 2, 1, null},
        });
}

// A null IDZAKAZ fails 'idZakaz<>true' just as a null PSID fails 'psid<>3', so row 6 is left out
// of the second case although it carries no mark.
TEST(FilteredIndexes, HoldOnlyThePassingRowsInOrder) {
  const struct {
    const char *fields;
    unsigned options;
    const char *filter;
    const char *pids;
    int count;
  } cases[] = {
      {"pr;jm;pid;psid", ixCaseInsensitive, "(psid<>3)", "5,6,3,1", 4}, // a null PSID fails
      {"pr;jm;pid;psid", ixCaseInsensitive, "(ps<>3) and (idZakaz<>true)", "5,1", 2},
      {"pr;jm", ixCaseInsensitive, "(psid=2)", "6,3,1", 3},
      {"PID", ixDescending, "PS>=2", "5,3,2", 3},
      {"PID", 0, "PSID>10", "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.filter);
    TkbmMemTable t("fOT");
    Persons(t);
    // The filter options make text comparisons ignore case and require whole texts.
    t.AddFilteredIndex("filteredIndex", c.fields, c.options, c.filter,
                       foCaseInsensitive | foNoPartialCompare);
    t.SetIndexName("FilteredIndex");
    EXPECT_EQ(Walk(t, "PID"), c.pids);
    EXPECT_EQ(WalkBack(t, "PID"), Reversed(c.pids));
    // RecordCount counts only the rows of the filtered index, 0 when none passes.
    EXPECT_EQ(t.RecordCount(), c.count);
  }
}

TEST(FilteredIndexes, RowsJoinAndLeaveAsTheirFilterFieldsAreEdited) {
  TkbmMemTable t("fOT");
  Persons(t);
  t.AddFilteredIndex("filteredIndex2", "pr;jm;pid;psid", ixCaseInsensitive,
                     "(ps<>3) and (idZakaz<>true)", foCaseInsensitive | foNoPartialCompare);
  t.SetIndexName("filteredIndex2");
  EXPECT_EQ(Walk(t, "PID"), "5,1");

  // Marks written with no index selected, as a rebuild of the rights does.
  t.SetIndexName("");
  const struct {
    int64_t pid;
    Value idZakaz;
  } marks[] = {{6, false}, {4, false}, {1, true}};
  for (const auto &m : marks) {
    GoTo(t, m.pid, "PID");
    t.Edit();
    t.FieldByName("idZakaz").SetValue(m.idZakaz);
    t.Post();
  }
  // Edits made under the stored order reached the filtered index: row 1 left it, and rows 4 and 6
  // joined, ordered by PR as 5, 4, 6.
  t.SetIndexName("filteredIndex2");
  EXPECT_EQ(Walk(t, "PID"), "5,4,6");

  // Edits while the index is current.
  t.First();
  t.Edit();
  t.FieldByName("PS").SetAsInteger(3);
  t.Post();
  EXPECT_EQ(Walk(t, "PID"), "4,6");
  // Row 7 passes and sorts by PR before the other two rows.
  AddRow(t, {7, "Bily", "Jan", 2, 1, false});
  AddRow(t, {8, "Apolen", "Jan", 2, 1, null}); // no mark: never shown
  EXPECT_EQ(Walk(t, "PID"), "7,4,6");
  EXPECT_EQ(t.RecordCount(), 3);
  GoTo(t, 6, "PID");
  // The writes come without Edit; Post must still place row 6 by its new PR, which now sorts
  // first.
  t.FieldByName("JM").SetAsString("Zuzana"); // a key edit within the index
  t.FieldByName("PR").SetAsString("Adamova");
  t.Post();
  EXPECT_EQ(Cell(t, "PID"), "6");
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(Walk(t, "PID"), "6,7,4");
}

// An edit moves a row in an index, or takes it in or out, exactly when it changes the index's keys
// or the outcome of its filter; the indexes that are not selected follow too.
TEST(FilteredIndexes, EveryKindOfEditKeepsBothIndexesInStep) {
  // Each case writes the listed fields in order, then both orders are checked. Clearing row 3's K
  // sorts it first in both indexes, as a null leads.
  const struct {
    const char *name;
    int64_t id;
    std::vector<std::pair<const char *, Value>> writes; // in this order
    const char *byK, *byKWhereF1;
  } cases[] = {
      // Before: K orders 1,2,3,4; F=1 holds for 1 and 3.
      {"another field", 2, {{"X", 5}}, "1,2,3,4", "1,3"},
      {"the same key again", 2, {{"K", 20}}, "1,2,3,4", "1,3"},
      {"key", 2, {{"K", 35}}, "1,3,2,4", "1,3"},
      {"key of a row in both", 1, {{"K", 35}}, "2,3,1,4", "3,1"},
      {"key cleared", 3, {{"K", null}}, "3,1,2,4", "3,1"},
      {"key written and written back", 1, {{"K", 50}, {"K", 10}}, "1,2,3,4", "1,3"},
      {"filter field, the row joins", 2, {{"F", 1}}, "1,2,3,4", "1,2,3"},
      {"filter field, the row leaves", 3, {{"F", 0}}, "1,2,3,4", "1"},
      {"key and filter field, the row joins", 4, {{"K", 5}, {"F", 1}}, "4,1,2,3", "4,1,3"},
      {"key and filter field, the row leaves", 1, {{"F", 0}, {"K", 50}}, "2,3,4,1", "3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TkbmMemTable t("fOT");
    Build(t, {{"ID", ftInteger}, {"K", ftInteger}, {"F", ftInteger}, {"X", ftInteger}},
          {{1, 10, 1, 0}, {2, 20, 0, 0}, {3, 30, 1, 0}, {4, 40, 0, 0}});
    t.AddIndex("k", "K");
    // Neither index is selected during the edit, so both must follow it on their own.
    t.AddFilteredIndex("kf", "K", 0, "F=1");
    GoTo(t, c.id);
    t.Edit();
    for (const auto &[field, value] : c.writes)
      t.FieldByName(field).SetValue(value);
    EXPECT_EQ(Cell(t, "ID"), std::to_string(c.id)); // the fields not written read as stored
    t.Post();
    // After Post the cursor stays on the edited row.
    EXPECT_EQ(Id(t), c.id);
    t.SetIndexName("k");
    EXPECT_EQ(Walk(t, "ID"), c.byK);
    t.SetIndexName("kf");
    EXPECT_EQ(Walk(t, "ID"), c.byKWhereF1);
    EXPECT_EQ(WalkBack(t, "ID"), Reversed(c.byKWhereF1));
  }
}

TEST(FilteredIndexes, DroppedAndMadeAgainWhileSelected) {
  TkbmMemTable t("fOT");
  Persons(t);
  t.AddFilteredIndex("filteredIndex2", "PID", 0, "(psid<>3)");
  t.SetIndexName("filteredIndex2");
  EXPECT_EQ(Walk(t, "PID"), "1,3,5,6");
  // The selected filtered index is dropped under a name in another case.
  t.DeleteIndex("FILTEREDINDEX2");
  // The same name comes back with another order and filter, and selecting it shows the new
  // definition.
  t.AddFilteredIndex("filteredIndex2", "PID", ixDescending, "(ps<>3) and (idZakaz<>true)",
                     foCaseInsensitive | foNoPartialCompare);
  t.SetIndexName("filteredIndex2");
  EXPECT_EQ(Walk(t, "PID"), "5,1");
}

TEST(FilteredIndexes, BadFilterRaises) {
  // An unclosed bracket, an unknown field and a missing operand.
  for (const char *filter : {"(psid<>3", "nosuch=1", "psid<>"}) {
    TkbmMemTable t("fOT");
    Persons(t);
    // The filter is checked when the index is added, so AddFilteredIndex raises EFilterError
    // itself.
    EXPECT_THROW(t.AddFilteredIndex("f", "PID", 0, filter), EFilterError) << filter;
  }
}

// TableFilter

const char *const printFilter =
    "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)";

// Day rows with the two fields the print filter reads.
void DayRows(TkbmMemTable &t) {
  Build(t,
        {{"ID", ftInteger}, {"BUCET", ftSmallint}, {"PRAZDNYDEN", ftSmallint}, {"DI", ftInteger}},
        {
            {1, 1, 0, 1},
            {2, 3, 0, 1},
            {3, null, null, 2},
            {4, 6, null, 2},
            {5, 4, 2, 3},
            {6, 2, 0, 3},
        });
}

TEST(TableFilter, ShowsOnlyThePassingRows) {
  TkbmMemTable t("kTb");
  DayRows(t);
  // Field names in the filter match the table's upper-case fields whatever their case.
  t.SetFilter(printFilter);
  EXPECT_EQ(Walk(t, "ID"), "1,2,3,4,5,6"); // not yet switched on
  t.SetFiltered(true);
  EXPECT_TRUE(t.Filtered());
  EXPECT_EQ(Walk(t, "ID"), "1,4,5,6"); // nulls pass no comparison
  EXPECT_EQ(WalkBack(t, "ID"), "6,5,4,1");
  // RecordCount counts only the passing rows.
  EXPECT_EQ(t.RecordCount(), 4);
}

TEST(TableFilter, SwitchingItOnEvaluatesEveryRowAgain) {
  TkbmMemTable t("kTb");
  DayRows(t);
  t.SetFilter(printFilter);
  t.SetFiltered(true);
  EXPECT_EQ(Walk(t, "ID"), "1,4,5,6");
  t.SetFiltered(false);
  EXPECT_EQ(t.Filter(), printFilter); // the text is kept
  EXPECT_EQ(Walk(t, "ID"), "1,2,3,4,5,6");

  const struct {
    int64_t id;
    const char *field;
    int64_t value;
  } edits[] = {{2, "bUcet", 6}, {3, "PrazdnyDen", 4}, {1, "BUCET", 3}};
  for (const auto &e : edits) {
    GoTo(t, e.id);
    t.Edit();
    t.FieldByName(e.field).SetAsInteger(e.value);
    t.Post();
  }
  t.SetFiltered(true);
  // Switching the filter on judges the rows as they are now; row 3 passes on PrazdnyDen alone, its
  // null bUcet failing only its own comparisons.
  EXPECT_EQ(Walk(t, "ID"), "2,3,4,5,6");
}

TEST(TableFilter, WorksUnderTheCurrentIndex) {
  TkbmMemTable t("kTb");
  DayRows(t);
  t.AddIndex("di_idx", "DI:D;ID");
  t.SetIndexName("di_idx");
  t.SetFilter(printFilter);
  t.SetFiltered(true);
  // The filter keeps the index order: DI 3 gives 5 and 6, DI 2 gives only 4, DI 1 only 1.
  EXPECT_EQ(Walk(t, "ID"), "5,6,4,1");
  GoTo(t, 4);
  // RecNo counts within the filtered view, where row 4 is third.
  EXPECT_EQ(t.RecNo(), 3);
}

TEST(TableFilter, EmptyTextHidesNothingAndANewTextApplies) {
  TkbmMemTable t("kTb");
  DayRows(t);
  t.SetFilter("");
  t.SetFiltered(true);
  EXPECT_EQ(Walk(t, "ID"), "1,2,3,4,5,6");
  // A new text applies at once while the filter is on, with no second SetFiltered.
  t.SetFilter("DI=2");
  EXPECT_EQ(Walk(t, "ID"), "3,4");
  t.SetFilter("(DI<>2) and (bucet>=2)");
  // Rows with DI other than 2 are 1, 2, 5 and 6; of these only row 1 has a bUcet below 2.
  EXPECT_EQ(Walk(t, "ID"), "2,5,6");
}

TEST(TableFilter, BadFilterRaises) {
  TkbmMemTable t("kTb");
  DayRows(t);
  // Both calls sit in one block, so the test accepts the error from either of them.
  EXPECT_THROW(
      {
        t.SetFilter("(bUcet=1");
        t.SetFiltered(true);
      },
      EFilterError);
}

// Locate

TEST(Locate, GoesToTheFirstMatchingRow) {
  // "Novák" as a partial key matches only row 3, so the partial compare keeps accented letters
  // apart from plain ones.
  const struct {
    const char *fields;
    std::vector<Value> values;
    unsigned options;
    int64_t id; // 0: not found
  } cases[] = {
      {"GID", {2}, 0, 3},
      {"GID;DI", {2, 2}, 0, 4},
      {"gid;di", {2, 2}, 0, 4},
      {"GID", {4}, 0, 0},
      {"PR", {"novak"}, 0, 2}, // texts exactly by default
      {"PR", {"NOVAK"}, 0, 0},
      {"PR", {"NOVAK"}, loCaseInsensitive, 1},
      {"PR", {"Nov"}, 0, 0},
      {"PR", {"Nov"}, loPartialKey, 1},
      {"PR", {"nov"}, loPartialKey | loCaseInsensitive, 1},
      {"PR", {"Nováková"}, 0, 3},
      {"PR", {"Novák"}, loPartialKey, 3},
      {"DT", {45001}, 0, 2},  // a day number against a date
      {"FL", {2}, 0, 2},      // an integer against a float
      {"FL", {2.0}, 0, 2},    //
      {"MARK", {true}, 0, 2}, //
      {"DI;GID;MARK", {2, 2, true}, 0, 4},
      {"PR;DI", {"Adam", 2}, 0, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fields);
    TkbmMemTable t("kTb");
    Build(t,
          {{"ID", ftInteger},
           {"GID", ftInteger},
           {"DI", ftInteger},
           {"PR", ftString, 20},
           {"DT", ftDate},
           {"FL", ftFloat},
           {"MARK", ftBoolean}},
          {
              {1, 1, 1, "Novak", 45000, 1.5, false},
              {2, 1, 2, "novak", 45001, 2.0, true},
              {3, 2, 1, "Nováková", 45000, 2.0, null},
              {4, 2, 2, "Novak", 45001, null, true},
              {5, 2, 2, "Adam", 45002, 3.0, true},
              {6, 3, 9, "Bily", null, null, null},
          });
    // Starting on row 6 shows a miss: Locate then returns false and the cursor stays on row 6.
    GoTo(t, 6);
    EXPECT_EQ(t.Locate(c.fields, c.values, c.options), c.id != 0);
    EXPECT_EQ(Id(t), c.id != 0 ? c.id : 6);
  }
}

TEST(Locate, FirstRowOfTheViewUnderIndexFilterAndMasterLink) {
  const struct {
    const char *index;
    bool filtered, linked;
    int64_t pid;
  } cases[] = {
      {"", false, false, 1},        {"", true, false, 1},          {"", false, true, 2},
      {"", true, true, 3},          {"pid_idxd", false, false, 9}, {"pid_idxd", true, false, 8},
      {"pid_idxd", false, true, 9}, {"pid_idxd", true, true, 7},   {"filtered", false, false, 8},
      {"filtered", false, true, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.index) + (c.filtered ? " filtered" : "") +
                 (c.linked ? " linked" : ""));
    TkbmMemTable groups("fGT");
    Build(groups, {{"PSID", ftInteger}}, {{1}, {2}, {3}});
    TkbmMemTable persons("fOT");
    Build(persons,
          {{"PID", ftInteger}, {"PSID", ftInteger}, {"PR", ftString, 20}, {"PS", ftInteger}},
          {
              {1, 1, "Novak", 1},
              {2, 2, "Novak", 3},
              {3, 2, "Novak", 1},
              {4, 2, "Adam", 1},
              {5, 3, "Novak", 1},
              {6, 2, "Adam", 2},
              {7, 2, "Novak", 2},
              {8, 1, "Novak", 1},
              {9, 2, "Novak", 3},
          });
    persons.AddIndex("pid_idxd", "PID:D");
    persons.AddFilteredIndex("filtered", "PID", ixDescending, "(ps<>3)");
    // An empty index name keeps the stored order.
    if (*c.index)
      persons.SetIndexName(c.index);
    if (c.filtered) {
      persons.SetFilter("(ps<>3)");
      persons.SetFiltered(true);
    }
    if (c.linked) {
      // The master stands on group 2, so the link shows only the persons whose PSID is 2.
      ASSERT_TRUE(groups.Locate("PSID", {2}));
      persons.SetMasterSource(&groups);
      persons.SetMasterFields("PSID");
      persons.SetDetailFields("PSID");
    }
    // Starting from the last row shows that Locate searches from the top of the view, not onward
    // from the cursor.
    persons.Last();
    EXPECT_TRUE(persons.Locate("PR", {"Novak"}));
    EXPECT_EQ(persons.FieldByName("PID").AsInteger(), c.pid);

    // Rows outside the view are not found, and the cursor stays.
    persons.Last();
    const int64_t last = persons.FieldByName("PID").AsInteger();
    if (c.linked) {
      // Group 3 rows lie outside the link, so they are not found even though such a row exists.
      EXPECT_FALSE(persons.Locate("PSID;PR", {3, "Novak"}));
    }
    if (c.filtered || std::string(c.index) == "filtered") {
      // Rows with PS 3 are outside the view under the table filter or the filtered index.
      EXPECT_FALSE(persons.Locate("PS", {3}));
    }
    EXPECT_EQ(persons.FieldByName("PID").AsInteger(), last);
  }
}

TEST(Locate, SearchUnderAnIndexFindsTheFirstOfEqualKeys) {
  // Under GID;DI the rows with GID 2 run 10, 3, 8, 1, 4, 7, 6, 11 by DI, so a search for GID 2
  // finds row 10, and a search for DI 5 finds row 1, the first stored of the three rows with that
  // key.
  const struct {
    const char *index;
    unsigned options;
    const char *fields;
    std::vector<Value> values;
    int64_t id; // 0: not found
  } cases[] = {
      {"GID;DI", 0, "GID", {2}, 10},
      {"GID;DI", 0, "GID;DI", {2, 5}, 1},
      {"GID;DI", 0, "GID;DI", {2, 3}, 3},
      {"GID;DI", 0, "GID", {3}, 12},
      {"GID;DI", 0, "GID;DI", {2, 4}, 0},
      {"GID;DI", 0, "GID", {0}, 0},
      {"GID;DI", 0, "GID", {4}, 0},
      {"GID;DI", ixDescending, "GID", {2}, 11},
      {"GID;DI", ixDescending, "GID;DI", {2, 5}, 1},
      {"GID;DI", ixDescending, "GID;DI", {2, 3}, 3},
      {"GID;DI", ixDescending, "GID", {1}, 9},
      {"GID;DI", ixDescending, "GID;DI", {2, 4}, 0},
      {"GID", 0, "GID;DI", {2, 5}, 1},
      {"GID", 0, "GID;DI", {2, 3}, 3},
      {"GID", 0, "DI", {1}, 2},
      {"GID:D;DI", 0, "GID;DI", {1, 9}, 9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.index) + (c.options ? " descending " : " ") + c.fields);
    TkbmMemTable t("fund sums");
    Build(t, {{"ID", ftInteger}, {"GID", ftInteger}, {"DI", ftInteger}},
          {{1, 2, 5},
           {2, 1, 1},
           {3, 2, 3},
           {4, 2, 5},
           {5, 3, 1},
           {6, 2, 7},
           {7, 2, 5},
           {8, 2, 3},
           {9, 1, 9},
           {10, 2, 1},
           {11, 2, 9},
           {12, 3, 0}});
    t.AddIndex("idx", c.index, c.options);
    t.SetIndexName("idx");
    // Starting on row 6 makes a miss visible, since the cursor then stays there.
    GoTo(t, 6);
    EXPECT_EQ(t.Locate(c.fields, c.values), c.id != 0);
    EXPECT_EQ(Id(t), c.id != 0 ? c.id : 6);
  }
}

// A search for an exact text under an index that ignores case still needs the exact text, and the
// first of the texts that match.
TEST(Locate, TextsUnderACaseInsensitiveIndex) {
  // The index orders row 2, row 6, then the three same-spelled rows in stored order 1, 3, 4, then
  // row 5. An exact search still needs the exact case, and an empty partial key matches every
  // text, landing on the first row of the index.
  const struct {
    const char *value;
    unsigned options;
    int64_t id; // 0: not found
  } cases[] = {
      {"Novak", 0, 3},
      {"NOVAK", 0, 4},
      {"novak", 0, 1},
      {"NOVAK", loCaseInsensitive, 1},
      {"Nov", loPartialKey, 3},
      {"nov", loPartialKey, 1},
      {"NOV", loPartialKey | loCaseInsensitive, 1},
      {"Novakova", 0, 0},
      {"Novak", loPartialKey, 3},
      {"Z", loPartialKey, 5},
      {"", loPartialKey, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " options " + std::to_string(c.options));
    TkbmMemTable t("kY");
    Build(t, {{"ID", ftInteger}, {"PR", ftString, 20}},
          {{1, "novak"}, {2, "Adam"}, {3, "Novak"}, {4, "NOVAK"}, {5, "Zeman"}, {6, "Bily"}});
    t.AddIndex("PR_idx", "PR", ixCaseInsensitive);
    t.SetIndexName("PR_idx");
    GoTo(t, 6);
    EXPECT_EQ(t.Locate("PR", {c.value}, c.options), c.id != 0);
    EXPECT_EQ(Id(t), c.id != 0 ? c.id : 6);
  }
}

TEST(Locate, UnknownFieldRaises) {
  TkbmMemTable t("kTb");
  DayRows(t);
  // Searching on a field the table lacks raises EDatabaseError instead of returning false.
  EXPECT_THROW(t.Locate("GID", {1}), EDatabaseError);
}

} // namespace
} // namespace memtable
