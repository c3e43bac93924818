#include "web/DatamoduleUnit.h"

#include "platform/ini/inifile.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dialogs.h"
#include "platform/rtl/format.h"

namespace web {

namespace {

// The database user and password of the shared database, as the other programs connect.
constexpr const char *DefaultDbUser = "SYSDBA";
constexpr const char *DefaultDbPassword = "vortibelk";

rtl::Exception ConnectionError(const std::string &database, const std::exception &e) {
  return rtl::Exception(rtl::Format("Nelze se pripojit k %s [srv:%s] ", {database, e.what()}));
}

} // namespace

Tdmd::Tdmd(const std::filesystem::path &folder) : fSettingsFolder(folder) {
  try {
    const ini::TIniFile vk(folder / "vk.ini");
    fdb.DatabaseName =
        vk.ReadString("INWEB", "DBPATH", "127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb");
    fdb.UserName = vk.ReadString("INWEB", "DBUSER", DefaultDbUser);
    fdb.Password = vk.ReadString("INWEB", "DBPASSWORD", DefaultDbPassword);
    AllowSaldoTransfer = vk.ReadBool("VALTIME", "VALIDATE", false);
    ResetSaldo = vk.ReadBool("SALDO", "RESETSALDO", false);
    ComPort = vk.ReadInteger("ADAPTER", "PORT", 10);
    PrintFilter =
        vk.ReadString("PRINT", "PRINTFILTER",
                      "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)");
    EnaGroupPerson = vk.ReadBool("PRINT", "EnaGroupPerson", false);
    fdb.Open();
    fTr.StartTransaction();
  } catch (const std::exception &e) {
    throw ConnectionError(fdb.DatabaseName, e);
  }
}

std::unique_ptr<Tdmd> Tdmd::Start(const std::filesystem::path &folder) {
  auto module = std::make_unique<Tdmd>(folder);
  try {
    module->AfterStart();
  } catch (const std::exception &e) {
    throw ConnectionError(module->fdb.DatabaseName, e);
  }
  return module;
}

Tdmd::~Tdmd() {
  try {
    fTr.Commit();
  } catch (const std::exception &) {
    // The server is stopping; what the transaction held is the other programs' to see or not.
  }
  fdb.Close();
}

void Tdmd::DoDataSet(rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &kmDataSet) {
  fTemp.Select(sql);
  kmDataSet.Close();
  kmDataSet.LoadFromDataSet(fTemp, memtable::mtcpoStructure | memtable::mtcpoProperties);
}

void Tdmd::DoSql(rtl::TObject *, const std::string &sql) { eq(sql); }

void Tdmd::DoExecSql(rtl::TObject *, const std::string &sql) { eq(sql); }

bool Tdmd::eq(const std::string &sql, const std::vector<memtable::Value> &params) {
  if (fTr.InTransaction())
    fTr.Commit();
  fTr.StartTransaction();
  pQuery.SQL = sql;
  pQuery.Params = params;
  pQuery.ExecSQL();
  fTr.CommitRetaining();
  return true;
}

void Tdmd::CheckConnection() {
  if (fdb.Alive())
    return;
  if (!fConnectionLost)
    rtl::ShowMessage(rtl::Format("Spojení s databází %s bylo přerušeno", {fdb.DatabaseName}));
  fConnectionLost = true;
  fTr.Abandon();
  fdb.Close();
  try {
    fdb.Open();
    fTr.StartTransaction();
  } catch (const std::exception &e) {
    fTr.Abandon();
    fdb.Close();
    throw ConnectionError(fdb.DatabaseName, e);
  }
  fConnectionLost = false;
  rtl::ShowMessage(rtl::Format("Spojení s databází %s je obnoveno", {fdb.DatabaseName}));
}

bool Tdmd::ZmenHeslo(int ALgNum, const std::string &APassword) {
  return eq("update SHAD set LGPASS=? where lgNum=?", {APassword, int64_t{ALgNum}});
}

} // namespace web

