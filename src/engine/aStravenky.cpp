// The excluded groups of the meal vouchers: loading them with their persons, and writing the list
// back in one statement.
#include "engine/aStravenky.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace engine {

void TStravenky::SetOnDataSet(core::TOnDataSet Value) {
  fOnDataSet = std::move(Value);
  if (!fOnDataSet)
    throw rtl::Exception("Neni nastaven CallBack TStraveky.OnDataSet");
  fOnDataSet(
      this,
      "select GROUPS.* from STRAVENKY_EXCLUDED,GROUPS where STRAVENKY_EXCLUDED.PSID=GROUPS.ID",
      fExcludedGroups);
  // The list mirrors the loaded groups; a second load must not repeat them, or the next save
  // would write every group twice.
  fTSEXcludedGroups.clear();
  for (fExcludedGroups.First(); !fExcludedGroups.Eof(); fExcludedGroups.Next())
    fTSEXcludedGroups.push_back({fExcludedGroups.FieldByName("PS").AsString(),
                                 static_cast<int>(fExcludedGroups.FieldByName("ID").AsInteger())});
  fOnDataSet(this,
             "select PERSON.* from PERSON,STRAVENKY_EXCLUDED where  "
             "STRAVENKY_EXCLUDED.PSID=PERSON.PS",
             fExcludedPerson);
  fExcludedPerson.AddIndex("gidIndex", "gid");
}

void TStravenky::SetExcludedGroupsTS(core::TItemList Value) {
  fTSEXcludedGroups = std::move(Value);
  if (!fOnSql)
    throw rtl::Exception("Neni nastaven callback TStravenky.OnSql");
  // The delete and the inserts go as one block: run one by one, each committed alone, a failure
  // part-way would leave the groups deleted and the new list half written.
  std::string sql = "execute block as begin delete from STRAVENKY_EXCLUDED; ";
  int k = 0;
  for (const core::TListItem &group : fTSEXcludedGroups)
    sql += rtl::Format("insert into STRAVENKY_EXCLUDED (PKEY,PSID) values (%d,%d); ",
                       {++k, group.Number});
  sql += "end";
  fOnSql(this, sql);
}

bool TStravenky::IsExcluded(int AGid) {
  return fExcludedPerson.Active() && fExcludedPerson.Locate("GID", {int64_t{AGid}});
}

} // namespace engine
