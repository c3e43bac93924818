// The data module of the web application: the connection to the attendance database with its one
// transaction, the settings of vk.ini, and the two callbacks through which model and engine
// objects run selects and statements. The server holds exactly one for its whole life.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/InitUnit2.h"
#include "core/aCalTime.h"
#include "core/aGroup.h"
#include "core/aIniFile.h"
#include "core/aLogin.h"
#include "core/aShad.h"
#include "engine/aAutoSaldo.h"
#include "engine/aGround.h"
#include "engine/aMoRe.h"
#include "engine/aNpp150.h"
#include "engine/aPrescas.h"
#include "engine/aPrevodSalda.h"
#include "engine/aResTypes.h"
#include "engine/aSaldoFinish.h"
#include "engine/aShift.h"
#include "engine/aShiftPriority.h"
#include "engine/aTLD.h"
#include "engine/aTestPritomnosti.h"
#include "engine/eFondy.h"
#include "engine/shadow.h"
#include "platform/db/query.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/object.h"
#include "platform/xls/workbook.h"

namespace web {

// The balance carry-over of ravk, made by the module's start and kept until the program ends;
// ravkservice has none.
extern std::unique_ptr<engine::TPrevodSalda> fPrevodSalda;

class Tdmd : public rtl::TObject {
public:
  // Reads vk.ini in `folder` and opens the database. Any failure raises rtl::Exception
  // "Nelze se pripojit k <database> [srv:<reason>] ".
  explicit Tdmd(const std::filesystem::path &folder);
  // The module as the server starts it: created, then AfterStart. Any failure raises the same
  // "Nelze se pripojit k ..." message.
  static std::unique_ptr<Tdmd> Start(const std::filesystem::path &folder);

  // Where vk.ini and morvex.ini are.
  const std::filesystem::path &SettingsFolder() const { return fSettingsFolder; }
  ~Tdmd() override;

  // Runs the select in fTemp and reloads kmDataSet from it, structure and properties included;
  // the table's earlier content is gone even when the result is empty.
  void DoDataSet(rtl::TObject *Sender, const std::string &sql, memtable::TkbmMemTable &kmDataSet);
  // Both execute one statement through eq; errors reach the caller.
  void DoSql(rtl::TObject *Sender, const std::string &sql);
  void DoExecSql(rtl::TObject *Sender, const std::string &sql);
  // Commits the open transaction and starts it again, executes the statement with its parameters
  // and commits it retaining. True when it ran; a database error propagates and leaves the
  // transaction started, so the next eq commits it. Between DoTransaction's Start and its Commit
  // or Rollback it only executes the statement, in that held transaction.
  bool eq(const std::string &sql, const std::vector<memtable::Value> &params = {});
  // The evaluator's OnTransaction. Start commits what is open and starts the transaction that
  // holds the following statements; Commit commits it retaining; Rollback rolls back what is
  // held and starts a new transaction. Database errors reach the caller: a failed Commit keeps
  // the statements held for the Rollback, a failed Start or Rollback holds nothing.
  void DoTransaction(rtl::TObject *Sender, core::TTransactionStep Step);
  // Writes a user's new password; the password is a bound value, never part of the text.
  bool ZmenHeslo(int ALgNum, const std::string &APassword);
  // Opens the connection again when it was lost (the database server restarted, or the network
  // failed): the loaded tables and the objects built on them stay as they are. A lost connection
  // and its return are told to the server's operator. While the database cannot be reached it
  // raises rtl::Exception "Nelze se pripojit k <database> [srv:<reason>] ". One round trip to the
  // server when the connection stands.
  void CheckConnection();

  // Creates and wires the model and engine objects and loads their tables, in the order they
  // depend on each other. Database errors reach the caller.
  void AfterStart();
  // A successful login of user ALgNum: the tables other programs maintain are read again (so a
  // changed working time, a new person or a new fund apply from this login on), then the group
  // model builds the user's view. Only the administrator's absent list names every person; any
  // other user's names his own persons. No earlier evaluation can be downloaded after it.
  void Prihlaseni(int ALgNum);
  // Reads again what the module loaded at start: the users with their rights (for the login check
  // and both evaluators' editor names), the person pool, the terminals, the funds, the users table
  // of the month evaluation, both parameter lists (in place, as the evaluators hold them),
  // the rounding table, the overtime transfers of this year, the automatic-balance groups, the
  // balancing-period ends and the NPP150 persons. Database errors reach the caller.
  void ReloadTables();
  // The first stage of AfterStart: the group model, the parameters, the users and the loads.
  void CreateDbRelated();

