// The month evaluator: one person over one period, normally a calendar month, for every group that
// does not compute shifts. It reads the person's punches and fund entries, walks the days and
// writes the day rows of kTb: the punches completed into pairs of arrival and departure, error
// rows where pairing fails, day totals, fund rows, holiday and empty-day rows. In ravk it opens
// the month with the balance carried in and may write a paid-out overtime entry. A second pass
// then applies lunch funds, rounding, overtime cuts, running totals and the end of a balancing
// period, marks the rows that the print filter shows, and the monthly results are written.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/DbCallbacks.h"
#include "core/InitUnit2.h"
#include "core/aCalTime.h"
#include "core/aIniFile.h"
#include "core/cGroupTypes.h"
#include "engine/aAutoSaldo.h"
#include "engine/aFinCros.h"
#include "engine/aFondyInsert.h"
#include "engine/aNpp150.h"
#include "engine/aPrescas.h"
#include "engine/aPrevodSalda.h"
#include "engine/aResTypes.h"
#include "engine/aSaldoFinish.h"
#include "engine/aTableTypes.h"
#include "engine/global.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/object.h"

namespace engine {

using TOnDetailRadek = std::function<void(const RFinType &AResLine)>;
using TNotifyEvent = std::function<void(rtl::TObject *Sender)>;

class TWorkaday : public rtl::TObject {
public:
  // Now gives the current date, which decides whether a month lies in the future.
  explicit TWorkaday(rtl::Clock Now);
  ~TWorkaday() override;

  // --- Wiring (the data module's) --------------------------------------------------------------
  void SetShadTable(memtable::TkbmMemTable *Value) { fkShad = Value; }
  void SetOsoby(memtable::TkbmMemTable *Value) { fkOsoby = Value; }
  void SetIniPar(core::TPar *Value) { fIniPar = Value; }
  void SetKtb(memtable::TkbmMemTable *Value) { fKtb = Value; }
  memtable::TkbmMemTable *ktb() const { return fKtb; }
  void SetKBazen(memtable::TkbmMemTable *Value) { fkBazen = Value; }
  void SetKFondy(memtable::TkbmMemTable *Value) { fkFondy = Value; }
  void SetPrevPrescas(TPrescas *Value) { fPrevPrescas = Value; }
  void SetCalendar(core::TCal *Value) { fCal = Value; }
  void SetAutoSaldo(TAutoSaldo *Value) { fAutoSaldo = Value; }
  void SetNpp150(TNPP150 *Value) { fNpp150 = Value; }
  void SetIniCom(core::TIniPar *Value) { fIniCom = Value; }
  void SetResetSalda(bool Value) { fResetSalda = Value; }
  void SetSaldoFinish(TSaldoFinish *Value) { fSaldoFinish = Value; }
  // The balance carry-over; null (the default) carries nothing.
  void SetPrevodSalda(TCarryOver *Value) { fPrevodSalda = Value; }
  core::TOnDataSet OnDataSet;
  core::TNotifySql OnSql;
  // Brackets what an evaluation in ravk writes (the paid-out entry and the month's balance) in
  // one transaction; without it each statement stands on its own.
  core::TOnTransaction OnTransaction;
  TNotifyEvent OnFinish;
  TOnDetailRadek OnDetailRadek;
  TOnDynZao OnDynZao;
  bool RejFondy() const { return fRejFondy; }
  void SetRejFondy(bool Value) { fRejFondy = Value; }

  // The context and cross table of the last evaluation.
  TGlobal *Global() const { return fGlobal.get(); }
  TCrosTable *CrosTable() const { return fCrosTable.get(); }

  // --- The driver ------------------------------------------------------------------------------
  // Evaluates person gid over the days of dtOd..dtDo (whatever their times of day); tid above 0
  // takes only that terminal's punches. False, with nothing done, when the person is not in the
  // person pool. Any exception leaves kTb's controls enabled, the temporary tables freed and
  // reaches the caller. With the balance carry-over in ravk its writes are one transaction
  // (OnTransaction): an exception rolls them back, so the stored balance stays as it was.
  bool InsertEvents(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid, int tid, rLine &Res);
  void EmptyDetailRadek();
  static void VymazFinType(RFinType &line);
  static void ClearUcet(SumaLine &Suma);
  // The second pass over person gid's rows of kt. Raises "Cannot locate gid(%d) in
  // PrepisVypocty2" when the person has none, and "shadow.PrepisVypocty2.OnDetailRadek is not
  // assigned" without OnDetailRadek.
  void PrepisVypocty2(int gid, TFondVypocty &fv, TGlobal &gl, memtable::TkbmMemTable &kt);
  // Marks one row of each day that the print filter would not show; "Den di=%d nebyl nalezen"
  // for a day without any row.
  void RafinujTisk(int gid, int odI, int doI);

