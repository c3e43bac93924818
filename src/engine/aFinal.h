// The monthly results: fed the day rows of one person and period, they keep running sums and then
// write one result row per figure (worked time, plan, funds, balance, overtime transfers, weekend,
// holiday, afternoon and night work, lunches, meal vouchers) with a record of the main figures.
// Fund rows go on to the fund sums; weekend and holiday work come from the cross table.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/aBase.h"
#include "engine/aFondy.h"
#include "engine/aResTypes.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/exceptions.h"

namespace engine {

class TGlobal;
class TMore;

class EVysledky : public rtl::Exception {
  using rtl::Exception::Exception;
};

// Told of a figure: the operation's code, the hours (a day fraction) and the days behind them.
using TOnVari = std::function<void(int ACodeOperation, double AHours, int ADays)>;

class TVysledky : public core::TBaseTab {
public:
  // kTb is the day-row table that the results are fed from, dsFondy the fund definitions; neither
  // is owned. The result table is open and empty, its rows ordered by person and key.
  TVysledky(memtable::TkbmMemTable &kTb, memtable::TkbmMemTable &dsFondy);

  // --- Wiring ----------------------------------------------------------------------------------
  // The context must be set before any row is fed; not owned.
  TGlobal *Gl() const { return fGlobal; }
  void Setglobal(TGlobal *Value);
  // The cross table that weekend and holiday work is read from; not owned.
  void SetKCro(memtable::TkbmMemTable *Value) { fkCro = Value; }
  memtable::TkbmMemTable *kBazen() const { return fBazen; }
  void SetBazen(memtable::TkbmMemTable *Value) { fBazen = Value; }
  void SetMore(TMore *Value) { fMore = Value; }
  TMore *More() const { return fMore; }
  // The result table; SetKm puts another in its place.
  memtable::TkbmMemTable &kVys() { return *fkm; }
  void SetKm(std::unique_ptr<memtable::TkbmMemTable> Value) { fkm = std::move(Value); }
  // The fund-sum table.
  memtable::TkbmMemTable &getFondy() { return faFondy->Table(); }
  TFondy &Fondy() { return *faFondy; }

  // --- Figures set from outside ----------------------------------------------------------------
  double PrijatyPrescas() const { return fPrijatyPrescas; }
  void SetPrijatyPrescas(double Value) { fPrijatyPrescas = Value; }
  double OdeslanyPrescas() const { return fOdeslanyPrescas; }
  void SetOdeslanyPrescas(double Value) { fOdeslanyPrescas = Value; }
  double NPP150() const { return fNpp150; }
  void SetNPP150(double Value) { fNpp150 = Value; }
  double SumNhb150() const { return fSumNhb150; }
  void SetSumNhb150(double Value) { fSumNhb150 = Value; }
  bool RidiciPracovnik() const { return fRidiciPracovnik; }
  void SetRidiciPracovnik(bool Value) { fRidiciPracovnik = Value; }
  double NPPReg() const { return fNppReg; }
  void SetNPPReg(double Value) { fNppReg = Value; }
  double NppVyb() const { return fNppVyb; }
  void SetNppVyb(double Value) { fNppVyb = Value; }
  bool ZapoctiPrescas() const { return fZapPrescas; }
  void SetZapoctiPrescas(bool Value) { fZapPrescas = Value; }
  bool VaVe() const { return fVaVe; }
  void SetVaVe(bool Value) { fVaVe = Value; }
  double VaVePlan() const { return fVaVePlan; }
  void SetVaVePlan(double Value) { fVaVePlan = Value; }
  // The balance erased at the end of a balancing period.
  void CorFinSaldo(double AValue) { fVymazaneSaldo = AValue; }
  void SetSaldo(double Value) { FSaldo = Value; }
  void SetPrevedenSaldo(double Value) { fPrevedeneSaldo = Value; }
  void SetProplaceneSaldo(double Value) { fProplatitPrescas = Value; }
  TOnVari OnVari;

  // --- Figures ---------------------------------------------------------------------------------
  double foDen() const { return fondDen; }
  double PrE1() const { return pre; }
  double Saldo() const { return FSaldo; }
  const RResultType &ResType() const { return fResType; }
  // The period's plan and working days; raise as PrictiFondy without a context.
  double GetPlan();
  int getPracDnu();

