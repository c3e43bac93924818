// Memory tables that work together: a detail that shows the rows of its master's current row,
// tables attached to the rows of another with their own cursor, indexes and filters, and copies of
// a table's structure, properties and rows.
#include "platform/memtable/memtable.h"

#include <gtest/gtest.h>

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
using testsupport::Walk;

// A default-constructed Value, placed where a row leaves a cell null; Walk shows such cells as
// "-", as the third fund-sum row's FONDNAME shows.
const Value null;

// Groups 1 to 4; group 4 has no persons.
void Groups(TkbmMemTable &t) { Build(t, {{"PSID", ftInteger}}, {{1}, {2}, {3}, {4}}); }

// Seven persons over groups 1 to 3. Names repeat ("Adam" for PID 2 and 4, "Bily" for PID 5 and 7),
// so sorts add PID to PR to fix the order. Only PID 3 has PS 3 and only PID 4 has IDZAKAZ true,
// and the filters below lean on that.
void Persons(TkbmMemTable &t) {
  Build(t,
        {{"PID", ftInteger},
         {"PSID", ftInteger},
         {"PR", ftString, 20},
         {"PS", ftInteger},
         {"IDZAKAZ", ftBoolean}},
        {
            {1, 2, "Novak", 1, false},
            {2, 3, "Adam", 1, false},
            {3, 2, "Cerny", 3, false},
            {4, 2, "Adam", 1, true},
            {5, 3, "Bily", 1, false},
            {6, 1, "Dvorak", 1, false},
            {7, 2, "Bily", 1, false},
        });
}

// Master and detail field lists pair up by position, and names match in any case: "psid" against
// "PSID" links as well as "PSID" does.
void Link(TkbmMemTable &detail, TkbmMemTable &master, const char *masterFields,
          const char *detailFields) {
  detail.SetMasterSource(&master);
  detail.SetMasterFields(masterFields);
  detail.SetDetailFields(detailFields);
}

// The detail's rows for each row of the master, as "PSID:PIDs" separated by blanks.
std::string PerMasterRow(TkbmMemTable &master, TkbmMemTable &detail) {
  // Each Walk of the detail runs after the master has moved, so it sees only the current group's
  // rows; a group without rows adds "PSID:" with nothing after it.
  std::string text;
  for (master.First(); !master.Eof(); master.Next())
    text += Cell(master, "PSID") + ":" + Walk(detail, "PID") + " ";
  return text;
}

// MasterDetail

TEST(MasterDetail, DetailShowsTheRowsOfTheMastersCurrentRow) {
  TkbmMemTable groups("fGT");
  Groups(groups);
  TkbmMemTable persons("fOT");
  Persons(persons);
  Link(persons, groups, "PSID", "psid");
  // Groups 1 to 4 give PID 6; PIDs 1, 3, 4, 7; PIDs 2, 5; and no rows, each in the detail's stored
  // order.
  EXPECT_EQ(PerMasterRow(groups, persons), "1:6 2:1,3,4,7 3:2,5 4: ");

  const struct {
    int64_t psid;
    int count;
  } counts[] = {{1, 1}, {2, 4}, {3, 2}, {4, 0}};
  for (const auto &c : counts) {
    GoTo(groups, c.psid, "PSID");
    // RecordCount counts only the rows the link lets through, not all seven.
    EXPECT_EQ(persons.RecordCount(), c.count) << c.psid;
    EXPECT_EQ(persons.IsEmpty(), c.count == 0) << c.psid;
    // An empty detail is at Eof as soon as its master moves to group 4.
    EXPECT_EQ(persons.Eof(), c.count == 0) << c.psid;
  }

  // The detail goes to its first row whenever the master moves.
  GoTo(groups, 2, "PSID");
  // Under group 2 the last detail row is PID 7, so the later "1" can only come from the reset to
  // the first row.
  persons.Last();
  EXPECT_EQ(Cell(persons, "PID"), "7");
  // Moving away and back to the same group still puts the detail on its first row; RecNo counts
  // from 1.
  groups.Next();
  groups.Prior();
  EXPECT_EQ(Cell(persons, "PID"), "1");
  EXPECT_EQ(persons.RecNo(), 1);
}

