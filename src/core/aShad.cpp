#include "core/aShad.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/aSib.h"
#include "platform/log/log.h"
#include "platform/memtable/textcase.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace core {

using memtable::TkbmMemTable;
using memtable::Value;

namespace {

int Bit(bool value) { return value ? 1 : 0; }

int64_t IntegerOf(const Value &value) {
  if (const auto *i = std::get_if<int64_t>(&value))
    return *i;
  if (const auto *d = std::get_if<double>(&value))
    return std::llround(*d);
  if (const auto *b = std::get_if<bool>(&value))
    return *b ? 1 : 0;
  return 0;
}

std::vector<Value> RowValues(TkbmMemTable &table) {
  std::vector<Value> values;
  for (int i = 0; i < table.FieldCount(); ++i)
    values.push_back(table.Fields(i).AsValue());
  return values;
}

// Gives walker a cursor of its own over every row of table in physical order, whatever the
// table's index, filter and master link, and without moving the table's cursor.
void WalkAllRows(TkbmMemTable &walker, TkbmMemTable &table) {
  walker.SetAttachedTo(&table);
  walker.Open();
}

// The values of one field down the table's view.
std::set<int64_t> Column(TkbmMemTable &table, const char *field) {
  std::set<int64_t> values;
  for (table.First(); !table.Eof(); table.Next())
    values.insert(table.FieldByName(field).AsInteger());
  return values;
}

// Appends the current row of source to target, field by field where the names agree.
void CopyRow(TkbmMemTable &source, TkbmMemTable &target) {
  target.Append();
  for (int i = 0; i < target.FieldCount(); ++i)
    if (const memtable::TField *field = source.FindField(target.Fields(i).FieldName()))
      target.Fields(i).SetValue(field->AsValue());
  target.Post();
}

// A person as the selectors show one: "surname first-name title", trimmed.
std::string PersonText(TkbmMemTable &table) {
  return rtl::Trim(table.FieldByName("PR").AsString() + " " + table.FieldByName("JM").AsString() +
                   " " + table.FieldByName("TI").AsString());
}

int NumberOf(TkbmMemTable &table, const char *field) {
  return static_cast<int>(table.FieldByName(field).AsInteger());
}

} // namespace

// --- Rights delta handlers -----------------------------------------------------------------------

// A rights row changed since the base: its values then (none for an inserted row) and now (none
// for a deleted row), read by field name.
class TDeltaRow {
public:
  TDeltaRow(TkbmMemTable &table, const std::vector<Value> &old, const std::vector<Value> &now)
      : fTable(table), fOld(old), fNew(now) {}
  int64_t Old(const char *field) const { return At(fOld, field); }
  int64_t New(const char *field) const { return At(fNew, field); }

private:
  int64_t At(const std::vector<Value> &values, const char *field) const {
    return IntegerOf(values.at(fTable.FieldByName(field).Index()));
  }

  TkbmMemTable &fTable;
  const std::vector<Value> &fOld;
  const std::vector<Value> &fNew;
};

// Writes the edits of a rights table into the database. The memory table keeps no row versions,
// so the handler keeps the base itself: every row as it stood when the base was fixed, with a
// bookmark that tells whether the row still lives and where it stands now.
class TRightsDeltaHandler : public rtl::TObject {
public:
  explicit TRightsDeltaHandler(TkbmMemTable &table) : fTable(table) {}

  TNotifySql OnSql;

  // Takes the rows as they stand as the base of later edits.
  void FixBase() {
    fTable.CheckBrowseMode();
    fBase.clear();
    TkbmMemTable rows;
    WalkAllRows(rows, fTable);
    for (rows.First(); !rows.Eof(); rows.Next())
      fBase.push_back({rows.GetBookmark(), RowValues(rows), false});
  }