  // --- Feeding and writing ---------------------------------------------------------------------
  // Adds the current row of kTb to the sums. A fund row without a context raises EVysledky
  // "Global je nil", after its own sums are added.
  void AddBUcet2();
  // The older, smaller sum of a row: day totals and counted fund rows of kind 2.
  void AddBUcet();
  // Adds the current row of kTb, a fund row, to the fund sums.
  void PrictiFondy();
  // Reads the person's weekend and holiday work from the cross table; false, with nothing
  // changed, when the person has no row there. Raises "TVysledky.kCro neni pripojen" without a
  // cross table.
  bool PripravSoNeSv();
  // Appends the person's result rows and fills ResType, then clears the sums. Without a cross
  // table it raises after the rows up to key 17.
  void ZapisVysledky();
  void ClearVysledky();
  // Feeds the whole of kTb in its order and writes one block of results per run of rows of one
  // person, moving the context to each person in turn; back on the first row at the end.
  void PrepareGID();
  // Empties the result table, feeds every row of kTb and writes once; kTb stays on its row.
  void Prepare();
  void doGetTime(memtable::TField &Sender, std::string &Text, bool DisplayText);

  // --- Reading back ----------------------------------------------------------------------------
  // Value of the person's result row of that key; a missing row raises EVysledky.
  double MapIdxToDouble(int gid, int key);
  // The figures of keys 1 to 10 in the order of the record's first ten figures, and the working
  // days when AGid is the context's person. Raises "Osoba s Gid=%d neexistuje v tabulce vysledky"
  // for a person without results, "Ze zadanych udaju nelze zjistit poc. pracovnich dnu
  // gid(%d)<>AGid(%d)" for another person than the context's.
  void GetRestructure(int AGid, RResultType &OResType);
  // Writes gids (surname, first name and title) and pid of every row of the table from the
  // persons table; "Nenalezen" and an empty pid for a person it does not hold.
  void DoplnJmenaOsob(memtable::TkbmMemTable &table, memtable::TkbmMemTable &persons);
  void DoplnJmenaOsob_RozpisSmen(memtable::TkbmMemTable &persons);

private:
  void CreateMeta();
  // The context; EVysledky "Global je nil" without one.
  TGlobal &Global();
  // The cross table; "TVysledky.kCro neni pripojen" without one.
  memtable::TkbmMemTable &Cro();
  void SetZero();
  void AddLine(int pkey, std::string_view name, double value, std::optional<int> count,
               bool visible = true, bool bold = false);
  bool FindResult(int gid, int key);

  std::unique_ptr<TFondy> faFondy;
  memtable::TkbmMemTable *fkTb;
  memtable::TkbmMemTable *fkCro = nullptr;
  double fondDen = 0;
  double fondPlan = 0;
  double FPlan = 0;
  double FSaldo = 0;
  bool fZapPrescas = false;
  double pre = 0;
  double fSoucet = 0;
  double fobed = 0;
  double fobedCelkem = 0;
  double delta_obed = 0;
  double fOdebrany_prescas = 0;
  double fPrijatyPrescas = 0;
  double fOdeslanyPrescas = 0;
  double fModerovanyPrescas = 0;
  double fNoc = 0;
  int fNoci = 0;
  double fNocObed = 0;
  int fNocObedi = 0;
  double fOdp = 0;
  int fOdpi = 0;
  double fOdpObed = 0;
  int fOdpObedi = 0;
  double fPrevedenyPrescas = 0;
  double fStatniSvatek = 0;
  int fStatniSvateki = 0;
  int sci = 0;
  int obi = 0;
  int foDeni = 0;
  int foPlani = 0;
  int fOdpracovanychDnu = 0;
  bool fVaVe = false;
  double fVaVePlan = 0;
  TGlobal *fGlobal = nullptr;
  RResultType fResType;
  TMore *fMore = nullptr;
  memtable::TkbmMemTable *fBazen = nullptr;
  double fSo = 0, fNe = 0, fSv = 0;
  int fSoi = 0, fNei = 0, fSvi = 0;
  double fPrevedeneSaldo = 0;
  double fVymazaneSaldo = 0;
  double fProplatitPrescas = 0;
  double fSumNhb150 = 0;
  double fNpp150 = 0;
  bool fRidiciPracovnik = false;
  double fNppReg = 0;
  double fNppVyb = 0;
  int fStravenky = 0;
};

// The monthly results of the last month evaluation; the month evaluator replaces them with each
// evaluation and the data module reads them afterwards.
extern std::unique_ptr<TVysledky> fVys;

} // namespace engine