// Each case leaves the link incomplete, and the detail then shows every row whatever the master's
// row is.
TEST(MasterDetail, NoMasterOrNoFieldsHidesNothing) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &, TkbmMemTable &)> link;
  } cases[] = {
      {"no link", [](TkbmMemTable &, TkbmMemTable &) {}},
      {"fields without a master",
       [](TkbmMemTable &persons, TkbmMemTable &) {
         persons.SetMasterFields("PSID");
         persons.SetDetailFields("PSID");
       }},
      {"a master without fields",
       [](TkbmMemTable &persons, TkbmMemTable &groups) { persons.SetMasterSource(&groups); }},
      {"link removed",
       [](TkbmMemTable &persons, TkbmMemTable &groups) {
         Link(persons, groups, "PSID", "PSID");
         // Clearing the master source is enough to drop the filtering, even with both field lists
         // still set.
         persons.SetMasterSource(nullptr);
       }},
  };
  for (const auto &c : cases) {
    TkbmMemTable groups("fGT");
    Groups(groups);
    TkbmMemTable persons("fOT");
    Persons(persons);
    // The master stands on group 3, where a working link would show only PIDs 2 and 5.
    GoTo(groups, 3, "PSID");
    c.link(persons, groups);
    EXPECT_EQ(Walk(persons, "PID"), "1,2,3,4,5,6,7") << c.name;
    EXPECT_EQ(persons.RecordCount(), 7) << c.name;
  }
}

// The persons of a group other than 1: the link is on, a sort is chosen, and then the filtered
// index is dropped and made again and selected while the link stays on.
TEST(MasterDetail, LinkWithASortAndAFilteredIndex) {
  TkbmMemTable groups("fGT");
  Groups(groups);
  TkbmMemTable persons("fOT");
  Persons(persons);
  // The filter hides group 3, but the link below limits rows to one group anyway.
  persons.AddFilteredIndex("filteredIndex2", "PR;PID", 0, "(psid<>3)");
  GoTo(groups, 2, "PSID");
  // An empty index name leaves the table in stored order before the link and sort are set.
  persons.SetIndexName("");
  Link(persons, groups, "PSID", "PSID");
  persons.SortOn("PR;PID", ixCaseInsensitive);
  // Group 2 is Novak 1, Cerny 3, Adam 4 and Bily 7; sorted by PR then PID that is 4, 7, 3, 1.
  EXPECT_EQ(Walk(persons, "PID"), "4,7,3,1");

  persons.DeleteIndex("filteredIndex2");
  // The new filter drops PID 3 (PS 3) and PID 4 (IDZAKAZ true), leaving Bily 7 and Novak 1 in
  // group 2.
  persons.AddFilteredIndex("filteredIndex2", "PR;PID", ixCaseInsensitive,
                           "(ps<>3) and (idZakaz<>true)", foCaseInsensitive | foNoPartialCompare);
  // The name differs from the one given to AddFilteredIndex only in case, and the index is still
  // found.
  persons.SetIndexName("FilteredIndex2");
  EXPECT_EQ(Walk(persons, "PID"), "7,1");
  EXPECT_EQ(persons.RecordCount(), 2);
  // Both the link and the index filter apply in every group: group 3 keeps Adam 2 and Bily 5 in
  // name order.
  EXPECT_EQ(PerMasterRow(groups, persons), "1:6 2:7,1 3:2,5 4: ");

  // A mark written under the link and the index takes the row out of both views it was in.
  GoTo(groups, 3, "PSID");
  // The first row of group 3 under the index is PID 2 (Adam), so it is PID 2 that gets marked and
  // leaves.
  persons.First();
  persons.Edit();
  persons.FieldByName("IDZAKAZ").SetAsBoolean(true);
  persons.Post();
  EXPECT_EQ(Walk(persons, "PID"), "5");
  GoTo(groups, 2, "PSID");
  // The last row of group 2 under the index is PID 1 (Novak); PS 3 takes it out and leaves PID 7.
  persons.Last();
  persons.Edit();
  persons.FieldByName("PS").SetAsInteger(3);
  persons.Post();
  EXPECT_EQ(PerMasterRow(groups, persons), "1:6 2:7 3:5 4: ");
}