  // Writes every row changed since the base, in physical order, by what happened to it first: a
  // row the base lacks is inserted, a base row that is gone is deleted, a base row with other
  // values is modified; a row inserted and deleted since writes nothing. Then the rows as they
  // stand are the base. When a statement fails, the rows written before it count as written, so
  // that a second try does not write them twice.
  void Resolve() {
    fTable.CheckBrowseMode();
    TkbmMemTable rows;
    WalkAllRows(rows, fTable);
    // The base row at each 1-based physical position, -1 for a row inserted since.
    std::vector<int> baseAt(rows.RecordCount() + 1, -1);
    for (size_t i = 0; i < fBase.size(); ++i)
      if (!fBase[i].Gone && rows.GotoBookmark(fBase[i].Bookmark))
        baseAt[rows.RecNo()] = static_cast<int>(i);

    const std::vector<Value> none;
    // Base rows that are gone are deleted where they stood: before the next base row that lives.
    size_t pending = 0;
    auto deleteGoneBefore = [&](size_t end) {
      for (; pending < end; ++pending) {
        BaseRow &base = fBase[pending];
        if (base.Gone || rows.BookmarkValid(base.Bookmark))
          continue;
        DeleteRecord(TDeltaRow(fTable, base.Values, none));
        base.Gone = true;
      }
    };
    int position = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const std::vector<Value> now = RowValues(rows);
      const int i = baseAt[++position];
      if (i < 0) {
        InsertRecord(TDeltaRow(fTable, none, now));
        fBase.push_back({rows.GetBookmark(), now, false});
        continue;
      }
      deleteGoneBefore(static_cast<size_t>(i));
      pending = std::max(pending, static_cast<size_t>(i) + 1);
      if (fBase[i].Values != now) {
        ModifyRecord(TDeltaRow(fTable, fBase[i].Values, now));
        fBase[i].Values = now;
      }
    }
    deleteGoneBefore(fBase.size());
    FixBase();
  }

protected:
  virtual void InsertRecord(const TDeltaRow &row) = 0;
  virtual void ModifyRecord(const TDeltaRow &row) = 0;
  virtual void DeleteRecord(const TDeltaRow &row) = 0;

  // Raises message when there is no callback, else runs the statement.
  void Run(const char *message, const std::string &sql) {
    if (!OnSql)
      throw rtl::Exception(message);
    OnSql(this, sql);
  }

  // A right changed in place; the row is found by its key as the database holds it.
  void Modify(const char *message, const TDeltaRow &row) {
    Run(message, rtl::Format("update CRPERM set PSID=%d,GID=%d,EDT=%d,PRHL=%d where PKEY=%d",
                             {row.New("PSID"), row.New("GID"), row.New("EDT"), row.New("PRHL"),
                              row.Old("PKEY")}));
  }

private:
  struct BaseRow {
    memtable::TBookmark Bookmark;
    std::vector<Value> Values;
    bool Gone; // deleted and written so
  };

  TkbmMemTable &fTable;
  std::vector<BaseRow> fBase;
};

namespace {

class TGroupDeltaHandler : public TRightsDeltaHandler {
public:
  using TRightsDeltaHandler::TRightsDeltaHandler;

protected:
  // The new right belongs to the user its row names, as the rights table shows it under that
  // user.
  void InsertRecord(const TDeltaRow &row) override {
    Run("K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni insertu do DB",
        rtl::Format("insert into CRPERM (PKEY,LGNUM,PSID,GID,EDT,PRHL) VALUES "
                    "(gen_id(crperm_gid,1),%d,%d,-1,%d,%d)",
                    {row.New("LGNUM"), row.New("PSID"), row.New("EDT"), row.New("PRHL")}));
  }
  void ModifyRecord(const TDeltaRow &row) override {
    Modify("K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni query do DB", row);
  }
  void DeleteRecord(const TDeltaRow &row) override {
    Run("K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni delete v DB",
        rtl::Format("delete from CRPERM where PKEY=%d", {row.Old("PKEY")}));
  }
};

// Only changes of person rights are written: a person row added or removed writes nothing.
class TPersonDeltaHandler : public TRightsDeltaHandler {
public:
  using TRightsDeltaHandler::TRightsDeltaHandler;

protected:
  void InsertRecord(const TDeltaRow &) override {}
  void ModifyRecord(const TDeltaRow &row) override {
    Modify("K TShadGroupDataSet neni pripojen callBack OnSql pro spusteni Person query  do DB",
           row);
  }
  void DeleteRecord(const TDeltaRow &) override {}
};

} // namespace

// --- TShad ---------------------------------------------------------------------------------------

