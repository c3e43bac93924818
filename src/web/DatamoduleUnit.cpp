/*
 * Tdmd is the data module of the web side. The constructor reads vk.ini and opens the Firebird
 * database, turning each failure into one pinned message with advice. Start then runs AfterStart,
 * which builds the evaluation objects and wires them back to DoDataSet, DoSql, DoExecSql and
 * DoTransaction; all of these work through the one shared query fTemp, so each Select replaces
 * what the previous one left there. Evaluation results land in display tables (kVysledky, kVysFon,
 * kT, kSmeny), and the Copy* methods turn those into plain-text tables for reports. The destructor
 * commits, closes the database and releases the objects in reverse order of creation.
 */
#include "web/DatamoduleUnit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/ProgramKind.h"
#include "core/oc.h"
#include "engine/aFinal.h"
#include "engine/aTableTypes.h"
#include "platform/db/database.h"
#include "platform/ini/inifile.h"
#include "platform/log/log.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/dialogs.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "web/ConnectionAdvice.h"

namespace web {

// Lives at namespace scope, so it outlives any one module. It is set only by CreateDbRelated, and
// only in the ravk program; otherwise it stays null and the workday evaluator is given a null
// transfer.
std::unique_ptr<engine::TPrevodSalda> fPrevodSalda;

namespace {

// The database user and password of the shared database, as the other programs connect.
constexpr const char *DefaultDbUser = "SYSDBA";
constexpr const char *DefaultDbPassword = "vortibelk";

// Splits the date and keeps only its year, which selects the overtime table to compute.
int YearOf(rtl::TDateTime date) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(date, year, month, day);
  return year;
}

// The running totals of a detail line, as kT holds them and kReport shows them.
constexpr const char *DetailTotals[] = {"Soucet",        "Obed",        "Den",         "Prescas",
                                        "Soucet_ke_dnu", "Plan_ke_dnu", "Saldo_ke_dnu"};

// The pinned message of a start that cannot reach its database, and after it what to do when
// that is known: another program holds the file, the embedded engine may not use its lock folder,
// or else `advice` on the settings that named the database (empty where they were not read).
rtl::Exception ConnectionError(const std::string &database, const std::exception &e,
                               const std::string &advice = {}) {
  // The Czech text of the database name and the server's own message always comes first. Exactly
  // one piece of advice follows, in this order of precedence: the file is held by another program,
  // then the lock-folder advice, then the caller's `advice`, which may be empty.
  std::string message = rtl::Format("Nelze se pripojit k %s [srv:%s] ", {database, e.what()});
  const auto *error = dynamic_cast<const db::EIBInterBaseError *>(&e);
  if (error && error->Has(db::DatabaseInUseError))
    message += "Another program, such as another ravk, has the database file open: stop it, or "
               "let both reach the database through a Firebird server.";
  else if (const std::string lockFolder = db::LockFolderAdvice(e); !lockFolder.empty())
    message += lockFolder;
  else
    message += advice;
  return rtl::Exception(message);
}

// True when `file` is there to read; false when there is none. A file that is there and cannot be
// read (a folder of that name, no permission) raises, with the file and the system's reason.
bool SettingsFileFound(const std::filesystem::path &file) {
  // O_CLOEXEC keeps the descriptor out of any child process. errno is copied at once, because the
  // later calls may overwrite it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  int error = errno;
  // Only a missing file counts as "not found". Any other open failure, such as EACCES, falls
  // through to the throw with its own reason.
  if (fd < 0 && error == ENOENT)
    return false;
  if (fd >= 0) {
    char byte = 0;
    // A folder can be opened read-only but fails on read (EISDIR), so one byte is read to catch
    // it. An empty file reads zero bytes, which is >= 0, so it still counts as found.
    const bool read = ::read(fd, &byte, 1) >= 0;
    error = errno;
    ::close(fd);
    if (read)
      return true;
  }
  throw rtl::Exception("Cannot read " + file.string() + ": " + std::strerror(error));
}

} // namespace

// The settings come first and the connection second, each in its own try, so that only an open
// failure gets advice built from which keys vk.ini gave. Start must follow to build the rest.
Tdmd::Tdmd(const std::filesystem::path &folder) : fSettingsFolder(folder) {
  // Only the fixed display tables are built here; nothing in this step touches the database.
  CreateDisplayTables();
  kBazen.AfterPost = [this](memtable::TkbmMemTable &DataSet) { kBazenAfterPost(DataSet); };
  // Only the file path is set here; Found and the three Given flags stay false until the reads
  // below fill them.
  TConnectionSettings settings{folder / "vk.ini"};
  try {
    settings.Found = SettingsFileFound(settings.File);
    if (!settings.Found)
      rtl::ShowMessage("There is no vk.ini in " + folder.string() +
                       ": every key takes its default.");
    // Read even when the file was not found, so every key below takes its default.
    const ini::TIniFile vk(settings.File);
    fdb.DatabaseName =
        vk.ReadString("INWEB", "DBPATH", "127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb");
    fdb.UserName = vk.ReadString("INWEB", "DBUSER", DefaultDbUser);
    fdb.Password = vk.ReadString("INWEB", "DBPASSWORD", DefaultDbPassword);
    // Recorded separately from the reads, because ReadString cannot tell a default from a value in
    // the file. ConnectionAdvice uses these flags to say which keys came from vk.ini.
    settings.PathGiven = vk.ValueExists("INWEB", "DBPATH");
    settings.UserGiven = vk.ValueExists("INWEB", "DBUSER");
    settings.PasswordGiven = vk.ValueExists("INWEB", "DBPASSWORD");
    AllowSaldoTransfer = vk.ReadBool("VALTIME", "VALIDATE", false);
    ResetSaldo = vk.ReadBool("SALDO", "RESETSALDO", false);
    ComPort = vk.ReadInteger("ADAPTER", "PORT", 10);
    PrintFilter =
        vk.ReadString("PRINT", "PRINTFILTER",
                      "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)");
    EnaGroupPerson = vk.ReadBool("PRINT", "EnaGroupPerson", false);
  } catch (const std::exception &e) {
    // A failure while reading the settings has no connection advice. DatabaseName may still be its
    // earlier value if the throw came before DBPATH was read.
    throw ConnectionError(fdb.DatabaseName, e);
  }
  try {
    fdb.Open();
    fTr.StartTransaction();
  } catch (const std::exception &e) {
    // The advice is built only here, where the settings are complete and the open itself failed.
    throw ConnectionError(fdb.DatabaseName, e, ConnectionAdvice(fdb.DatabaseName, e, settings));
  }
}