TEST(MasterDetail, OneMasterFeedsTwoDetails) {
  TkbmMemTable groups("fShad");
  Groups(groups);
  TkbmMemTable persons("fPerson");
  Persons(persons);
  TkbmMemTable rights("fGroup");
  Build(rights, {{"PID", ftInteger}, {"LGNUM", ftInteger}}, {{10, 3}, {11, 1}, {12, 3}});
  Link(persons, groups, "PSID", "PSID");
  // The second detail matches the master's PSID against its own LGNUM, so the detail field need
  // not share the master's name.
  Link(rights, groups, "psid", "LGNUM");
  std::string text;
  for (groups.First(); !groups.Eof(); groups.Next())
    text += Walk(persons, "PID") + "/" + Walk(rights, "PID") + " ";
  // Group 1 gives person 6 and right 11; group 2 persons 1, 3, 4, 7 and no rights; group 3 persons
  // 2, 5 and rights 10, 12; group 4 neither.
  EXPECT_EQ(text, "6/11 1,3,4,7/ 2,5/10,12 / ");
}

// AttachedTables

TEST(AttachedTables, ShareRowsAndFieldsButNotTheCursor) {
  TkbmMemTable pool("kBazen");
  Persons(pool);
  TkbmMemTable persons("fOT");
  // The table is attached before Open and takes its field list from the pool instead of defining
  // its own.
  persons.SetAttachedTo(&pool);
  persons.Open();
  EXPECT_EQ(persons.AttachedTo(), &pool);
  EXPECT_EQ(persons.FieldCount(), pool.FieldCount());
  EXPECT_EQ(persons.Fields(2).FieldName(), "PR");
  EXPECT_EQ(Walk(persons, "PID"), "1,2,3,4,5,6,7");

  GoTo(persons, 3, "PID");
  // Moving the pool's cursor leaves the attached table on PID 3.
  pool.Last();
  EXPECT_EQ(Cell(persons, "PID"), "3");
  EXPECT_EQ(Cell(pool, "PID"), "7");
  // Rows inserted through the pool before the attached table's row leave it on that row.
  pool.First();
  // The pool has no index, so the row goes in before PID 1 at the head of the shared order.
  pool.Insert();
  pool.FieldByName("PID").SetAsInteger(0);
  pool.Post();
  EXPECT_EQ(Cell(persons, "PID"), "3");
  // PID 3 is now the fourth row, yet the attached table is still on it.
  EXPECT_EQ(persons.RecNo(), 4);
  persons.Next();
  EXPECT_EQ(Cell(persons, "PID"), "4");
  pool.First();
  // The pool's first row is the inserted PID 0, so this brings the pool back to the seven persons.
  pool.Delete();
  persons.First();

  // Written through the attached table, read from the pool, and the other way round.
  persons.Edit();
  // The lowercase name resolves to PR.
  persons.FieldByName("pr").SetAsString("Novakova");
  persons.Post();
  pool.First();
  EXPECT_EQ(Cell(pool, "PR"), "Novakova");
  AddRow(pool, {8, 2, "Zeman", 1, false});
  // A row appended through the pool counts at once in the attached table.
  EXPECT_EQ(persons.RecordCount(), 8);
  EXPECT_EQ(Walk(persons, "PR"), "Novakova,Adam,Cerny,Adam,Bily,Dvorak,Bily,Zeman");
  GoTo(persons, 3, "PID");
  // Deleting through the attached table removes the row from the pool's rows as well.
  persons.Delete();
  EXPECT_EQ(Walk(pool, "PID"), "1,2,4,5,6,7,8");
}