  // Loads the person pool and attaches the group model's persons table to it, with its indexes.
  void loadBazen();
  // Loads the probes with their terminals' names. Any failure is told to the server's operator and
  // the start or login goes on with what kSondy held before.
  void kSo();
  // Loads the users and their rights into the login check and the users model.
  void ReloadSHAD();
  // The users model's callback after a user was added.
  void DoNewUser(rtl::TObject *Sender, const std::string &ANewUser);
  // Loads the active terminals and their probes into the terminal list.
  void ReloadBrany();
  // Loads the fund definitions.
  void NactiFondy();

  // The group model's OnMultiCreate listener: the shift priorities take the new groups. Raises
  // rtl::Exception when the sender is not a group model.
  void DoLoadShiftPriority(rtl::TObject *Sender);
  // The month evaluator's finish: copies the overtime transfers, the fund sums, the cross table
  // and the results of the evaluation into the module's tables and gives them display texts.
  void DotaFinish(rtl::TObject *Sender);
  // The shift evaluator's finish: copies its results, fund sums and shift table, with the same
  // display texts as after a month evaluation.
  void DoFinalShift(rtl::TObject *Sender);
  // The month's detail line: a negative Gid empties kT, any other replaces that person's row.
  void DoDetailRadek(const engine::RFinType &AResLine);
  // Gives kVysledky and kVysFon their display texts (hours:minutes, day counts without zeros).
  // A reload of either table drops them. A field the table lacks raises the table's error.
  void NastavCalculated(bool Enable);
  void doGetTime(memtable::TField &Sender, std::string &Text, bool DisplayText);
  void DoGetDEN(memtable::TField &Sender, std::string &Text, bool DisplayText);
  void DoGetPLAN(memtable::TField &Sender, std::string &Text, bool DisplayText);
  void DoGetDny(memtable::TField &Sender, std::string &Text, bool DisplayText);

  // Operations of the module that no page uses.
  void ReloadFromDb();
  // The first day of ADate's month and the end of its last day.
  static void NastavMesic(rtl::TDateTime ADate, rtl::TDateTime &AStart, rtl::TDateTime &AEnd);
  // Evaluates the current month for every person of group APsid, telling OnBar the progress.
  void ExportSkupiny(int APsid);
  void DoCancel();
  // The person of the pool with that chip, or -1.
  int FindGidFromCip(const std::string &CIP);
  // The person of the pool with that personal number, or -1.
  int FindGid(const std::string &PID);
  void SetGlobal(engine::TGlobal *AValue) { fGlobal = AValue; }
  // "dateFrom" and "dateTo" give the month period's bounds as dates; other names leave Value.
  void frxReportGetValue(const std::string &VarName, memtable::Value &Value);
  // The text in plain letters: Czech letters lose their diacritics, any other character above
  // code 0x80 of code page 1250 becomes "!" (one for each character), and a character that code
  // page lacks becomes "?".
  static std::string Convert(const std::string &text);
  // Copies for the display tables; each empties its target first. The fund sums into kVysF and
  // the results into kV, with names in plain letters and figures as hours:minutes; the detail
  // lines of kT into kReport as hours:minutes.
  void CopyFondy();
  void CopySummary();
  void copyReport();
  // The rows of kTb from its current row to its end that a printed sheet shows (day totals,
  // holidays, empty days and edited rows) into kbmLocal, as plain-letter texts.
  void copyKtb();
  // The pool's after-post handler: a posted person needs nothing more.
  void kBazenAfterPost(memtable::TkbmMemTable &DataSet);

  // The clock of every object that asks for the time; tests set it before AfterStart.
  rtl::Clock fNow = rtl::Now;
  bool fRejFondy = false;
  bool fTerminated = false;
  rtl::TNotifyEvent fOnCancel;
  std::function<void(int AStep)> fOnBar;
  // The program's folder.
  std::filesystem::path fDlfName;

  // Settings of vk.ini.
  bool AllowSaldoTransfer = false;
  bool ResetSaldo = false;
  bool EnaGroupPerson = false;
  int ComPort = 10;
  std::string PrintFilter;

