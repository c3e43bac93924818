// The balance carried between months (table SALDO, ravk only). Before a month is evaluated it reads
// the person's balances of the four months before and the compensatory leave registered and
// withdrawn; after the monthly results it stores the month's balance and leave figures back. One
// instance serves the program: it holds the person and month last set and their rows of SALDO.
#pragma once

#include <cstdint>
#include <string>

#include "core/DbCallbacks.h"
#include "engine/aResTypes.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/object.h"

namespace engine {

// A month.
struct RDate {
  uint16_t Year = 0;
  uint8_t Month = 0; // 1..12
};

// One withdrawal of compensatory leave, booked to a target month (a YM).
struct RViewItem {
  int32_t Gid = 0;
  int32_t Target = 0;
  double Hours = 0;
  std::string Flag;
  double Source = 0; // the entry's date-time
  int32_t Rezi = 0;
  bool AYm = false; // booked to the evaluated month
};

// The month MinusDelta months before the month of day ADi. MinusDelta above 12 raises
// rtl::Exception "Parametr MinusDelta %d v OdectiMesice > 12".
RDate OdectiMesice(int ADi, uint8_t MinusDelta);
// The month PlusDelta months after AVal, wrapping into the next year once.
RDate PrictiMesice(RDate AVal, uint8_t PlusDelta);
// -1 when A is the earlier month, 1 when the later, 0 for the same month.
int CompareDat(RDate A, RDate B);
// The number of the month before the month of day Adi (January gives 12).
int ComputeMonth(int Adi);
// Year * 100 + month.
int YMOf(RDate AVal);

// What the month evaluator asks of the balance carry-over (ravk only). The evaluator holds a
// pointer that may be null: no carry-over then, as in ravkservice.
class TCarryOver {
public:
  virtual ~TCarryOver() = default;
  virtual RComplexSaldo GetComplexSaldo(int Gid, int Adi) = 0;
  virtual void SetDi(int Value) = 0;
  virtual void SetGid(int Value) = 0;
  virtual int YM() const = 0;
  virtual void SetLockSalda(bool Value) = 0;
  virtual double NhCor() const = 0;
  virtual double GetNPP150() = 0;
  virtual void SetNPP150(double Value) = 0;
  virtual double GetSuma150() = 0;
  virtual void SaveResult(const RResultType &Value) = 0;
  virtual bool SaveNhRegistrace(int AGid, int AYM, double ANhRegistrace) = 0;
  virtual bool SaveNhCor(int AGid, int AYM, double ANhOdecet) = 0;
};

class TPrevodSalda : public rtl::TObject, public TCarryOver {
public:
  TPrevodSalda();

  // --- Wiring ---------------------------------------------------------------------------------
  core::TOnDataSet OnDataSet;
  void setSql(core::TNotifySql Value) { fOnSql = std::move(Value); }
  // The groups table of the group model, for the group link of SetPsid.
  void SetGroup(memtable::TkbmMemTable *Value) { fkGroup = Value; }
  // The day that GetGroupSaldo counts as today.
  rtl::Clock Now = rtl::Now;

  // --- The person and month ---------------------------------------------------------------------
  // The evaluated month: the month of day Value.
  void SetDi(int Value) override;
  void SetGid(int Value) override { fGid = Value; }
  int Di() const { return fDi; }
  int Gid() const { return fGid; }
  int MFrom() const { return fMFrom; }
  int YM() const override { return fYM; }
  // A stored balance (column SALDO) is not overwritten by SaveResult.
  void SetLockSalda(bool Value) override { fLockSalda = Value; }
  bool LockSalda() const { return fLockSalda; }

  // --- Before the evaluation
  // ---------------------------------------------------------------------- Sets the person and the
  // month of day Adi, loads the person's rows from four months before on (one row per month is
  // kept: of several the newest, the others are deleted from the database), books the
  // compensatory-leave withdrawals of the evaluated month (NhCor, NPpView) and returns the window
  // of the months before. A row whose YEAR_FROM and MFROM disagree with its YM is left out with a
  // warning. Without either callback raises rtl::Exception; database errors reach the caller.
  RComplexSaldo GetComplexSaldo(int Gid, int Adi) override;
  const RComplexSaldo &ComplexSaldo() const { return fComplexSaldo; }

  // --- Figures of the person and month last set (SetGid, SetDi or GetComplexSaldo) ---------------
  // Withdrawals booked to the month, as GetComplexSaldo found them; 0 when the window was read for
  // another person or month.
  double NhCor() const override;
  // The month's NPP150 hours; 0 without a row. Reads the person's rows when those held are
  // another person's.
  double GetNPP150() override;
  // Stores the month's NPP150 hours. Raises rtl::Exception "Pred zapsanim NPP150 nastav osobu a
  // den" before a person and month are set.
  void SetNPP150(double Value) override;
  // The NPP150 hours of the year up to and including the month.
  double GetSuma150() override;