// Any failure while the objects are built, database errors included, is reported under the same
// pinned connection message as an open failure.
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
    // Commits whatever the module's transaction still holds. An exception is swallowed so that the
    // close and the releases below still run.
    fTr.Commit();
  } catch (const std::exception &) {
    // The server is stopping; what the transaction held is the other programs' to see or not.
  }
  fdb.Close();
  // The carry-over outlives the module; it must not call into it or read its groups afterwards.
  if (fPrevodSalda && fPrevodSalda.get() == fPrevodSaldaMade) {
    fPrevodSalda->OnDataSet = nullptr;
    fPrevodSalda->setSql(nullptr);
    fPrevodSalda->SetGroup(nullptr);
  }
  // Each object may hold the ones made before it, so the last made goes first.
  fTestPritomnosti.reset();
  fShift.reset();
  fShiftPriority.reset();
  fWorkDay.reset();
  fIniCom.reset();
  fMore.reset();
  fNpp150.reset();
  fSaldoFinish.reset();
  fAutoSaldo.reset();
  fFondyDef.reset();
  fSearchTLD.reset();
  fPrescas.reset();
  fIniPar.reset();
  fCal.reset();
  fGround.reset();
  fShad.reset();
  fLogin.reset();
  fDatPar.reset();
  // fGroup goes last: the workday and shift evaluators were given its person table.
  fGroup.reset();
}

// The rows arrive through fTemp, so whatever a caller had selected there is replaced. The target
// is closed first so that it takes the query's structure as well as its rows.
void Tdmd::DoDataSet(rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &kmDataSet) {
  fTemp.Select(sql);
  kmDataSet.Close();
  kmDataSet.LoadFromDataSet(fTemp, memtable::mtcpoStructure | memtable::mtcpoProperties);
}

// Both statement callbacks end in eq with no parameters, so they follow the same held or unheld
// rule.
void Tdmd::DoSql(rtl::TObject *, const std::string &sql) { eq(sql); }

void Tdmd::DoExecSql(rtl::TObject *, const std::string &sql) { eq(sql); }

// Without a held transaction, each statement gets a fresh transaction: any open one is committed
// first, and CommitRetaining afterwards makes the change durable while keeping the transaction
// open for reads. With fHeld set, the statement joins the held transaction and DoTransaction ends
// it. The result is always true; a failure arrives as an exception.
bool Tdmd::eq(const std::string &sql, const std::vector<memtable::Value> &params) {
  if (!fHeld) {
    if (fTr.InTransaction())
      fTr.Commit();
    fTr.StartTransaction();
  }
  pQuery.SQL = sql;
  pQuery.Params = params;
  pQuery.ExecSQL();
  if (!fHeld)
    fTr.CommitRetaining();
  return true;
}

void Tdmd::DoTransaction(rtl::TObject *, core::TTransactionStep Step) {
  switch (Step) {
  case core::TTransactionStep::Start:
    // Cleared before the commit and the start, so that if either throws, later statements are not
    // held in a transaction that never began.
    fHeld = false;
    if (fTr.InTransaction())
      fTr.Commit();
    fTr.StartTransaction();
    fHeld = true;
    return;
  case core::TTransactionStep::Commit:
    // A failed commit keeps the statements held, for the rollback that follows it.
    fTr.CommitRetaining();
    fHeld = false;
    return;
  case core::TTransactionStep::Rollback:
    // A rollback with nothing held does nothing, so a second rollback or a stray one is harmless.
    if (!fHeld)
      return;
    // Whatever fails here, the next statements must not join a transaction nobody will end.
    fHeld = false;
    fTr.Rollback();
    fTr.StartTransaction();
    return;
  }
}

// Called to check the link. When it is dead, the message is shown only once per loss. The
// reconnect is retried on each call while fConnectionLost stays true.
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
    // On a failed reopen the transaction and the connection are dropped again, and fConnectionLost
    // stays true, so the next call tries again without repeating the message.
    fTr.Abandon();
    fdb.Close();
    throw ConnectionError(fdb.DatabaseName, e);
  }
  fConnectionLost = false;
  rtl::ShowMessage(rtl::Format("Spojení s databází %s je obnoveno", {fdb.DatabaseName}));
}

bool Tdmd::ZmenHeslo(int ALgNum, const std::string &APassword) {
  // Parameters carry the password and the number, so neither is spliced into the SQL text. Through
  // eq, the change is committed at once unless a transaction is held.
  return eq("update SHAD set LGPASS=? where lgNum=?", {APassword, int64_t{ALgNum}});
}

} // namespace web