TShad::TShad()
    : fDeltaGroup(std::make_unique<TGroupDeltaHandler>(fGroup)),
      fDeltaPerson(std::make_unique<TPersonDeltaHandler>(fPerson)) {
  fShadNames.AddFieldDef("LGNUM", memtable::TFieldType::ftInteger);
  fShadNames.AddFieldDef("LGNAME", memtable::TFieldType::ftString, 25);
  fShadNames.CreateTable();
}

TShad::~TShad() = default;

void TShad::setSql(TNotifySql callback) {
  fOnSql = callback;
  fDeltaGroup->OnSql = callback;
  fDeltaPerson->OnSql = std::move(callback);
}

void TShad::setShadTable(TkbmMemTable &Value) {
  const bool groupLinked = fGroup.MasterSource() != nullptr;
  const bool personLinked = fPerson.MasterSource() != nullptr;
  fGroup.SetMasterSource(nullptr);
  fPerson.SetMasterSource(nullptr);

  fShad.CreateTableAs(Value, memtable::mtcpoStructure | memtable::mtcpoProperties);
  std::erase_if(fShad.FieldDefs(), [](const memtable::TFieldDef &def) {
    return memtable::SameText(def.Name, "LGPASS");
  });
  fShad.CreateTable();
  fShad.LoadFromDataSet(Value, 0);
  copyShadToString();

  if (groupLinked)
    fGroup.SetMasterSource(&fShad);
  if (personLinked)
    fPerson.SetMasterSource(&fShad);
}

void TShad::LoadRights(TkbmMemTable &rights, TkbmMemTable &Value) {
  rights.SetMasterSource(nullptr);
  rights.LoadFromDataSet(Value, memtable::mtcpoStructure | memtable::mtcpoProperties);
  rights.SetMasterSource(&fShad);
  rights.SetMasterFields("LGNUM");
  rights.SetDetailFields("LGNUM");
  fShad.First();
}

void TShad::SetGroupTable(TkbmMemTable &Value) {
  LoadRights(fGroup, Value);
  Group2Ts();
  fDeltaGroup->FixBase();
}

void TShad::SetPersonTable(TkbmMemTable &Value) {
  LoadRights(fPerson, Value);
  Person2Ts();
  fDeltaPerson->FixBase();
}

void TShad::copyShadToString() {
  fShadNames.LoadFromDataSet(fShad, 0);
  fLS.clear();
  for (fShadNames.First(); !fShadNames.Eof(); fShadNames.Next())
    if (const int number = NumberOf(fShadNames, "LGNUM"); number > 1)
      fLS.push_back({fShadNames.FieldByName("LGNAME").AsString(), number});
  fShadNames.First();
}

void TShad::Group2Ts() {
  fGr.clear();
  for (fGroup.First(); !fGroup.Eof(); fGroup.Next())
    fGr.push_back({fGroup.FieldByName("PS").AsString(), NumberOf(fGroup, "PSID")});
}

void TShad::Person2Ts() {
  fPer.clear();
  for (fPerson.First(); !fPerson.Eof(); fPerson.Next())
    fPer.push_back({PersonText(fPerson), NumberOf(fPerson, "GID")});
}

void TShad::DoplnNeprirazeneSkupiny() {
  fGroupCompl.EmptyTable();
  fGrCompl.clear();
  const std::set<int64_t> granted = Column(fGroup, "PSID");
  for (fGroupAll.First(); !fGroupAll.Eof(); fGroupAll.Next()) {
    const int psid = NumberOf(fGroupAll, "PSID");
    if (psid == 3 || granted.contains(psid))
      continue;
    CopyRow(fGroupAll, fGroupCompl);
    fGrCompl.push_back({fGroupAll.FieldByName("SKUPINA").AsString(), psid});
  }
}

void TShad::DoplnNeprirazeneOsoby() {
  fPersonCompl.EmptyTable();
  fPerCompl.clear();
  if (fPersonAll == nullptr)
    return;
  if (!fPersonCompl.Active())
    fPersonCompl.CreateTableAs(*fPersonAll, memtable::mtcpoStructure);
  const std::set<int64_t> groups = Column(fGroup, "PSID");
  const std::set<int64_t> persons = Column(fPerson, "GID");
  // The caller's table may be a view that others walk; its cursor stays where it is.
  TkbmMemTable all;
  WalkAllRows(all, *fPersonAll);
  for (all.First(); !all.Eof(); all.Next()) {
    const int gid = NumberOf(all, "GID");
    const int psid = NumberOf(all, "PSID");
    if (psid == 3 || groups.contains(psid) || persons.contains(gid))
      continue;
    CopyRow(all, fPersonCompl);
    fPerCompl.push_back({PersonText(all), gid});
  }
}