  // --- Punches and pairing of a day --------------------------------------------------------------
  // Load the punches into fkRegister and the fund entries into fTemp; "shadow.workday.
  // selectRegisterGid OnDataSet not assigned" without OnDataSet.
  void SelectRegisterGid(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid);
  void SGidTid(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid, const std::string &tids);
  void SGidHr(rtl::TDateTime dtOd, rtl::TDateTime dtDo, const std::string &gids);
  // Appends the fund rows of day di; true when at least one was appended.
  bool InsertSpecial(int di, SumaLine &Suma, bool bUcetFlag);
  // Appends the punches, pairs, error rows and day total of day di; tid above 0 keeps to that
  // terminal.
  bool VlozUdalosti(int di, SumaLine &Suma, int tid);
  void Basic(rLine &Res);
  void JS2(std::string &sonda, int &vliv);
  void Vloz_Chybu(double dt, TAkce akce);
  long double OmP(long double &prichod, long double &odchod);
  void Vloz_Total(int di, SumaLine &Suma);
  // Cuts overtime up to UrizniPrescasVal back to the working time; cut receives what was cut.
  long double DenUrizniPrescas(int di, double den, double &cut);
  bool VlozSvatek(bool append, int di, SumaLine &Suma);
  bool VlozPrazdnyDenRespFond(int di, SumaLine &Suma);
  // ravk only: the carry-over row, the paid-out entry and whether one exists.
  void Saldo_MinMesic(int di, const SumaLine &Suma);
  // Writes the paid-out overtime entry into REGISTER; cs.proplatitNh is the entry's time, the
  // first day of the period plus the amount. Nothing without OnSql.
  void ProplatSaldo(const RComplexSaldo &cs);
  bool ExistujeProplaceneSaldo();
  void Filter(bool JenVysledky);
  void FilterGid(bool JenVysledky, int gid);
  void ReSetMore() {}

  // --- Bulk evaluation, which nothing in the system runs
  // ------------------------------------------ Evaluates the persons of a comma-separated list over
  // one period into kTb, one after the other, with a closing row per person; the persons of the
  // list without punches get empty-day rows. A person missing from the pool raises EInsertException
  // (message 33); stopped by Terminated; "Shadow.HromadneGID is not assigned" without OnFinish.
  void HromadneGID(rtl::TDateTime f, rtl::TDateTime t, const std::string &GIDS, int total);
  bool VlozFinGid(const SumaLine &Suma, int gid);
  void VlozNemocneOsoby(int odI, int doI, const std::string &done, const std::string &all,
                        const SumaLine &Suma);
  void RozlozGid() {}
  void RozlozTID() {}
  bool Terminated() const { return fTerminated; }
  void SetTerminated(bool Value) { fTerminated = Value; }

  // The tables of the current evaluation, for the tests of single operations.
  memtable::TkbmMemTable *kRegister() const { return fkRegister.get(); }
  memtable::TkbmMemTable *Temp() const { return fTemp.get(); }

private:
  friend class TEvaluationScope;

  memtable::TkbmMemTable &Ktb() const;
  TGlobal &G() const;
  // A new context, cross table, monthly results and automatic funds for person gid.
  void PrepareEvaluation(int gid, int odI, int doI);
  void NewContext(int gid, int odI, int doI);
  void NewFunds(int odI, int doI);
  // The overtime transfers of the month into the monthly results.
  void Transfers(int gid, int odI);
  // The fund-entry select; runs again after the paid-out entry is written.
  void SelectFondy();
  void Select(const std::string &sql, memtable::TkbmMemTable &table);
  void RequireOnDataSet() const;
  // One day of the day loop.
  void EvaluateDay(int di, SumaLine &S);
  // Step of the driver: the balance carried in and the paid-out overtime.
  void CarryIn(int gid, int odI, SumaLine &S);
  void SaveBalance(int gid, const SumaLine &S, int psid);
  // The second pass on a day total or holiday row; returns the day's overtime.
  long double UpravDen(RFinType &L, long double &T, const std::string &N, const std::string &W,
                       TFondVypocty &fv, TGlobal &gl);
  // The second pass on a fund row whose amount is amount (before the sign of a negative fund).
  void UpravFond(RFinType &L, long double &T, const std::string &N, const std::string &W,
                 TGlobal &gl, long double amount);
  void ZpracujChyby();
  // Removes diacritics when the evaluator converts names.
  std::string Ascii(const std::string &text) const;

  rtl::Clock fNow;
  std::unique_ptr<TGlobal> fGlobal;
  std::unique_ptr<TFondVypocty> foVyp;
  TSaldoFinish *fSaldoFinish = nullptr;
  bool fConvertToASCII = true;
  bool fKonecSpecial = false;
  memtable::TkbmMemTable *fKtb = nullptr;
  std::unique_ptr<memtable::TkbmMemTable> fTemp;
  std::unique_ptr<memtable::TkbmMemTable> fkRegister;
  memtable::TkbmMemTable *fkBazen = nullptr;
  memtable::TkbmMemTable *fkFondy = nullptr;
  memtable::TkbmMemTable *fkShad = nullptr;
  memtable::TkbmMemTable *fkOsoby = nullptr;
  TPrescas *fPrevPrescas = nullptr;
  core::TCal *fCal = nullptr;
  bool fTerminated = false;
  bool fRejFondy = false;
  core::TPar *fIniPar = nullptr;
  core::RGroundRec fGroundRec;
  std::unique_ptr<TCrosTable> fCrosTable;
  TAutoSaldo *fAutoSaldo = nullptr;
  bool fResetSalda = false;
  TNPP150 *fNpp150 = nullptr;
  core::TIniPar *fIniCom = nullptr;
  TCarryOver *fPrevodSalda = nullptr;
  std::string fFondySql; // the last fund-entry select
};

} // namespace engine