namespace web {

void Tdmd::AfterStart() {
  fdb.Open();
  fTr.StartTransaction();
  // Must come first: it makes fGroup, fShad, fGround, fCal and fIniPar, which the objects below
  // are given.
  CreateDbRelated();
  // One forwarding callback of each kind is shared by all the evaluators, so every one of them
  // reads through fTemp and writes through eq.
  auto select = [this](rtl::TObject *sender, const std::string &sql,
                       memtable::TkbmMemTable &table) { DoDataSet(sender, sql, table); };
  auto sql = [this](rtl::TObject *sender, const std::string &text) { DoSql(sender, text); };
  auto execSql = [this](rtl::TObject *sender, const std::string &text) { DoExecSql(sender, text); };
  auto dynZao = [this](rtl::TObject *sender, core::RGroundRec &rec) {
    // fGround is created in CreateDbRelated, so this callback works only after that call.
    fGround->DoDynZao(sender, rec);
  };

  fPrescas = std::make_unique<engine::TPrescas>();
  fPrescas->OnDataSet = select;
  fPrescas->VyctiTabulkuPrescasu(YearOf(fNow()));
  fRejFondy = false;
  fSearchTLD = std::make_unique<engine::TSearchTLD>(fSettingsFolder);
  // Needs fSearchTLD, which loads the terminals and probes, so it comes after the line above.
  ReloadBrany();
  fFondyDef = std::make_unique<engine::TFondyDef>();
  // Needs fFondyDef, which takes the fund rows.
  NactiFondy();
  fAutoSaldo = std::make_unique<engine::TAutoSaldo>();
  fAutoSaldo->OnSql = sql;
  fAutoSaldo->OnDataSet = select;
  fAutoSaldo->Load();
  fSaldoFinish = std::make_unique<engine::TSaldoFinish>();
  fSaldoFinish->SetDataSet(select);
  fSaldoFinish->OnSql = sql;
  fNpp150 = std::make_unique<engine::TNPP150>();
  fNpp150->OnSql = sql;
  fNpp150->OnDataSet = select;
  fNpp150->Load();
  fMore = std::make_unique<engine::TMore>();
  fIniCom = std::make_unique<core::TIniPar>(fSettingsFolder);

  fWorkDay = std::make_unique<engine::TWorkaday>(fNow);
  fWorkDay->SetShadTable(&kShad);
  fWorkDay->SetOsoby(&fGroup->O());
  fWorkDay->SetIniPar(fIniPar.get());
  engine::CreatekTb(kTb);
  // kT holds one row per person: GID plus the float totals. kReport has the same names as text.
  kT.AddFieldDef("GID", memtable::TFieldType::ftInteger);
  for (const char *name : DetailTotals)
    kT.AddFieldDef(name, memtable::TFieldType::ftFloat);
  kT.CreateTable();
  fWorkDay->SetKtb(&kTb);
  fWorkDay->SetKBazen(&kBazen);
  fWorkDay->OnDataSet = select;
  fWorkDay->OnSql = sql;
  fWorkDay->OnTransaction = [this](rtl::TObject *sender, core::TTransactionStep step) {
    DoTransaction(sender, step);
  };
  fWorkDay->SetKFondy(&kfondy);
  fWorkDay->SetPrevPrescas(fPrescas.get());
  fWorkDay->SetCalendar(fCal.get());
  fWorkDay->OnFinish = [this](rtl::TObject *sender) { DotaFinish(sender); };
  fWorkDay->OnDetailRadek = [this](const engine::RFinType &line) { DoDetailRadek(line); };
  fWorkDay->SetAutoSaldo(fAutoSaldo.get());
  fWorkDay->SetNpp150(fNpp150.get());
  fWorkDay->SetIniCom(fIniCom.get());
  fWorkDay->SetResetSalda(true);
  fWorkDay->SetSaldoFinish(fSaldoFinish.get());
  fWorkDay->SetPrevodSalda(fPrevodSalda.get());
  // A group that rounds by terminal and probe takes its steps from the rounding table.
  fWorkDay->OnDynZao = dynZao;

  fShiftPriority = std::make_unique<engine::TShiftPriority>();
  fShiftPriority->OnDataSet = select;
  fShiftPriority->OnSql = execSql;
  // Each time the group model builds new groups, DoLoadShiftPriority hands the new group table to
  // the shift priorities.
  fGroup->OnMultiCreate().Attach(rtl::NotifyEvent<&Tdmd::DoLoadShiftPriority>(this));
  fShiftPriority->SetGroup(fGroup->G());

  fShift = engine::TShift::Create(fRegister);
  fShift->SetSearchTLD(fSearchTLD.get());
  fShift->SetFondyDef(fFondyDef.get());
  fShift->SetKTBTable(&kTb);
  fShift->SetkFondy(&kfondy);
  fShift->SetBazen(&kBazen);
  fShift->SetShiftPriority(fShiftPriority.get());
  fShift->SetOsobyTable(&fGroup->O());
  fShift->SetShadTable(&fShad->getShad());
  fShift->SetIniPar(fIniPar.get());
  fShift->SetOnDataSet(select);
  fShift->OnLoadFinal = [this](rtl::TObject *sender) { DoFinalShift(sender); };
  fShift->SetOnDynZao(dynZao);

  fTestPritomnosti = std::make_unique<engine::TTestPritomnosti>(*fGroup, fNow);
  fTestPritomnosti->OnDataSet = select;
  // The view at start is the administrator's; each login sets it for its user.
  fTestPritomnosti->SetTestVse(true);
  // Leaves fTemp empty once the last load of the start is done.
  fTemp.Close();
  fDlfName = fSettingsFolder;
}

void Tdmd::Prihlaseni(int ALgNum) {
  // Drops the previous user's evaluation before everything is reloaded for the new one.
  fEvaluated.reset();
  ReloadTables();
  fGroup->setLgNum(ALgNum);
  // Only login number 1 gets the view of everyone; any other login gets its own.
  fTestPritomnosti->SetTestVse(ALgNum == 1);
}

void Tdmd::ReloadTables() {
  // The shift evaluator reads the users model's own table, which only ReloadSHAD refills.
  ReloadSHAD();
  loadBazen();
  ReloadBrany();
  NactiFondy();
  LoadKShad();
  // fDatPar and fIniPar were built over fTemp, so the DOCH parameter rows are selected into it
  // just before their LoadParam. fGround->LoadAll reselects fTemp afterwards, so this order
  // matters.
  fTemp.Select("select * from TINI where section = 'DOCH' ");
  fDatPar->LoadParam();
  fIniPar->LoadParam();
  fGround->LoadAll();
  fPrescas->VyctiTabulkuPrescasu(YearOf(fNow()));
  fAutoSaldo->Load();
  fSaldoFinish->LoadTable();
  fNpp150->Load();
  fTemp.Close();
}

void Tdmd::CreateDbRelated() {
  // The group model is the first object made, because the person loads and the saldo transfer
  // below use its tables.
  fGroup = std::make_unique<core::TGroup>(1, fTemp);

  // Selected before the parameter object is built over fTemp.
  fTemp.Select("select * from TINI where section = 'DOCH' ");
  fDatPar = std::make_unique<core::TPar>(fTemp);
  fDatPar->OnSql = [this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); };
  fDatPar->OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                              memtable::TkbmMemTable &table) { DoDataSet(sender, sql, table); };
  fLogin = std::make_unique<core::TLogin>(fNow);
  fLogin->OnSql = [this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); };
  fShad = std::make_unique<core::TShad>();
  fShad->setSql([this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); });
  fShad->OnNewUser = [this](rtl::TObject *sender, const std::string &user) {
    DoNewUser(sender, user);
  };
  // Needs fLogin and fShad, both made just above.
  ReloadSHAD();
  loadBazen();
  if (core::ProgramKind() == core::TProgramKind::ravk) {
    fPrevodSalda = std::make_unique<engine::TPrevodSalda>();
    fPrevodSalda->OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                                     memtable::TkbmMemTable &table) {
      DoDataSet(sender, sql, table);
    };
    fPrevodSalda->setSql(
        [this](rtl::TObject *sender, const std::string &sql) { DoSql(sender, sql); });
    fPrevodSalda->SetGroup(&fGroup->G());
    // Remembered so the destructor can tell whether the global still holds this module's transfer.
    fPrevodSaldaMade = fPrevodSalda.get();
  }
  fGround = std::make_unique<engine::TGround>();
  fGround->OnSql = [this](rtl::TObject *sender, const std::string &sql) { DoExecSql(sender, sql); };
  fGround->OnDataSet = [this](rtl::TObject *sender, const std::string &sql,
                              memtable::TkbmMemTable &table) { DoDataSet(sender, sql, table); };
  fGround->LoadAll();

  fCal = std::make_unique<core::TCal>(fNow);
  // The calls since the last DOCH select replaced fTemp, so it is selected again for fIniPar.
  fTemp.Select("select * from TINI where section = 'DOCH' ");
  fIniPar = std::make_unique<core::TPar>(fTemp);
  LoadFundsAndTerminals();
  LoadKShad();
  // The start runs as login 1 until Prihlaseni sets the real user.
  fGroup->setLgNum(1);
}

