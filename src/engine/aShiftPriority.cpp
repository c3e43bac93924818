// Loading the shifts and the shift priorities, and selecting the group whose priorities count.
#include "engine/aShiftPriority.h"

#include "platform/log/log.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace engine {

using memtable::TkbmMemTable;

void TShiftPriority::SetGroup(TkbmMemTable &Value) {
  fkGroup.LoadFromDataSet(Value, memtable::mtcpoStructure | memtable::mtcpoProperties);
  fkGroup.DeleteAllIndexes();
  // Index keys are skupina then psid, so records that share a name follow in psid order; the
  // filter hides psid 3, which is why LocateGroup cannot find group 3 while this index is set.
  fkGroup.AddFilteredIndex("filteredIndex", "skupina;psid", 0, "(psid<>3)",
                           memtable::foCaseInsensitive);
  fkGroup.SetIndexName("filteredIndex");
  VsechnySmeny();
  VyctiShiftPrior();
  EnaMD(true);
}

void TShiftPriority::Load(const std::string &sql, TkbmMemTable &table) {
  // Every load goes through this callback, which fills table from sql; the exception text names
  // LoadGroupProfiles whichever method called.
  if (!OnDataSet)
    throw rtl::Exception("aShiftPriority.LoadGroupProfiles, fOnDataSet not assigned");
  OnDataSet(this, sql, table);
}

void TShiftPriority::VsechnySmeny() {
  Load("select * from TSMENA", fkVsechnySmeny);
  // Takes the column structure of all shifts but no rows, so CopyRow in VolneSmeny finds each
  // field by name.
  fkVolneSmeny.CreateTableAs(fkVsechnySmeny, memtable::mtcpoStructure);
}

void TShiftPriority::VyctiShiftPrior() { Load(PriorSql, fkShiftPrior); }

void TShiftPriority::EnaMD(bool AEnable) {
  // The link is cleared in both branches, so EnaMD(false) leaves every priority row visible and
  // EnaMD(true) always starts from no link.
  fkShiftPrior.SetMasterSource(nullptr);
  if (!AEnable)
    return;
  fkShiftPrior.SetMasterSource(&fkGroup);
  // Priority rows show only while their PSID equals that of the fkGroup record, so moving fkGroup
  // changes which rows are visible.
  fkShiftPrior.SetMasterFields("PSID");
  fkShiftPrior.SetDetailFields("PSID");
}

void TShiftPriority::RefreshDB() {
  // fkGroup itself is not reloaded by this.
  EnaMD(false);
  VsechnySmeny();
  VyctiShiftPrior();
}

void TShiftPriority::LocateGroup(int psid) {
  if (!fkGroup.Locate("PSID", {int64_t{psid}}))
    throw rtl::Exception(rtl::Format("ashiftPriority.SetPsid(%d) nenalezen", {psid}));
}

void TShiftPriority::SetPsid(int Value) {
  if (si::Enabled()) {
    si::LogMessage(rtl::Format("shiftpriority.PSID=%d", {Value}));
    si::LogMessage(rtl::Format("fkGroup: %d", {fkGroup.RecordCount()}));
  }
  // fPsid is set before the group is located, so after a failed LocateGroup it holds the unfound
  // value; VolneSmeny runs last because it checks the rows the link has just made visible.
  fPsid = Value;
  LocateGroup(Value);
  EnaMD(Value != 1);
  VolneSmeny();
}

void TShiftPriority::VolneSmeny() {
  fkVolneSmeny.EmptyTable();
  if (!fkVolneSmeny.Active())
    fkVolneSmeny.Open();
  for (fkVsechnySmeny.First(); !fkVsechnySmeny.Eof(); fkVsechnySmeny.Next()) {
    // A shift is left out when any visible priority row carries its SM_KEY; for group 1 that means
    // any group's row.
    if (fkShiftPrior.Locate("SM_KEY", {fkVsechnySmeny.FieldByName("SM_KEY").AsValue()}))
      continue;
    fkVolneSmeny.Append();
    CopyRow(fkVsechnySmeny, fkVolneSmeny);
    fkVolneSmeny.Post();
  }
}

void TShiftPriority::CopyRow(TkbmMemTable &fromDs, TkbmMemTable &ToDs) {
  for (int i = 0; i < fromDs.FieldCount(); ++i) {
    memtable::TField &from = fromDs.Fields(i);
    if (memtable::TField *to = ToDs.FindField(from.FieldName()))
      to->SetValue(from.AsValue());
  }
}

const core::TItemList &TShiftPriority::GetTsGroup() {
  // Walking the copy moves the linked priority rows with it; the selected group comes back after.
  const memtable::TBookmark selected = fkGroup.GetBookmark();
  fGroupTS.clear();
  for (fkGroup.First(); !fkGroup.Eof(); fkGroup.Next())
    fGroupTS.push_back({fkGroup.FieldByName("SKUPINA").AsString(),
                        static_cast<int>(fkGroup.FieldByName("PSID").AsInteger())});
  fkGroup.GotoBookmark(selected);
  return fGroupTS;
}

void TShiftPriority::AddShift(int asm_key, int psid) {
  if (!OnSql)
    throw rtl::Exception("shiftprior.addShift ONSQL NOT ASSIGNED ");
  // The key comes from the database generator gen_shiftprior, placed into the statement as text
  // through %s.
  OnSql(this, rtl::Format("insert into shiftprior (pkey,sm_key,psid) values(%s,%d,%d) ",
                          {"gen_id(gen_shiftprior,1)", asm_key, psid}));
}

void TShiftPriority::RemoveShift(int pkey) {
  if (!OnSql)
    throw rtl::Exception(rtl::Format("shiftprior.removeshift pkey %d ONSQL NOT ASSIGNED ", {pkey}));
  OnSql(this, rtl::Format("delete from shiftprior where pkey=%d", {pkey}));
}

} // namespace engine
