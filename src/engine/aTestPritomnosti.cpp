// The presence test: the persons it covers, the select of their recent punches, and the split of
// the persons into the present and the absent.
#include "engine/aTestPritomnosti.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "core/nc.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"

namespace engine {

namespace {

using memtable::TFieldType;

// The database takes at most 1,500 values in an IN list, but it checks every row it reads against
// the list value by value, so a row costs more the longer the list: with 1,499 persons a list
// costs about five times as much a row as with 100. The select takes its persons 100 at a time;
// each select's own cost is small beside that.
constexpr size_t MaxInList = 100;

constexpr std::string_view SelectText =
    "select REGISTER.DT,REGISTER.SO,REGISTER.GID,REGISTER.PKEY,  TSONDY.SOS,TSONDY.VLIV, "
    "TSONDY.TID,  TLD.\"Tlds\",  PERSON.PR,PERSON.JM,PERSON.TI,PERSON.PS as PSID,PERSON.PID as "
    "PID,  GROUPS.PS   from TLD,TSONDY,REGISTER,PERSON,GROUPS  where REGISTER.GID in (%s) and  "
    "GROUPS.ID=PERSON.PS and  DT>%s and DT<%s and  TLD.TID=TSONDY.TID and REGISTER.TID=TLD.TID "
    "and  REGISTER.SO= TSONDY.SO and  PERSON.GID=REGISTER.GID order by GID, DT DESC";

int IntField(memtable::TkbmMemTable &table, std::string_view name) {
  return static_cast<int>(table.FieldByName(name).AsInteger());
}

void Copy(memtable::TkbmMemTable &to, std::string_view toField, memtable::TkbmMemTable &from,
          std::string_view fromField) {
  to.FieldByName(toField).SetValue(from.FieldByName(fromField).AsValue());
}

// Appends the rows of source to target field by field: both hold the result of the same select.
void AppendRows(memtable::TkbmMemTable &source, memtable::TkbmMemTable &target) {
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    for (int i = 0; i < source.FieldCount(); ++i)
      target.Fields(i).SetValue(source.Fields(i).AsValue());
    target.Post();
  }
}

} // namespace

TTestPritomnosti::TTestPritomnosti(core::TGroup &Group, rtl::Clock Now)
    : fGroup(Group), fNow(std::move(Now)) {
  CreateMeta(fkY);
  CreateMeta(fkN);
}

void TTestPritomnosti::CreateMeta(memtable::TkbmMemTable &table) {
  table.AddFieldDef("PIT", TFieldType::ftAutoInc);
  table.AddFieldDef("GID", TFieldType::ftInteger);
  table.AddFieldDef("PSID", TFieldType::ftInteger);
  table.AddFieldDef("SKUPINA", TFieldType::ftString, 20);
  table.AddFieldDef("PID", TFieldType::ftString, 10);
  table.AddFieldDef("PR", TFieldType::ftString, 15);
  table.AddFieldDef("JM", TFieldType::ftString, 10);
  table.AddFieldDef("TI", TFieldType::ftString, 5);
  table.AddFieldDef("DATIM", TFieldType::ftDateTime);
  table.AddFieldDef("BRANA", TFieldType::ftString, 30);
  table.AddFieldDef("SONDA", TFieldType::ftString, 30);
  table.AddFieldDef("VLIV", TFieldType::ftSmallint);
  table.CreateTable();
  table.AddIndex("PR_idx", "PR");
  table.AddIndex("GID_idx", "GID");
  table.AddIndex("DT_idx", "DATIM");
  table.SetIndexName("GID_idx");
}

void TTestPritomnosti::TestPritomnosti() {
  const rtl::TDateTime now = fNow();
  NactiOsoby(fGroup.PSID());
  if (fOsoby.empty()) {
    // An empty IN list is no SQL, and there is no one to list.
    kSelect.Close();
    ClearTables();
    return;
  }
  SelectDay2(now);
  RozdelYN();
  kSelect.SetIndexName("chronoIdx");
}

void TTestPritomnosti::NactiOsoby(int psid) {
  memtable::TkbmMemTable &osoby = fGroup.O();
  const std::string remembered = osoby.IndexName();
  fGroup.SetPsid(psid);
  osoby.SetIndexName(fTestVse ? "FilteredIndex" : "FilteredIndex2");
  fOsoby.clear();
  for (osoby.First(); !osoby.Eof(); osoby.Next()) {
    if (psid != 1 && IntField(osoby, "PSID") != psid)
      continue;
    fOsoby.push_back({IntField(osoby, "GID"), osoby.FieldByName("PSID").AsValue(),
                      osoby.FieldByName("PR").AsValue(), osoby.FieldByName("JM").AsValue(),
                      osoby.FieldByName("TI").AsValue()});
  }
  osoby.SetIndexName(remembered);
}