void Tdmd::LoadKShad() {
  fTemp.Select("select * from SHAD");
  kShad.LoadFromDataSet(fTemp, memtable::mtcpoStructure | memtable::mtcpoProperties);
  // The evaluation reads only the users' names: the passwords stay with the login check.
  if (memtable::TField *password = kShad.FindField("LGPASS"))
    for (kShad.First(); !kShad.Eof(); kShad.Next())
      password->Clear();
  // Leaves the cursor on the first user after the password loop ran to the end.
  kShad.First();
}

void Tdmd::loadBazen() {
  // Each person row carries its group's rules and the names of its editor and auditor. Person
  // columns are copied under extra names (psid, EDT, prhl) for the indexes and the display.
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
  // The person table is detached, unfiltered, emptied and stripped of indexes, because it is
  // rebuilt on kBazen's new structure below.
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
  // Takes the query's structure and adds three working fields that the query does not supply.
  kBazen.CreateTableAs(fTemp, memtable::mtcpoStructure);
  kBazen.AddFieldDef("idVol", memtable::TFieldType::ftInteger);
  kBazen.AddFieldDef("idPoz", memtable::TFieldType::ftString);
  kBazen.AddFieldDef("idZakaz", memtable::TFieldType::ftBoolean);
  kBazen.CreateTable();

  // The person table is attached to kBazen, so it reads the same rows.
  persons.SetAttachedTo(&kBazen);
  kBazen.Close();
  // Options 0 load only the rows; the structure was fixed just above.
  kBazen.LoadFromDataSet(fTemp, 0);
  persons.Open();

  const unsigned filterOptions = memtable::foCaseInsensitive | memtable::foNoPartialCompare;
  persons.AddIndex("PID", "pid");
  persons.AddIndex("prjm_idx", "pr;jm;ti");
  // filteredIndex leaves out people whose psid is 3. filteredIndex2 also leaves out those with
  // idZakaz set. filteredAudit keeps only rows with lgValid=0.
  persons.AddFilteredIndex("filteredIndex", "pr;jm;pid;psid", 0, "(psid<>3)", filterOptions);
  persons.AddFilteredIndex("filteredIndex2", "pr;jm;pid;psid;gid", memtable::ixCaseInsensitive,
                           "(ps<>3) and (idZakaz<>true)", filterOptions);
  persons.AddFilteredIndex("filteredAudit", "lgEditor;pr;jm;pid;psid;lgValid",
                           memtable::ixCaseInsensitive, "lgValid=0", filterOptions);
  persons.SortOn("PR;JM;TI");
  persons.UpdateIndexes();
  // filteredIndex is left current, the same index FindGid searches.
  persons.SetIndexName("filteredIndex");
  persons.First();
  kBazen.Open();
}

