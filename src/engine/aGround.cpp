// Rounding by group, terminal and probe: loading table GROUND, the lookup behind the evaluation
// context's OnDynZao, and the editing statements.
#include "engine/aGround.h"

#include <string_view>

#include "platform/rtl/format.h"

namespace engine {

namespace {

// Inner joins: a row whose terminal or probe is gone is never loaded.
constexpr std::string_view GroundSelect =
    "select ground.*,tsondy.sos, tld.\"Tlds\" from ground inner join TSONDY on "
    "TSONDY.SO=GROUND.so and tsondy.tid=ground.tid inner join tld on tld.tid=ground.tid";

// Reads the step codes each group rounds by; DoDynZao falls back on them for a punch that no
// GROUND row covers.
constexpr std::string_view GroupStepsSelect = "select ID,DPR,DOD,DDEN from GROUPS";

// AsInteger is narrowed to 32 bits, because every key and step code of the record is held as
// int32_t.
int32_t IntField(memtable::TkbmMemTable &table, std::string_view name) {
  return static_cast<int32_t>(table.FieldByName(name).AsInteger());
}

// Locate on a table that was never loaded finds nothing rather than missing its fields.
bool LocateKey(memtable::TkbmMemTable &table, const RGroundRec &rec) {
  // The key order psid;tid;so matches index grd_idx, which LoadAll puts on fkGroundAll.
  return table.Active() &&
         table.Locate("psid;tid;so", {int64_t{rec.psid}, int64_t{rec.tid}, int64_t{rec.so}});
}

} // namespace

void TGround::LoadAll() {
  if (!OnDataSet)
    return;
  OnDataSet(this, std::string(GroundSelect), fkGroundAll);
  // The index is added after OnDataSet has filled the table, on the same three columns that
  // LocateKey searches.
  fkGroundAll.AddIndex("grd_idx", "PSID;TID;SO");
  fkGroundAll.SetIndexName("grd_idx");
  // If the first load throws, this load does not run and fkGroupSteps stays as it was.
  OnDataSet(this, std::string(GroupStepsSelect), fkGroupSteps);
}

void TGround::SetPsid(int Value) {
  // fPsid must be stored before LoadGroup, because the filter is built from it.
  fPsid = Value;
  LoadGroup();
}

// Appends the group filter to the joined select, e.g. psid 7 gives "… where ground.psid=7".
// Without OnDataSet, fkGround keeps the previous group's rows.
void TGround::LoadGroup() {
  if (OnDataSet)
    OnDataSet(this, std::string(GroundSelect) + " where ground.psid=" + std::to_string(fPsid),
              fkGround);
}

void TGround::TabLineToRec(memtable::TkbmMemTable &kTable, RGroundRec &OneRec) {
  OneRec.pkey = IntField(kTable, "pkey");
  OneRec.tid = IntField(kTable, "tid");
  OneRec.psid = IntField(kTable, "psid");
  OneRec.dpr = IntField(kTable, "dpr");
  OneRec.dod = IntField(kTable, "dod");
  OneRec.den = IntField(kTable, "dden");
  OneRec.so = IntField(kTable, "so");
}

// Searches fkGroundAll, every group's rows, not fkGround, so a lookup does not depend on the group
// that SetPsid made current.
bool TGround::GetZao(RGroundRec &AOneRec) {
  if (!LocateKey(fkGroundAll, AOneRec))
    return false;
  TabLineToRec(fkGroundAll, AOneRec);
  return true;
}

void TGround::DoDynZao(rtl::TObject * /*Sender*/, RGroundRec &AOneRec) {
  if (GetZao(AOneRec))
    return;
  // Set after the failed exact match, so a pkey of -1 tells callers that the steps below come from
  // the group or are zero, not from a GROUND row.
  AOneRec.pkey = -1;
  // Example: psid 3 has no row at this terminal and probe, but GROUPS has ID 3 with DPR 5, so dpr
  // becomes 5.
  if (fkGroupSteps.Active() && fkGroupSteps.Locate("ID", {int64_t{AOneRec.psid}})) {
    AOneRec.dpr = IntField(fkGroupSteps, "DPR");
    AOneRec.dod = IntField(fkGroupSteps, "DOD");
    AOneRec.den = IntField(fkGroupSteps, "DDEN");
  } else {
    AOneRec.dpr = AOneRec.dod = AOneRec.den = 0;
  }
}

void TGround::Exec(const std::string &sql) {
  if (OnSql)
    OnSql(this, sql);
}

// The row is looked up only among the current group's rows in fkGround. The update targets the
// pkey of the located row, not the record's own pkey.
void TGround::AddRecord(const RGroundRec &AOneRecord) {
  if (LocateKey(fkGround, AOneRecord))
    Exec(rtl::Format("update GROUND set dpr=%d, dod=%d, dden=%d where pkey=%d",
                     {AOneRecord.dpr, AOneRecord.dod, AOneRecord.den, IntField(fkGround, "pkey")}));
  else
    Exec(rtl::Format("insert into GROUND (pkey,psid,tid,so,dpr,dod,dden) values "
                     "(gen_id(gen_ground,1),%d,%d,%d,%d,%d,%d)",
                     {AOneRecord.psid, AOneRecord.tid, AOneRecord.so, AOneRecord.dpr,
                      AOneRecord.dod, AOneRecord.den}));
  // fkGround is reloaded so it shows the change; fkGroundAll, which DoDynZao reads, changes only
  // on the next LoadAll.
  LoadGroup();
}

void TGround::DeleteRecord(const RGroundRec &AOneRecord) {
  // The row is chosen by the record's pkey alone, not by its group, terminal and probe.
  Exec(rtl::Format("delete from GROUND where pkey=%d", {AOneRecord.pkey}));
  LoadGroup();
}

} // namespace engine