TEST(AttachedTables, OwnIndexesAndFiltersOverTheSameRows) {
  TkbmMemTable pool("kBazen");
  Persons(pool);
  TkbmMemTable persons("fOT");
  persons.SetAttachedTo(&pool);
  persons.Open();
  TkbmMemTable select("kSelect");
  select.SetAttachedTo(&pool);
  select.Open();

  // The pool's index is sorted on name then PID, with a filter that keeps group 2 only.
  pool.AddIndex("pr_idx", "PR;PID");
  pool.SetIndexName("pr_idx");
  pool.SetFilter("psid=2");
  pool.SetFiltered(true);
  // ":D" sorts PID descending; the filter drops PID 3 and PID 4 as in the master-detail test.
  persons.AddFilteredIndex("filteredIndex2", "PID:D", 0, "(ps<>3) and (idZakaz<>true)");
  persons.SetIndexName("filteredIndex2");
  // Group first, then PID descending: 6; 7, 4, 3, 1; 5, 2.
  select.SortOn("PSID;PID:D");
  EXPECT_FALSE(select.HasIndex("pr_idx"));
  // Indexes made on one table are not visible by name on the others.
  EXPECT_FALSE(pool.HasIndex("filteredIndex2"));

  // Group 2 in name order is Adam 4, Bily 7, Cerny 3, Novak 1.
  EXPECT_EQ(Walk(pool, "PID"), "4,7,3,1");
  EXPECT_EQ(Walk(persons, "PID"), "7,6,5,2,1");
  EXPECT_EQ(Walk(select, "PID"), "6,7,4,3,1,5,2");

  // Edits through one table move and filter the row in every view.
  GoTo(persons, 6, "PID");
  // PID 6 moves into group 2 and takes a name that sorts between Adam and Bily.
  persons.Edit();
  persons.FieldByName("PSID").SetAsInteger(2);
  persons.FieldByName("PR").SetAsString("Adamec");
  persons.Post();
  // PID 4 loses its mark, so the persons filter now lets it through.
  GoTo(select, 4, "PID");
  select.Edit();
  select.FieldByName("IDZAKAZ").SetAsBoolean(false);
  select.Post();
  // PID 1 gets PS 3, so the persons filter now drops it; the pool's filter tests only PSID and
  // keeps it.
  GoTo(pool, 1, "PID");
  pool.Edit();
  pool.FieldByName("PS").SetAsInteger(3);
  pool.Post();
  // The pool's group 2 now holds Adam 4, Adamec 6, Bily 7, Cerny 3, Novak 1.
  EXPECT_EQ(Walk(pool, "PID"), "4,6,7,3,1");
  // PID 1 and PID 3 are out (PS 3); PID 4 is back in.
  EXPECT_EQ(Walk(persons, "PID"), "7,6,5,4,2");
  // Group 1 has no rows left, so the select starts with group 2: 7, 6, 4, 3, 1, then 5, 2.
  EXPECT_EQ(Walk(select, "PID"), "7,6,4,3,1,5,2");
}

// The persons table is attached while the pool is empty; the pool is then filled, as each load of
// the persons does.
TEST(AttachedTables, RowsLoadedIntoThePoolAppearInTheAttachedViews) {
  TkbmMemTable pool("kBazen");
  Persons(pool);
  // The pool keeps its fields but loses its rows before the table is attached.
  pool.EmptyTable();
  TkbmMemTable persons("fOT");
  persons.SetAttachedTo(&pool);
  persons.Open();
  // The index is defined on an empty view and is filled later as rows arrive.
  persons.AddFilteredIndex("filteredIndex", "PR;PID", ixCaseInsensitive, "(psid<>3)");
  persons.SetIndexName("filteredIndex");
  EXPECT_TRUE(persons.IsEmpty());

  TkbmMemTable temp("fTemp");
  Persons(temp);
  // With no copy options only rows come across, into the pool's own fields.
  pool.LoadFromDataSet(temp, 0);
  // Group 3 (PIDs 2, 5) is filtered out; the rest in name order is Adam 4, Bily 7, Cerny 3, Dvorak
  // 6, Novak 1.
  EXPECT_EQ(Walk(persons, "PID"), "4,7,3,6,1");
  pool.EmptyTable();
  // Emptying the pool empties the attached view too.
  EXPECT_TRUE(persons.IsEmpty());
  EXPECT_EQ(Walk(persons, "PID"), "");
  pool.LoadFromDataSet(temp, 0);
  // A second load refills the same index in the same order.
  EXPECT_EQ(Walk(persons, "PID"), "4,7,3,6,1");
}