void Tdmd::kSo() {
  const unsigned withProperties = memtable::mtcpoStructure | memtable::mtcpoProperties;
  // Loaded aside first: a failure before the last copy leaves the probes as they were.
  memtable::TkbmMemTable loaded(kSondy.Name);
  try {
    fTemp.Select("select TSONDY.*,TLD.\"Tlds\" as TIDS from TSONDY,TLD where TSONDY.TID=TLD.TID");
    loaded.LoadFromDataSet(fTemp, withProperties);
    // Reached only when the query and the load both succeeded, so kSondy changes all at once or
    // not at all.
    kSondy.LoadFromDataSet(loaded, withProperties);
    kSondy.SetMasterSource(&kTid);
  } catch (const db::EIBInterBaseError &e) {
    // Only a missing table is the old database the upgrade tool fixes; anything else says itself.
    rtl::ShowMessage(e.Has(db::TableUnknownError)
                         ? "Chybí tabulka TSONDY. Spusťte trenlap.exe v adresáři instalace DORVAN"
                         : e.Message());
  } catch (const std::exception &e) {
    // Errors are shown, not raised, so ReloadBrany goes on with the previous probes.
    rtl::ShowMessage(e.what());
  }
}

void Tdmd::ReloadSHAD() {
  // Each of the three selects is handed to its consumer before the next Select replaces fTemp's
  // rows.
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
  // Only active terminals with TID>0 are kept, ordered by their name. This replaces the full TLD
  // table that LoadFundsAndTerminals loads.
  fTemp.Select("select * from TLD where ACTIVESUP=1 and TLD.TID>0 order by \"Tlds\" ");
  kTid.LoadFromDataSet(fTemp, memtable::mtcpoStructure);
  kSo();
  // Takes the terminals and probes as just loaded, so kSo must run before it.
  fSearchTLD->LoadFromDb(kTid, kSondy);
}

void Tdmd::NactiFondy() {
  fTemp.Select("select * from FONDYRES");
  // The fund rows go to the display table first, and the fund definitions are read from there.
  kfondy.LoadFromDataSet(fTemp, memtable::mtcpoStructure | memtable::mtcpoProperties);
  fFondyDef->loadFromDataSet(kfondy);
}

} // namespace web