void TShad::SetProperties() {
  auto right = [this](const char *column) { return fShad.FieldByName(column).AsInteger() > 0; };
  fAktualizace = right("AKT");
  fCteniBran = right("RD");
  fZmenaCipu = right("ZMENACIPU");
  fChipInfo = right("CIPINFO");
  fPridejOsobu = right("PRIDEJOSOBU");
  fOdeberOsobu = right("ODEBEROSOBU");
  fOmezPlatnost = right("OMEZPLATNOST");
  fPlatiOD = fShad.FieldByName("AOD").AsDateTime();
  fPlatiDO = fShad.FieldByName("ADO").AsDateTime();
  fMazatSkrty = right("MAZATSKRTY");
  fRecepce = right("RECEPCE");
  fTestVse = right("TESTVSE");
}

void TShad::LocateUser() {
  if (!fShad.Locate("LGNUM", {int64_t{fLgNum}}))
    throw rtl::Exception(rtl::Format("Nelze najít lgNum=%d", {fLgNum}));
}

void TShad::setLgNum(int Value) {
  fLgNum = Value;
  if (Value == 1)
    return;
  LocateUser();
  fDeltaGroup->Resolve();
  Group2Ts();
  Person2Ts();
  DoplnNeprirazeneSkupiny();
  DoplnNeprirazeneOsoby();
  SetProperties();
  if (OnLgNum)
    OnLgNum(this, fLgNum);
}

std::string TShad::UserName() { return fShad.FieldByName("LGNAME").AsString(); }

bool TShad::ReadRight(int psid, int gid, const char *column) {
  LocateUser();
  if (si::Enabled())
    si::LogMessage(rtl::Format("psid=%d,gid=%d,acol=%s,lgnum=%d,lgnum2=%d",
                               {psid, gid, column, fLgNum, NumberOf(fShad, "LGNUM")}));
  if (fGroup.Locate("PSID", {int64_t{psid}}) && fGroup.FieldByName(column).AsInteger() > 0)
    return true;
  return fPerson.Locate("GID", {int64_t{gid}}) && fPerson.FieldByName(column).AsInteger() > 0;
}

bool TShad::ReadEDT(int psid, int gid) { return ReadRight(psid, gid, "EDT"); }

bool TShad::ReadPRHL(int psid, int gid) { return ReadRight(psid, gid, "PRHL"); }

void TShad::RequireSql(const std::string &message) const {
  if (!fOnSql)
    throw rtl::Exception(message);
}

bool TShad::AddUser(const std::string &UserName, const std::string &Password) {
  if (fShad.Locate("LGNAME", {UserName}))
    throw rtl::Exception(rtl::Format("Uživatel %s již existuje pod číslem %d",
                                     {UserName, NumberOf(fShad, "LGNUM")}));
  RequireSql(rtl::Format("Nelze založit uživatel %s, není nastaven callback OnSql", {UserName}));
  if (!OnNewUser)
    throw rtl::Exception("Není nastaveno zpětné načtení nového seznamu uživatelů");
  fOnSql(this, rtl::Format("insert into SHAD (LGNUM,LGNAME,LGPASS,AKT,ACT,RD,RECEPCE,TESTVSE) "
                           "VALUES (gen_id(shad_gen,1),%s,%s,0,1,0,1,0)",
                           {QuotedSql(UserName), QuotedSql(Password)}));
  OnNewUser(this, UserName);
  if (!fShad.Locate("LGNAME", {UserName}))
    throw rtl::Exception(rtl::Format("Uživatel %s nebyl po uložení nalezen v DB.%s, Není DB "
                                     "cacheovaná ?",
                                     {UserName, "\n"}));
  setLgNum(NumberOf(fShad, "LGNUM"));
  return true;
}