// Each load of the persons rebuilds the pool under the attached persons table: the pool is reset,
// takes the select's field definitions and three of its own, is closed, gets the select's rows and
// is opened again; the persons table then defines its indexes and marks the rows it may show.
TEST(AttachedTables, PoolRebuiltAndReloadedUnderTheAttachedTable) {
  TkbmMemTable temp("fTemp");
  Build(temp, {{"GID", ftInteger}, {"PSID", ftInteger}, {"PR", ftString, 20}, {"PS", ftInteger}},
        {{1, 2, "Novak", 1}, {2, 3, "Adam", 3}, {3, 2, "Bily", 1}});
  TkbmMemTable pool("kBazen");
  TkbmMemTable persons("fOT");
  // The second pass rebuilds the pool while the table is still attached from the first pass.
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    pool.Close();
    // The pool is closed before Reset, and Reset clears the field definitions of the last pass, so
    // the copy below starts from none.
    pool.Reset();
    // Temp's four definitions plus the three added here give the seven fields checked below.
    pool.FieldDefs() = temp.FieldDefs();
    pool.AddFieldDef("idVol", ftInteger);
    pool.AddFieldDef("idPoz", ftString, 20);
    pool.AddFieldDef("idZakaz", ftBoolean);
    pool.CreateTable();
    persons.SetAttachedTo(&pool);
    pool.Close();
    // The rows are loaded while the pool is closed; the test expects all three in the pool once it
    // is opened.
    pool.LoadFromDataSet(temp, 0);
    persons.Open();
    pool.Open();
    EXPECT_EQ(persons.FieldCount(), 7);
    EXPECT_EQ(Walk(pool, "GID"), "1,2,3");

    persons.AddFilteredIndex("filteredIndex2", "PR;GID", ixCaseInsensitive,
                             "(ps<>3) and (idZakaz<>true)", foCaseInsensitive | foNoPartialCompare);
    persons.SortOn("PR;GID", ixCaseInsensitive);
    // By name that is Adam 2, Bily 3, Novak 1.
    EXPECT_EQ(Walk(persons, "GID"), "2,3,1");
    persons.SetIndexName("filteredIndex2");
    // After the load idZakaz is null in every row, and the filter's "idZakaz<>true" passes none of
    // them.
    EXPECT_EQ(Walk(persons, "GID"), ""); // no row is marked yet
    // With no index every row stays reachable while the marks are written; under the filtered
    // index there would be no rows to walk.
    persons.SetIndexName("");
    for (persons.First(); !persons.Eof(); persons.Next()) {
      persons.Edit();
      persons.FieldByName("IDZAKAZ").SetAsBoolean(false);
      persons.Post();
    }
    persons.SetIndexName("filteredIndex2");
    // With the marks set false only GID 2 (PS 3) is left out: Bily 3, Novak 1.
    EXPECT_EQ(Walk(persons, "GID"), "3,1");
  }
}

TEST(AttachedTables, RowDeletedThroughOneTableLeavesTheOthers) {
  TkbmMemTable pool("kBazen");
  Persons(pool);
  TkbmMemTable persons("fOT");
  persons.SetAttachedTo(&pool);
  persons.Open();
  // The sort on name then PID gives 2, 4, 5, 7, 3, 6, 1.
  persons.SortOn("PR;PID");
  GoTo(persons, 3, "PID");
  // A bookmark on PID 3, taken before the pool deletes that row.
  const TBookmark three = persons.GetBookmark();

  GoTo(pool, 3, "PID");
  pool.Delete();
  EXPECT_FALSE(persons.BookmarkValid(three));
  // Going to the dead bookmark fails.
  EXPECT_FALSE(persons.GotoBookmark(three));
  EXPECT_NE(Cell(persons, "PID"), "3"); // whatever row it stands on now is a live one
  persons.Next();
  EXPECT_EQ(persons.RecordCount(), 6);
  // The sorted order without PID 3.
  EXPECT_EQ(Walk(persons, "PID"), "2,4,5,7,6,1");
}

TEST(AttachedTables, DetachingLeavesAnEmptyTableWithoutFields) {
  TkbmMemTable pool("kBazen");
  Persons(pool);
  TkbmMemTable persons("fOT");
  persons.SetAttachedTo(&pool);
  persons.Open();
  persons.SortOn("PR");
  // Detaching leaves the table with no fields and no rows, while the pool keeps both.
  persons.SetAttachedTo(nullptr);
  EXPECT_EQ(persons.AttachedTo(), nullptr);
  EXPECT_EQ(persons.FieldCount(), 0);
  EXPECT_EQ(persons.RecordCount(), 0);
  EXPECT_EQ(persons.FindField("PR"), nullptr);
  EXPECT_EQ(pool.FieldCount(), 5);
  EXPECT_EQ(Walk(pool, "PID"), "1,2,3,4,5,6,7");
}

// Copies