namespace web {

void Tdmd::DoLoadShiftPriority(rtl::TObject *Sender) {
  // The group must come as the sender, because the group table is taken from it; any other sender
  // raises.
  auto *group = dynamic_cast<core::TGroup *>(Sender);
  if (!group)
    throw rtl::Exception("Tato funkce musi byt volana tridou TGroup. Neni k dispozici parametr "
                         "sum_psid");
  fShiftPriority->SetGroup(group->G());
}

void Tdmd::DotaFinish(rtl::TObject *) {
  const unsigned withProperties = memtable::mtcpoStructure | memtable::mtcpoProperties;
  // Called when the month evaluation finishes: the overtime, fund, cross and result tables are
  // copied from the evaluators into the module's display tables.
  kmPrijato.LoadFromDataSet(fPrescas->kmPrijato(), withProperties);
  kmOdeslano.LoadFromDataSet(fPrescas->kmOdeslano(), withProperties);
  kVysFon.LoadFromDataSet(engine::fVys->getFondy(), withProperties | memtable::mtcpoCalculated);
  // The results' cross table is the month evaluator's.
  kCro.LoadFromDataSet(fWorkDay->CrosTable()->kCross(), withProperties | memtable::mtcpoCalculated);
  kVysledky.EmptyTable();
  kVysledky.LoadFromDataSet(engine::fVys->kVys(), withProperties);
  // The text handlers are bound after the copies, on the fields as they were loaded.
  NastavCalculated(true);
}

void Tdmd::DoFinalShift(rtl::TObject *) {
  const unsigned withProperties = memtable::mtcpoStructure | memtable::mtcpoProperties;
  kVysledky.LoadFromDataSet(fShift->FinVysledky()->kVys(), withProperties);
  kVysFon.LoadFromDataSet(fShift->FinVysledky()->getFondy(), withProperties);
  kSmeny.LoadFromDataSet(fShift->Vysledky()->kCross(), withProperties);
  // The shift workers' results read as hours, as everyone else's do.
  NastavCalculated(true);
}

void Tdmd::DoDetailRadek(const engine::RFinType &AResLine) {
  if (!kT.Active())
    kT.Open();
  // A negative GID is the signal to clear every detail line.
  if (AResLine.Gid < 0) {
    kT.EmptyTable();
    return;
  }
  // Any earlier row for this GID is replaced, so kT keeps one row per person. Two lines for GID 7
  // leave only the second.
  if (kT.Locate("GID", {int64_t{AResLine.Gid}}))
    kT.Delete();
  kT.Append();
  kT.FieldByName("GID").SetAsInteger(AResLine.Gid);
  kT.FieldByName("Soucet").SetAsFloat(AResLine.Soucet);
  kT.FieldByName("Obed").SetAsFloat(AResLine.Obed);
  kT.FieldByName("Den").SetAsFloat(AResLine.Den);
  kT.FieldByName("Prescas").SetAsFloat(AResLine.Prescas);
  kT.FieldByName("Soucet_ke_dnu").SetAsFloat(AResLine.Soucet_Celkem);
  kT.FieldByName("Plan_ke_dnu").SetAsFloat(AResLine.Plan_Celkem);
  kT.FieldByName("Saldo_ke_dnu").SetAsFloat(AResLine.Saldo_Celkem);
  kT.Post();
}

void Tdmd::NastavCalculated(bool) {
  // Binds a member handler as the OnGetText of a named field, so a field's shown text is computed
  // from its value.
  auto bind = [this](memtable::TkbmMemTable &table, const char *field,
                     void (Tdmd::*handler)(memtable::TField &, std::string &, bool)) {
    table.FieldByName(field).OnGetText = [this, handler](memtable::TField &sender,
                                                         std::string &text, bool display) {
      (this->*handler)(sender, text, display);
    };
  };
  // ShowValue shows the sibling field Value as time (see doGetTime).
  bind(kVysledky, "ShowValue", &Tdmd::doGetTime);
  bind(kVysFon, "FODEN", &Tdmd::DoGetDEN);
  for (const char *field : {"FOPLAN", "foDen", "foPlan", "foNic", "PoPa", "SoNe", "So", "Ne", "Sv"})
    bind(kVysFon, field, &Tdmd::DoGetPLAN);
  for (const char *field : {"PoPai", "Soi", "Nei", "Svi"})
    bind(kVysFon, field, &Tdmd::DoGetDny);
}

void Tdmd::ShowAsTime(memtable::TField &Sender, std::string &Text) {
  Text = core::FloatToTime(Sender.AsFloat());
}

void Tdmd::doGetTime(memtable::TField &Sender, std::string &Text, bool) {
  // Formats the same row's Value field, not the field being shown.
  Text = core::FloatToTime(Sender.DataSet().FieldByName("Value").AsFloat());
}

void Tdmd::DoGetDEN(memtable::TField &Sender, std::string &Text, bool) { ShowAsTime(Sender, Text); }

void Tdmd::DoGetPLAN(memtable::TField &Sender, std::string &Text, bool) {
  ShowAsTime(Sender, Text);
}

void Tdmd::DoGetDny(memtable::TField &Sender, std::string &Text, bool) {
  // Zero or a negative count shows as empty; 3 shows as "3".
  Text = Sender.AsInteger() > 0 ? Sender.AsString() : "";
}

void Tdmd::LoadFundsAndTerminals() {
  // Loads all funds and all terminals with their properties. Callers that want only the active
  // terminals call ReloadBrany afterwards.
  const unsigned withProperties = memtable::mtcpoStructure | memtable::mtcpoProperties;
  fTemp.Select("select * from FONDYRES");
  kfondy.LoadFromDataSet(fTemp, withProperties);
  fTemp.Select("select * from TLD");
  kTid.LoadFromDataSet(fTemp, withProperties);
}

void Tdmd::ReloadFromDb() {
  // Any open transaction is committed, so the reload reads the database as it now stands.
  if (fTr.InTransaction())
    fTr.Commit();
  fTr.StartTransaction();
  fGroup->CreatePersonTable();
  // The person table is rebuilt for the user who is logged in now, with psid 1.
  fGroup->setLgNum(fLogin->lgNum());
  fGroup->SetPsid(1);
  // The evaluators hold the parameter list, so it is read again where it stands.
  fTemp.Select("select * from TINI where section = 'DOCH' ");
  fIniPar->LoadParam();
  // kTid first gets every terminal, and ReloadBrany then narrows it to the active ones.
  LoadFundsAndTerminals();
  ReloadBrany();
}

void Tdmd::NastavMesic(rtl::TDateTime ADate, rtl::TDateTime &AStart, rtl::TDateTime &AEnd) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(ADate, year, month, day);
  AStart = rtl::EncodeDate(year, month, 1);
  // The end is the last day plus 0.99999 day, about 23:59:59. A 30-day month therefore runs from
  // day 1 at 0:00 to day 30 at about 23:59:59.
  AEnd = rtl::EncodeDate(year, month, rtl::DaysInAMonth(year, month)) + 0.99999;
}

void Tdmd::ExportSkupiny(int APsid) {
  rtl::TDateTime start = 0, end = 0;
  NastavMesic(fNow(), start, end);
  fGroup->SetPsid(APsid);
  memtable::TkbmMemTable &persons = fGroup->O();
  if (fOnBar)
    fOnBar(-persons.RecordCount());
  std::vector<int> gids;
  // The GIDs are collected first, so the loop below goes over a fixed list and not over the person
  // table's cursor.
  for (persons.First(); !persons.Eof(); persons.Next())
    gids.push_back(static_cast<int>(persons.FieldByName("GID").AsInteger()));
  int step = 0;
  for (int gid : gids) {
    engine::rLine line;
    // Inserts the events for one person over the whole current month.
    fWorkDay->InsertEvents(start, end, gid, -1, line);
    if (fOnBar)
      fOnBar(++step);
  }
}