namespace web {

void Tdmd::AfterStart() {
  fdb.Open();
  fTr.StartTransaction();
  CreateDbRelated();
  fSearchTLD = std::make_unique<engine::TSearchTLD>(fSettingsFolder);
  ReloadBrany();
  fFondyDef = std::make_unique<engine::TFondyDef>();
  NactiFondy();
  fIniCom = std::make_unique<core::TIniPar>(fSettingsFolder);
  // The evaluation engine's objects and their wiring join here as the evaluators are built: the
  // overtime transfers, the balance objects, the month and shift evaluators with
  // fGround->DoDynZao as their OnDynZao, the shift priorities and the presence test.
  fTemp.Close();
}

void Tdmd::CreateDbRelated() {
  fGroup = std::make_unique<core::TGroup>(1, fTemp);

  fTemp.Select("select * from TINI where section = 'DOCH' ");
  fDatPar = std::make_unique<core::TPar>(fTemp);
  fDatPar->OnSql = [this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); };
  fDatPar->OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                              memtable::TkbmMemTable &table) { DoDataSet(sender, sql, table); };
  fLogin = std::make_unique<core::TLogin>(rtl::Now);
  fLogin->OnSql = [this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); };
  fShad = std::make_unique<core::TShad>();
  fShad->setSql([this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); });
  fShad->OnNewUser = [this](rtl::TObject *sender, const std::string &user) {
    DoNewUser(sender, user);
  };
  ReloadSHAD();
  loadBazen();
  fGround = std::make_unique<engine::TGround>();
  fGround->OnSql = [this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); };
  fGround->OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                              memtable::TkbmMemTable &table) { DoDataSet(sender, sql, table); };
  fGround->LoadAll();

  fCal = std::make_unique<core::TCal>(rtl::Now);
  fTemp.Select("select * from TINI where section = 'DOCH' ");
  fIniPar = std::make_unique<core::TPar>(fTemp);
  const unsigned withProperties = memtable::mtcpoStructure | memtable::mtcpoProperties;
  fTemp.Select("select * from FONDYRES");
  kfondy.LoadFromDataSet(fTemp, withProperties);
  fTemp.Select("select * from TLD");
  kTid.LoadFromDataSet(fTemp, withProperties);
  fTemp.Select("select * from SHAD");
  kShad.LoadFromDataSet(fTemp, withProperties);
  // The evaluation reads only the users' names: the passwords stay with the login check.
  if (memtable::TField *password = kShad.FindField("LGPASS"))
    for (kShad.First(); !kShad.Eof(); kShad.Next())
      password->Clear();
  kShad.First();
  fGroup->setLgNum(1);
}