// A fund-sum table: a calculated text field beside stored ones, with display properties set on
// its fields as a translation sets them.
void FundSums(TkbmMemTable &t) {
  // Pit is auto-increment, GID is required, and ShowValue is calculated, so it gets no cell in the
  // rows below; each row gives five cells for the five stored fields.
  t.AddFieldDef("Pit", ftAutoInc);
  t.AddFieldDef("GID", ftInteger, 0, true);
  t.AddFieldDef("FONDINDEX", ftSmallint);
  t.AddFieldDef("FONDNAME", ftString, 12);
  t.AddFieldDef("foDen", ftTime);
  t.AddFieldDef("ShowValue", ftString, 10).Kind = TFieldKind::fkCalculated;
  t.CreateTable();
  // foDen holds fractions of a day, so 0.25 is six hours. FONDINDEX -1 is the one row the ">=0"
  // filter drops. Row 2 has no foDen and row 3 no FONDNAME.
  const std::vector<testsupport::Row> rows = {
      {null, 1, 0, "Dovolena", 0.25}, {null, 2, 1, "Lekar", null}, {null, 1, 2, null, 0.5},
      {null, 2, -1, "Nemoc", 0.125},  {null, 2, 3, "Svatek", 0.0},
  };
  for (const auto &row : rows)
    AddRow(t, row);
  // The properties are set after the rows are in, and the copy tests check which of them reach a
  // target.
  t.FieldByName("FONDNAME").DisplayLabel = "Name";
  t.FieldByName("foDen").DisplayLabel = "+den";
  t.FieldByName("foDen").DisplayFormat = "HH:mm";
  t.FieldByName("GID").Visible = false;
  t.FieldByName("GID").Tag = 1;
  t.FieldByName("foDen").OnGetText = [](TField &, std::string &text, bool) { text = "time"; };
}