void Tdmd::DoCancel() {
  // The flag is reset before the cancel handler, if there is one, is called.
  fTerminated = false;
  if (fOnCancel)
    fOnCancel(this);
}

int Tdmd::FindGidFromCip(const std::string &CIP) {
  // Moves kBazen's cursor to the match. The result is -1 when no row has that CID.
  return kBazen.Locate("CID", {CIP}) ? static_cast<int>(kBazen.FieldByName("GID").AsInteger()) : -1;
}

int Tdmd::FindGid(const std::string &PID) {
  if (core::ProgramKind() == core::TProgramKind::ravk)
    si::LogMessage("DMD.FindGid");
  // Deleted persons are not looked for; the group model's order is left as it was.
  memtable::TkbmMemTable &persons = fGroup->O();
  // The index is switched to filteredIndex for the search and restored afterwards. The result is
  // -1 when no person matches.
  const std::string remembered = persons.IndexName();
  persons.SetIndexName("filteredIndex");
  const int gid =
      persons.Locate("PID", {PID}) ? static_cast<int>(persons.FieldByName("GID").AsInteger()) : -1;
  persons.SetIndexName(remembered);
  return gid;
}

void Tdmd::frxReportGetValue(const std::string &VarName, memtable::Value &Value) {
  // Only these two names are answered; any other leaves Value untouched.
  if (VarName == "dateFrom")
    Value = rtl::DateToStr(fCal->dFrom());
  else if (VarName == "dateTo")
    Value = rtl::DateToStr(fCal->dTo());
}

} // namespace web

namespace web {

namespace {

using memtable::TFieldType;

// How copyKtb fills a field of kbmLocal from the same-named field of kTb (or, for the lunch, from
// OBED): the value itself, the shown text in plain letters, or hours:minutes.
enum class TLocalCopy { Value, Text, Time };

// One column of kbmLocal. size is 0 for non-string types, and `from` names the kTb field when it
// differs from `name`.
struct TLocalColumn {
  const char *name;
  TFieldType type;
  int size;
  TLocalCopy copy;
  const char *from = nullptr;
};

// Gives kbmLocal's field order, and copyKtb's copy of each row in the same order.
const TLocalColumn LocalColumns[] = {
    {"CISLOVTYDNU", TFieldType::ftSmallint, 0, TLocalCopy::Value},
    {"DENVTYDNU", TFieldType::ftString, 3, TLocalCopy::Text},
    {"PRICHODS", TFieldType::ftString, 10, TLocalCopy::Text},
    {"ODCHODS", TFieldType::ftString, 10, TLocalCopy::Text},
    {"SOUCETS", TFieldType::ftString, 20, TLocalCopy::Text},
    {"DENS", TFieldType::ftString, 20, TLocalCopy::Text},
    {"PRESCASS", TFieldType::ftString, 20, TLocalCopy::Text},
    {"TLD", TFieldType::ftString, 50, TLocalCopy::Text},
    {"SONDA", TFieldType::ftString, 50, TLocalCopy::Text},
    {"eTime", TFieldType::ftString, 5, TLocalCopy::Text},
    {"TYPDNE", TFieldType::ftSmallint, 0, TLocalCopy::Value},
    {"soucet_ke_dnu", TFieldType::ftString, 10, TLocalCopy::Time},
    {"plan_ke_dnu", TFieldType::ftString, 10, TLocalCopy::Time},
    {"saldo_ke_dnu", TFieldType::ftString, 10, TLocalCopy::Time},
    {"poznamka", TFieldType::ftString, 100, TLocalCopy::Text},
    {"GIDS", TFieldType::ftString, 30, TLocalCopy::Text},
    {"bUcet", TFieldType::ftSmallint, 0, TLocalCopy::Value},
    {"PRAZDNYDEN", TFieldType::ftSmallint, 0, TLocalCopy::Value},
    {"bEdit", TFieldType::ftInteger, 0, TLocalCopy::Value},
    {"obeds", TFieldType::ftString, 10, TLocalCopy::Time, "OBED"},
    {"editoval", TFieldType::ftString, 20, TLocalCopy::Text},
};

// The fund sums that kVysF shows as the text of the fund table's field, and their counts.
constexpr const char *FundTexts[] = {"PoPa", "So", "Ne", "foDen"};
// Counts, copied as values and not as text.
constexpr const char *FundCounts[] = {"PoPai", "Soi", "Nei"};

// The field's float value as hours:minutes.
std::string AsTime(memtable::TField &field) { return core::FloatToTime(field.AsFloat()); }

// Empties target, then appends one row for each row of source, written by fill.
void CopyEachRow(memtable::TkbmMemTable &target, memtable::TkbmMemTable &source,
                 const std::function<void()> &fill) {
  // `fill` reads source's current row and writes target's just-appended row. An empty source
  // leaves an empty target.
  target.EmptyTable();
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    fill();
    target.Post();
  }
}

} // namespace