void TShad::ModifyUser(const RRights &ARights) {
  // The row written in memory is the one the statement writes, wherever the users table stood.
  LocateUser();
  RequireSql(rtl::Format("Nelze upravit uživatel %s, není nastaven callback OnSql", {UserName()}));
  const RRights &r = ARights;
  const std::string sql =
      r.AOmezPlatnost
          ? rtl::Format("update SHAD set AKT=%d, RD=%d,ZMENACIPU=%d,CIPINFO=%d,PRIDEJOSOBU=%d,"
                        "ODEBEROSOBU=%d, OMEZPLATNOST=%d, AOD='%s',ADO='%s',MAZATSKRTY=%d, "
                        "Recepce=%d, TestVse=%d where LGNUM=%d",
                        {Bit(r.AAkt), Bit(r.ARd), Bit(r.AZmena), Bit(r.AInfo), Bit(r.APridejOsobu),
                         Bit(r.AOdeberOsobu), Bit(r.AOmezPlatnost), ftoTimeStamp(r.AOd),
                         ftoTimeStamp(r.ADo), Bit(r.AMazatSkrty), Bit(r.ARecepce), Bit(r.ATestVse),
                         fLgNum})
          : rtl::Format("update SHAD set AKT=%d, RD=%d,ZMENACIPU=%d,CIPINFO=%d,PRIDEJOSOBU=%d,"
                        "ODEBEROSOBU=%d, OMEZPLATNOST=%d,MAZATSKRTY=%d, Recepce=%d, TestVse=%d "
                        "where LGNUM=%d",
                        {Bit(r.AAkt), Bit(r.ARd), Bit(r.AZmena), Bit(r.AInfo), Bit(r.APridejOsobu),
                         Bit(r.AOdeberOsobu), Bit(r.AOmezPlatnost), Bit(r.AMazatSkrty),
                         Bit(r.ARecepce), Bit(r.ATestVse), fLgNum});
  // The database first: a statement that fails leaves the memory row as the database has it.
  fOnSql(this, sql);
  fShad.Edit();
  fShad.FieldByName("AKT").SetAsInteger(Bit(r.AAkt));
  fShad.FieldByName("RD").SetAsInteger(Bit(r.ARd));
  fShad.FieldByName("ZMENACIPU").SetAsInteger(Bit(r.AZmena));
  fShad.FieldByName("CIPINFO").SetAsInteger(Bit(r.AInfo));
  fShad.FieldByName("PRIDEJOSOBU").SetAsInteger(Bit(r.APridejOsobu));
  fShad.FieldByName("ODEBEROSOBU").SetAsInteger(Bit(r.AOdeberOsobu));
  fShad.FieldByName("OMEZPLATNOST").SetAsInteger(Bit(r.AOmezPlatnost));
  fShad.FieldByName("AOD").SetAsDateTime(r.AOd);
  fShad.FieldByName("ADO").SetAsDateTime(r.ADo);
  fShad.FieldByName("MAZATSKRTY").SetAsInteger(Bit(r.AMazatSkrty));
  fShad.FieldByName("RECEPCE").SetAsInteger(Bit(r.ARecepce));
  fShad.FieldByName("TESTVSE").SetAsInteger(Bit(r.ATestVse));
  fShad.Post();
}

void TShad::DeleteUser() {
  const std::string name = UserName();
  if (!fShad.Locate("LGNAME", {name}))
    throw rtl::Exception(rtl::Format("Uživatel %s nebyl nalezen", {name}));
  const int number = NumberOf(fShad, "LGNUM");
  RequireSql("Nelze upravit editovane udalosti v REGISTER. Neni nastaven callback OnSql");
  fOnSql(this, rtl::Format("update REGISTER set SP=1 where SP=%d", {number}));
  fOnSql(this, rtl::Format("delete from CRPERM where LGNUM=%d", {number}));
  fOnSql(this, rtl::Format("delete from SHAD where LGNUM=%d", {number}));
  fShad.Delete();
  copyShadToString();
}

void TShad::UlozDelty() {
  fDeltaGroup->Resolve();
  fDeltaPerson->Resolve();
}

void TShad::setAllGroups(TkbmMemTable &Value) {
  fGroupAll.LoadFromDataSet(Value, memtable::mtcpoStructure);
  fGroupCompl.CreateTableAs(fGroupAll, memtable::mtcpoStructure);
}

void TShad::CreatePersonCompl(const TkbmMemTable &Value) {
  fPersonCompl.CreateTableAs(Value, memtable::mtcpoStructure);
}

} // namespace core