TEST(Copies, StructureAndRowsFollowTheSourceView) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &, TkbmMemTable &)> view;
    const char *rows; // GID/FONDINDEX
  } cases[] = {
      {"stored order", [](TkbmMemTable &, TkbmMemTable &) {}, "1/0 2/1 1/2 2/-1 2/3"},
      {"descending index",
       [](TkbmMemTable &t, TkbmMemTable &) {
         // Descending on GID then FONDINDEX: 2/3, 2/1, 2/-1, then 1/2, 1/0.
         t.AddIndex("fond_idx", "GID;FONDINDEX", ixDescending);
         t.SetIndexName("fond_idx");
       },
       "2/3 2/1 2/-1 1/2 1/0"},
      {"filter",
       [](TkbmMemTable &t, TkbmMemTable &) {
         t.SetFilter("FONDINDEX>=0");
         t.SetFiltered(true);
       },
       "1/0 2/1 1/2 2/3"},
      {"master link",
       [](TkbmMemTable &t, TkbmMemTable &persons) { Link(t, persons, "GID", "GID"); },
       "2/1 2/-1 2/3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TkbmMemTable persons("fOT");
    Build(persons, {{"GID", ftInteger}}, {{2}, {1}});
    persons.First();
    TkbmMemTable source("fund sums");
    FundSums(source);
    c.view(source, persons);
    TkbmMemTable target("kVysFon");
    // The target starts with a field and two rows of its own, and the structure copy replaces
    // both.
    Build(target, {{"OTHER", ftFloat}}, {{1.0}, {2.0}});
    // The rows copied are those of the source's current view, in its order, after its filter or
    // link.
    target.LoadFromDataSet(source, mtcpoStructure);

    ASSERT_EQ(target.FieldCount(), source.FieldCount());
    for (int i = 0; i < source.FieldCount(); ++i) {
      const TField &from = source.Fields(i), &to = target.Fields(i);
      EXPECT_EQ(to.FieldName(), from.FieldName());
      EXPECT_EQ(to.DataType(), from.DataType()) << from.FieldName();
      EXPECT_EQ(to.Size(), from.Size()) << from.FieldName();
      EXPECT_EQ(to.Required(), from.Required()) << from.FieldName();
      EXPECT_EQ(to.FieldKind(), from.FieldKind()) << from.FieldName();
    }
    EXPECT_EQ(target.FindField("OTHER"), nullptr);
    std::string rows;
    for (target.First(); !target.Eof(); target.Next())
      rows += (rows.empty() ? "" : " ") + Cell(target, "GID") + "/" + Cell(target, "FONDINDEX");
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(Copies, ValuesAndNullsArriveAsTheyWere) {
  TkbmMemTable source("fund sums");
  FundSums(source);
  TkbmMemTable target("kVysFon");
  target.LoadFromDataSet(source, mtcpoStructure | mtcpoProperties);
  // FONDNAME's null in row 3 stays null in the copy and is shown as "-".
  EXPECT_EQ(Walk(target, "FONDNAME"), "Dovolena,Lekar,-,Nemoc,Svatek");
  std::string hours;
  for (target.First(); !target.Eof(); target.Next()) {
    const TField &f = target.FieldByName("foDen");
    // Each time is turned into hours: 0.25, 0.5 and 0.125 of a day give 6, 12 and 3; the null
    // stays "-".
    hours += f.IsNull() ? "- " : std::to_string(f.AsFloat() * 24) + " ";
  }
  EXPECT_EQ(hours, "6.000000 - 12.000000 3.000000 0.000000 ");
  // The auto-increment field reads the same in both tables.
  EXPECT_EQ(Walk(target, "Pit"), Walk(source, "Pit"));
  target.Last();
  target.Edit();
  // Fifteen characters into a field of size 12: only the first 12 are kept.
  target.FieldByName("FONDNAME").SetAsString("Neplacene volno");
  target.Post();
  EXPECT_EQ(target.FieldByName("FONDNAME").AsString(), "Neplacene vo"); // the size came along
}

TEST(Copies, DisplayPropertiesOnlyWhenAsked) {
  // Structure alone, then with properties, then with the calculated option as well.
  const unsigned optionSets[] = {mtcpoStructure, mtcpoStructure | mtcpoProperties,
                                 mtcpoStructure | mtcpoProperties | mtcpoCalculated};
  for (const unsigned options : optionSets) {
    SCOPED_TRACE(options);
    TkbmMemTable source("fund sums");
    FundSums(source);
    TkbmMemTable target("kVysFon");
    target.LoadFromDataSet(source, options);
    const bool properties = (options & mtcpoProperties) != 0;
    EXPECT_EQ(target.FieldByName("FONDNAME").DisplayLabel, properties ? "Name" : "");
    EXPECT_EQ(target.FieldByName("FONDNAME").DisplayName(), properties ? "Name" : "FONDNAME");
    EXPECT_EQ(target.FieldByName("foDen").DisplayFormat, properties ? "HH:mm" : "");
    // GID is hidden in the source, so it is visible only when that property was not copied.
    EXPECT_EQ(target.FieldByName("GID").Visible, !properties);
    EXPECT_EQ(target.FieldByName("GID").Tag, properties ? 1 : 0);
    // No option set copies the OnGetText handler, not even the one with the calculated option.
    EXPECT_FALSE(target.FieldByName("foDen").OnGetText); // handlers stay with their fields
    target.First();
    // Without the handler the text of 6:00 follows the display format, when that was copied.
    EXPECT_EQ(target.FieldByName("foDen").DisplayText(), properties ? "06:00" : "6:00:00");
  }
}

// The results are reloaded with their structure and properties only, and then their calculated
// field gets its display handler: the field must be there.
TEST(Copies, StructureAlwaysCarriesCalculatedFields) {
  const struct {
    const char *name;
    std::function<void(TkbmMemTable &, TkbmMemTable &)> copy;
  } cases[] = {
      {"structure", [](TkbmMemTable &t, TkbmMemTable &s) { t.LoadFromDataSet(s, mtcpoStructure); }},
      {"structure and properties",
       [](TkbmMemTable &t, TkbmMemTable &s) {
         t.LoadFromDataSet(s, mtcpoStructure | mtcpoProperties);
       }},
      {"all",
       [](TkbmMemTable &t, TkbmMemTable &s) {
         t.LoadFromDataSet(s, mtcpoStructure | mtcpoProperties | mtcpoCalculated);
       }},
      {"structure without rows",
       [](TkbmMemTable &t, TkbmMemTable &s) { t.CreateTableAs(s, mtcpoStructure); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TkbmMemTable source("fund sums");
    FundSums(source);
    TkbmMemTable target("kVysledky");
    c.copy(target, source);
    // The uppercase name finds the field defined as "ShowValue".
    TField *show = target.FindField("SHOWVALUE");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->FieldKind(), TFieldKind::fkCalculated);
    // The handler reads FONDINDEX of whatever row the target is on when the text is asked for.
    show->OnGetText = [&target](TField &, std::string &text, bool) {
      text = "=" + target.FieldByName("FONDINDEX").AsString();
    };
    // Pit is left null, GID is 3 and FONDINDEX is 7; the remaining fields get no value.
    AddRow(target, {null, 3, 7});
    // The new row is appended, so Last stands on it and its FONDINDEX 7 gives "=7".
    target.Last();
    EXPECT_EQ(show->DisplayText(), "=7");
  }
}

TEST(Copies, RowsOnlyGoToTheFieldsOfTheSameName) {
  TkbmMemTable source("fTemp");
  FundSums(source);
  TkbmMemTable target("kBazen");
  Build(target, {{"fondname", ftString, 5}, {"GID", ftInteger}, {"idVol", ftInteger}},
        {{"old", 9, 9}});
  // With no options the target keeps its three fields, and its one row "old" is replaced by the
  // source's five rows.
  target.LoadFromDataSet(source, 0);
  ASSERT_EQ(target.FieldCount(), 3);
  EXPECT_EQ(target.Fields(0).FieldName(), "fondname");
  EXPECT_EQ(Walk(target, "GID"), "1,2,1,2,2");
  // FONDNAME is cut to the target's size 5: Dovolena gives Dovol and Svatek gives Svate; Lekar and
  // Nemoc fit.
  EXPECT_EQ(Walk(target, "FONDNAME"), "Dovol,Lekar,-,Nemoc,Svate"); // cut to the target's size
  // idVol has no field of that name in the source, so it is null in every row.
  EXPECT_EQ(Walk(target, "idVol"), "-,-,-,-,-");
}

TEST(Copies, LoadReplacesTheRowsEvenWithAnEmptySource) {
  for (const unsigned options : {0u, unsigned{mtcpoStructure}}) {
    TkbmMemTable source("fTemp");
    FundSums(source);
    source.EmptyTable();
    TkbmMemTable target("kfondy");
    FundSums(target);
    // Both with and without the structure option, the target's own five rows are gone after the
    // load.
    target.LoadFromDataSet(source, options);
    EXPECT_TRUE(target.Active()) << options;
    EXPECT_TRUE(target.IsEmpty()) << options;
    // The six fields of FundSums stay, whether they were copied from the source or kept from the
    // target.
    EXPECT_EQ(target.FieldCount(), 6) << options;
  }
}

// The saldo table takes the structure of the month table, one more auto-increment field, and
// then the month rows.
TEST(Copies, CreateTableAsGivesAStructureToAddTo) {
  TkbmMemTable month("fkm");
  month.AddFieldDef("GID", ftInteger);
  // FKEY is created as a required field.
  month.AddFieldDef("FKEY", ftInteger, 0, true);
  month.AddFieldDef("YM", ftInteger);
  month.CreateTable();
  AddRow(month, {1, 10, 202401});
  AddRow(month, {2, 11, 202402});

  TkbmMemTable saldo("fkSaldo");
  // The required flag comes along with the copied definitions.
  saldo.CreateTableAs(month, mtcpoStructure);
  EXPECT_TRUE(saldo.IsEmpty());
  ASSERT_EQ(saldo.FieldDefs().size(), 3u);
  EXPECT_TRUE(saldo.FieldByName("FKEY").Required());
  // The copied definitions can be changed before the table is created again.
  for (TFieldDef &def : saldo.FieldDefs())
    if (def.Name == "FKEY")
      def.Required = false;
  saldo.AddFieldDef("PKEY", ftAutoInc);
  // CreateTable builds the table again from the changed definitions: three copied fields plus
  // PKEY.
  saldo.CreateTable();
  ASSERT_EQ(saldo.FieldCount(), 4);
  EXPECT_FALSE(saldo.FieldByName("FKEY").Required());
  // Only the rows come across, matched by field name; PKEY has no field in the month table.
  saldo.LoadFromDataSet(month, 0);
  EXPECT_EQ(Walk(saldo, "YM"), "202401,202402");
  EXPECT_EQ(Walk(saldo, "FKEY"), "10,11");
  EXPECT_EQ(month.RecordCount(), 2); // the source keeps its rows
}

} // namespace
} // namespace memtable