void Tdmd::CreateDisplayTables() {
  // kVysF is the plain-text form of kVysFon; CopyFondy fills it.
  kVysF.AddFieldDef("NAME", TFieldType::ftString, 40);
  for (const char *name : FundTexts)
    kVysF.AddFieldDef(name, TFieldType::ftString, 10);
  kVysF.AddFieldDef("Svatek", TFieldType::ftString, 10);
  kVysF.AddFieldDef("foPlan", TFieldType::ftString, 10);
  for (const char *name : FundCounts)
    kVysF.AddFieldDef(name, TFieldType::ftSmallint);
  kVysF.AddFieldDef("SvatekI", TFieldType::ftSmallint);
  kVysF.CreateTable();

  kV.AddFieldDef("PKEY", TFieldType::ftInteger);
  kV.AddFieldDef("NAME", TFieldType::ftString, 40);
  kV.AddFieldDef("VALUEs", TFieldType::ftString, 10);
  kV.AddFieldDef("Count", TFieldType::ftInteger);
  kV.CreateTable();

  // kReport has kT's names with the totals as text.
  kReport.AddFieldDef("GID", TFieldType::ftInteger);
  for (const char *name : DetailTotals)
    kReport.AddFieldDef(name, TFieldType::ftString, 10);
  kReport.CreateTable();

  for (const TLocalColumn &column : LocalColumns)
    kbmLocal.AddFieldDef(column.name, column.type, column.size);
  // fondDop is not taken from a kTb field of that name; copyKtb computes it.
  kbmLocal.AddFieldDef("fondDop", TFieldType::ftSmallint);
  kbmLocal.CreateTable();
}

std::string Tdmd::Convert(const std::string &text) {
  // Counted in the code page, so that a letter of several UTF-8 bytes is one "!".
  std::string plain = rtl::Utf8ToCp1250(rtl::RemoveCzechDiacritics(text));
  // Any byte above 0x80 left in the code page becomes '!', so the text holds plain letters only.
  for (char &c : plain)
    if (static_cast<unsigned char>(c) > 0x80)
      c = '!';
  return rtl::Cp1250ToUtf8(plain);
}

void Tdmd::CopyFondy() {
  CopyEachRow(kVysF, kVysFon, [this] {
    kVysF.FieldByName("NAME").SetAsString(Convert(kVysFon.FieldByName("FONDNAME").AsString()));
    for (const char *name : FundTexts)
      kVysF.FieldByName(name).SetAsString(kVysFon.FieldByName(name).DisplayText());
    kVysF.FieldByName("Svatek").SetAsString(kVysFon.FieldByName("Sv").DisplayText());
    kVysF.FieldByName("foPlan").SetAsString(AsTime(kVysFon.FieldByName("foPlan")));
    for (const char *name : FundCounts)
      kVysF.FieldByName(name).SetValue(kVysFon.FieldByName(name).AsValue());
    kVysF.FieldByName("SvatekI").SetValue(kVysFon.FieldByName("SvI").AsValue());
  });
}

void Tdmd::CopySummary() {
  CopyEachRow(kV, kVysledky, [this] {
    kV.FieldByName("PKEY").SetValue(kVysledky.FieldByName("PKEY").AsValue());
    kV.FieldByName("NAME").SetAsString(Convert(kVysledky.FieldByName("NAME").AsString()));
    // The value is written as hours:minutes text, and the name in plain letters.
    kV.FieldByName("VALUEs").SetAsString(AsTime(kVysledky.FieldByName("VALUE")));
    kV.FieldByName("Count").SetValue(kVysledky.FieldByName("Count").AsValue());
  });
}

void Tdmd::copyReport() {
  // Each float total becomes hours:minutes text for the report.
  CopyEachRow(kReport, kT, [this] {
    kReport.FieldByName("GID").SetValue(kT.FieldByName("GID").AsValue());
    for (const char *name : DetailTotals)
      kReport.FieldByName(name).SetAsString(AsTime(kT.FieldByName(name)));
  });
}

void Tdmd::copyKtb() {
  kbmLocal.EmptyTable();
  // Starts at kTb's current row, not its first, so the caller positions the cursor.
  for (; !kTb.Eof(); kTb.Next()) {
    const int64_t bUcet = kTb.FieldByName("bUcet").AsInteger();
    // A row is kept when bUcet is 1, 2 or 5, when PRAZDNYDEN is 1, or when bEdit is above 3. bUcet
    // 3, PRAZDNYDEN 0 and bEdit 2 is skipped; the same row with bEdit 4 is kept.
    if (bUcet != 1 && bUcet != 2 && bUcet != 5 && kTb.FieldByName("PRAZDNYDEN").AsInteger() != 1 &&
        kTb.FieldByName("bEdit").AsInteger() <= 3)
      continue;
    kbmLocal.Append();
    for (const TLocalColumn &column : LocalColumns) {
      memtable::TField &from = kTb.FieldByName(column.from ? column.from : column.name);
      memtable::TField &to = kbmLocal.FieldByName(column.name);
      switch (column.copy) {
      case TLocalCopy::Value:
        to.SetValue(from.AsValue());
        break;
      case TLocalCopy::Text:
        to.SetAsString(Convert(from.DisplayText()));
        break;
      case TLocalCopy::Time:
        to.SetAsString(AsTime(from));
        break;
      }
    }
    // The added fund is taken only when the lunch is at most one minute (1/1440 of a day). OBED 0
    // gives fondPricitani; a 30-minute lunch (about 0.0208) gives 0.
    kbmLocal.FieldByName("fondDop").SetAsInteger(kTb.FieldByName("OBED").AsFloat() <= 1.0 / 1440
                                                     ? kTb.FieldByName("fondPricitani").AsInteger()
                                                     : 0);
    kbmLocal.Post();
  }
}

// Bound in the constructor as kBazen's AfterPost hook.
void Tdmd::kBazenAfterPost(memtable::TkbmMemTable &) {}

} // namespace web