void Tdmd::loadBazen() {
  fTemp.Select(
      "select distinct person.*, person.ps as psid,  groups.PS as SKUPINA, groups.POCITAT_SMENY "
      "as POCITAT_SMENY, groups.PRACDOBA,  "
      "groups.DSMENA,groups.OB1,groups.OB2,groups.OB3,groups.DPAUSA,  "
      "groups.DDEN,groups.DPR,groups.DOD,  groups.PracDoba,groups.DMES, groups.CUTPRICHOD, "
      "groups.CPRICHOD, groups.CUTODCHOD, groups.CODCHOD,  groups.VikendToPrescas, "
      "groups.VymazSvatky, groups.dmax AS DMAX, groups.RoundSubTotal, groups.DynZao,  person.gid "
      "as EDT, person.gid as prhl, person.IND, shed.lgname as editor, shau.lgname as auditor  "
      "from person  left join shad shed on shed.lgnum=person.lgeditor left join shad shau on "
      "shau.lgnum=person.lgauditor inner join groups on groups.id=person.ps  order by "
      "person.pr,person.jm,person.pid");

  memtable::TkbmMemTable &persons = fGroup->O();
  persons.Close();
  persons.SetAttachedTo(nullptr);
  persons.SetMasterSource(nullptr);
  persons.SetFiltered(false);
  persons.EmptyTable();
  persons.SetIndexName("");
  persons.DeleteAllIndexes();

  kBazen.Close();
  kBazen.SetIndexName("");
  kBazen.DeleteAllIndexes();
  kBazen.Reset();
  kBazen.CreateTableAs(fTemp, memtable::mtcpoStructure);
  kBazen.AddFieldDef("idVol", memtable::TFieldType::ftInteger);
  kBazen.AddFieldDef("idPoz", memtable::TFieldType::ftString);
  kBazen.AddFieldDef("idZakaz", memtable::TFieldType::ftBoolean);
  kBazen.CreateTable();

  persons.SetAttachedTo(&kBazen);
  kBazen.Close();
  kBazen.LoadFromDataSet(fTemp, 0);
  persons.Open();

  const unsigned filterOptions = memtable::foCaseInsensitive | memtable::foNoPartialCompare;
  persons.AddIndex("PID", "pid");
  persons.AddIndex("prjm_idx", "pr;jm;ti");
  persons.AddFilteredIndex("filteredIndex", "pr;jm;pid;psid", 0, "(psid<>3)", filterOptions);
  persons.AddFilteredIndex("filteredIndex2", "pr;jm;pid;psid;gid", memtable::ixCaseInsensitive,
                           "(ps<>3) and (idZakaz<>true)", filterOptions);
  persons.AddFilteredIndex("filteredAudit", "lgEditor;pr;jm;pid;psid;lgValid",
                           memtable::ixCaseInsensitive, "lgValid=0", filterOptions);
  persons.SortOn("PR;JM;TI");
  persons.UpdateIndexes();
  persons.SetIndexName("filteredIndex");
  persons.First();
  kBazen.Open();
}

void Tdmd::kSo() {
  try {
    fTemp.Select("select TSONDY.*,TLD.\"Tlds\" as TIDS from TSONDY,TLD where TSONDY.TID=TLD.TID");
    kSondy.Close();
    kSondy.LoadFromDataSet(fTemp, memtable::mtcpoStructure | memtable::mtcpoProperties);
    kSondy.SetMasterSource(&kTid);
  } catch (const db::EIBInterBaseError &e) {
    // Only a missing table is the old database the upgrade tool fixes; anything else says itself.
    rtl::ShowMessage(e.Has(db::TableUnknownError)
                         ? "Chybí tabulka TSONDY. Spusťte trenlap.exe v adresáři instalace DORVAN"
                         : e.Message());
  }
}

void Tdmd::ReloadSHAD() {
  fTemp.Select("select * from SHAD order by LGNAME");
  fLogin->LoadShad(&fTemp);
  fShad->setShadTable(fTemp);
  fTemp.Select("select * from CRPERM,GROUPS where CRPERM.PSID=GROUPS.ID order by GROUPS.PS");
  fShad->SetGroupTable(fTemp);
  fTemp.Select("select * from CRPERM,PERSON where CRPERM.GID=PERSON.GID order by "
               "PERSON.PR,PERSON.JM,PERSON.PID");
  fShad->SetPersonTable(fTemp);
}

void Tdmd::DoNewUser(rtl::TObject *, const std::string &) { ReloadSHAD(); }

void Tdmd::ReloadBrany() {
  fTemp.Select("select * from TLD where ACTIVESUP=1 and TLD.TID>0 order by \"Tlds\" ");
  kTid.LoadFromDataSet(fTemp, memtable::mtcpoStructure);
  kSo();
  fSearchTLD->LoadFromDb(kTid, kSondy);
}

void Tdmd::NactiFondy() {
  fTemp.Select("select * from FONDYRES");
  kfondy.LoadFromDataSet(fTemp, memtable::mtcpoStructure | memtable::mtcpoProperties);
  fFondyDef->loadFromDataSet(kfondy);
}

} // namespace web