void TTestPritomnosti::SelectDay2(rtl::TDateTime now) {
  if (!OnDataSet)
    throw rtl::Exception("Neni pripojen OnDataSet");
  const std::string from = core::fToS(static_cast<double>(rtl::Trunc(now - fMaxDoba)));
  const std::string to = core::fToS(now + 2.0 / 1440);

  // In ascending order the lists follow one another as one select ordered by GID would.
  std::vector<int> gids;
  gids.reserve(fOsoby.size());
  for (const ROsoba &osoba : fOsoby)
    gids.push_back(osoba.GID);
  std::sort(gids.begin(), gids.end());

  // Indexes kept from the last run would be updated with every row loaded.
  kSelect.SetIndexName("");
  kSelect.DeleteAllIndexes();
  memtable::TkbmMemTable further("kSelect2");
  for (size_t first = 0; first < gids.size(); first += MaxInList) {
    const size_t last = std::min(gids.size(), first + MaxInList);
    std::string list;
    for (size_t i = first; i < last; ++i)
      list += (i == first ? "" : ", ") + rtl::IntToStr(gids[i]);
    const std::string sql = rtl::Format(SelectText, {list, from, to});
    if (first == 0) {
      OnDataSet(this, sql, kSelect);
    } else {
      OnDataSet(this, sql, further);
      AppendRows(further, kSelect);
    }
  }
  kSelect.AddIndex("chronoIdx", "DT", memtable::ixDescending);
  kSelect.AddIndex("pkeyIdx", "PKEY", memtable::ixDescending);
}

void TTestPritomnosti::ClearTables() {
  for (memtable::TkbmMemTable *table : {&fkY, &fkN}) {
    table->EmptyTable();
    table->SetIndexName("GID_idx");
  }
  fDict.clear();
}

void TTestPritomnosti::RozdelYN() {
  ClearTables();
  kSelect.First();
  bool more = !kSelect.Eof();
  while (more) {
    const int gid = IntField(kSelect, "GID");
    const memtable::TBookmark latest = kSelect.GetBookmark();
    int vliv = 0;
    if (IsPrOd(gid, vliv)) {
      if (vliv == 1)
        AddToKbm(fkY);
      else if (vliv == 2)
        AddToKbm(fkN);
      else
        throw rtl::Exception(rtl::Format("Chyba ToVliv vratil true, ale vliv=%d", {vliv}));
    } else {
      // Only probes without influence: absent, shown with his latest punch.
      kSelect.GotoBookmark(latest);
      AddToKbm(fkN);
    }
    more = NextPerson(gid);
    fDict.insert(gid);
  }
  DoplnNepritomne();
  fkY.SetIndexName("PR_idx");
  fkN.SetIndexName("PR_idx");
  fkN.First();
}

bool TTestPritomnosti::IsPrOd(int gid, int &vliv) {
  while (!kSelect.Eof() && IntField(kSelect, "GID") == gid && IntField(kSelect, "VLIV") < 1)
    kSelect.Next();
  vliv = IntField(kSelect, "VLIV");
  return !kSelect.Eof() && IntField(kSelect, "GID") == gid && vliv > 0;
}

bool TTestPritomnosti::NextPerson(int gid) {
  while (!kSelect.Eof() && IntField(kSelect, "GID") == gid)
    kSelect.Next();
  return !kSelect.Eof();
}

void TTestPritomnosti::AddToKbm(memtable::TkbmMemTable &table) {
  table.Append();
  for (std::string_view field : {"GID", "PSID", "PR", "JM", "TI", "VLIV"})
    Copy(table, field, kSelect, field);
  Copy(table, "DATIM", kSelect, "DT");
  Copy(table, "BRANA", kSelect, "Tlds");
  Copy(table, "SONDA", kSelect, "SOS");
  Copy(table, "SKUPINA", kSelect, "PS");
  table.Post();
}

void TTestPritomnosti::PridejAbsentery(const ROsoba &osoba) {
  fkN.Append();
  fkN.FieldByName("GID").SetAsInteger(osoba.GID);
  fkN.FieldByName("PSID").SetValue(osoba.PSID);
  fkN.FieldByName("PR").SetValue(osoba.PR);
  fkN.FieldByName("JM").SetValue(osoba.JM);
  fkN.FieldByName("TI").SetValue(osoba.TI);
  fkN.Post();
}

void TTestPritomnosti::DoplnNepritomne() {
  for (const ROsoba &osoba : fOsoby)
    if (!fDict.contains(osoba.GID))
      PridejAbsentery(osoba);
}

} // namespace engine