  // --- After the evaluation
  // ----------------------------------------------------------------------- Stores the monthly
  // result of person Value.Gid into the row of the month last set: the gross, correction and net
  // balance, and unless LockSalda the balance. A month without a stored row gets one, in one
  // statement that deletes any row of the month and inserts the new one with every figure the month
  // holds so far. That raises rtl::Exception "Neplatny parametr YM=%d v rutine
  // TprevodSalda.SaveResult" for a month before 2015, and "K TPrevodSalda neni pripojen callBack
  // OnSql pro spusteni insertu do DB" without OnSql, before any statement.
  void SaveResult(const RResultType &Value) override;
  const RResultType &SvResult() const { return fResultType; }

  // Compensatory leave registered, withdrawn, and NPP150 hours of person AGid in month AYM. For
  // the month last set, a month without a stored row keeps the figure until SaveResult stores
  // the row; any other missing row changes nothing. A value above 40000 (a date-time rather than
  // an amount) raises rtl::Exception "Nahradni volno odecet nema korektne odebranou datovou cast
  // %s". The result is always false.
  bool SaveNhRegistrace(int AGid, int AYM, double ANhRegistrace) override;
  bool SaveNhCor(int AGid, int AYM, double ANhOdecet) override;
  bool SaveNhRegistrace150(int AGid, int AYM, double ANhB150);

  // The person's rows as last loaded, the withdrawals by target month, GetGroupSaldo's result.
  memtable::TkbmMemTable &SaldoTab() { return fkSaldo; }
  memtable::TkbmMemTable &NPpView() { return fkNppView; }
  memtable::TkbmMemTable &NppGroupView() { return fkNppGroupView; }

  // --- Not called by the programs
  // ----------------------------------------------------------------- A withdrawal booked to month
  // ARezi of the year last set; a missing row raises rtl::Exception.
  void SaveNhOdecet(int AGid, double ANHOdecet, int ARezi);
  // The balance of the loaded row of person Gid and month number MFrom, -1 when none.
  double GetSaldo(int Gid, int MFrom);
  double GetSaldo(int ADi);
  // Every balance row of every person; without OnDataSet raises rtl::Exception.
  void LoadTabSaldo();
  // The open compensatory leave of every person from four months before Adi on, into
  // NppGroupView.
  bool GetGroupSaldo(int APsid, int Adi);
  double GetPersonSaldo(int Gid, int Adi);
  // Store the balance and lock of the current row, of the person's row, of every row.
  void SaveRow();
  void SaveGid();
  void SaveChanges();
  // Filters of the loaded rows: by group (through the groups table), by month, by person.
  void SetPsid(int Value);
  void SetPsidMfrom(int APsid, int AFrom);
  void SetSkupina(bool ShowFullGroup);
  void SetSkupinaAll(bool Value);
  void SetFullFilter(int AGid, int AFrom);
  int PSID() const { return fPsid; }
  bool Skupina() const { return fSkupina; }

private:
  void Select(const std::string &sql, memtable::TkbmMemTable &table);
  void Exec(const std::string &sql);
  void LoadRows(const std::string &sql);
  void LoadPerson(int gid, int ym0);
  void DuplicitaMesicu(memtable::TkbmMemTable &AKSaldo);
  void RecalcRezi(int Agid, RDate ABefDat, int CurrYear, int CurrMonth);
  int CompareWithDataSet(RDate ABefDat);
  bool Radek(int gid, int ym, bool create);
  bool Stored();
  void CheckAmount(double value);
  bool NhRow(int AGid, int AYM, double value);
  void PrepareToSave(const RResultType &Value);
  void SaveFloatSaldo(double ASaldo, double ACor);
  void ModifySaldo(double ASaldo);
  void AddSaldo(int AMFrom, const RResultType &Value);

  memtable::TkbmMemTable fkSaldo{"fkSaldo"};
  memtable::TkbmMemTable fkCor{"fkCor"};
  memtable::TkbmMemTable fkNppView{"fkNppView"};
  memtable::TkbmMemTable fkm{"fkm"};
  memtable::TkbmMemTable fkNppGroupView{"fkNppGroupView"};
  memtable::TkbmMemTable *fkGroup = nullptr;
  core::TNotifySql fOnSql;

  int fGid = -1;
  int fMFrom = -1;
  int fYearFrom = 0;
  int fYM = 0;
  int fDi = 0;
  // Whose rows fkSaldo holds, and from which month on; -1 when not one person's.
  int fRowsGid = -1;
  int fRowsFrom = 0;
  // The withdrawals booked to a month, and whose they are.
  double fNhCor = 0;
  int fNhCorGid = -1;
  int fNhCorYM = 0;
  RResultType fResultType;
  RComplexSaldo fComplexSaldo;
  bool fLockSalda = false;
  int fPsid = 1;
  bool fSkupina = false;
};

} // namespace engine