  db::TIBDatabase fdb;
  db::TIBTransaction fTr{fdb};
  db::TIBQuery fTemp{fTr, "fTemp"};
  db::TIBQuery pQuery{fTr, "pQuery"};
  // The shift evaluator runs its punch selects in it.
  db::TIBQuery fRegister{fTr, "fRegister"};

  memtable::TkbmMemTable kBazen{"kBazen"};
  memtable::TkbmMemTable kTid{"kTid"};
  memtable::TkbmMemTable kSondy{"kSondy"};
  memtable::TkbmMemTable kfondy{"kfondy"};
  memtable::TkbmMemTable kShad{"kShad"};
  memtable::TkbmMemTable kTb{"kTb"};
  memtable::TkbmMemTable kT{"kT"};
  memtable::TkbmMemTable kVysledky{"kVysledky"};
  memtable::TkbmMemTable kVysFon{"kVysFon"};
  memtable::TkbmMemTable kCro{"kCro"};
  memtable::TkbmMemTable kSmeny{"kSmeny"};
  memtable::TkbmMemTable kmPrijato{"kmPrijato"};
  memtable::TkbmMemTable kmOdeslano{"kmOdeslano"};
  // Display tables, filled only by the copies above; kGT and kFb have no filler and stay empty.
  memtable::TkbmMemTable kGT{"kGT"};
  memtable::TkbmMemTable kbmLocal{"kbmLocal"};
  memtable::TkbmMemTable kReport{"kReport"};
  memtable::TkbmMemTable kV{"kV"};
  memtable::TkbmMemTable kVysF{"kVysF"};
  memtable::TkbmMemTable kFb{"kFb"};

  std::unique_ptr<core::TGroup> fGroup;
  std::unique_ptr<core::TPar> fDatPar;
  std::unique_ptr<core::TPar> fIniPar;
  std::unique_ptr<core::TCal> fCal;
  std::unique_ptr<core::TIniPar> fIniCom;
  // Rounding by group and probe; the evaluators reach it through their OnDynZao callback.
  std::unique_ptr<engine::TGround> fGround;
  std::unique_ptr<core::TLogin> fLogin;
  std::unique_ptr<core::TShad> fShad;
  std::unique_ptr<engine::TSearchTLD> fSearchTLD;
  std::unique_ptr<engine::TFondyDef> fFondyDef;
  std::unique_ptr<engine::TPrescas> fPrescas;
  std::unique_ptr<engine::TAutoSaldo> fAutoSaldo;
  std::unique_ptr<engine::TSaldoFinish> fSaldoFinish;
  std::unique_ptr<engine::TNPP150> fNpp150;
  std::unique_ptr<engine::TMore> fMore;
  std::unique_ptr<engine::TWorkaday> fWorkDay;
  std::unique_ptr<engine::TShiftPriority> fShiftPriority;
  std::unique_ptr<engine::TShift> fShift;
  std::unique_ptr<engine::TTestPritomnosti> fTestPritomnosti;
  // The person and month whose evaluation kTb and the result tables hold, recorded when an
  // attendance evaluation succeeds. None while an evaluation runs, after a failed one and after a
  // login: the tables are shared by every session, so they may then hold another user's person.
  struct TEvaluated {
    int Gid = 0;
    int Year = 0;
    int Month = 0;
  };
  std::optional<TEvaluated> fEvaluated;
  // The workbook the attendance sheet export writes into and the download saves.
  std::unique_ptr<xls::Workbook> fXLS = std::make_unique<xls::Workbook>();
  xls::Workbook &XLS() { return *fXLS; }

private:
  // Loads kShad, the users table the month evaluator reads names from.
  void LoadKShad();
  // Loads the fund definitions and the terminals, as the evaluators read them.
  void LoadFundsAndTerminals();
  // The text of the field's value as hours:minutes.
  static void ShowAsTime(memtable::TField &Sender, std::string &Text);
  // The fields of the display tables that the copies fill.
  void CreateDisplayTables();

  std::filesystem::path fSettingsFolder;
  engine::TGlobal *fGlobal = nullptr;
  // The carry-over this module made and wired to itself, if any.
  engine::TPrevodSalda *fPrevodSaldaMade = nullptr;
  bool fConnectionLost = false;
  // An evaluation's statements are being held in one transaction (DoTransaction).
  bool fHeld = false;
};

} // namespace web
