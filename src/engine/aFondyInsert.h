// Automatic funds. Some probes of some terminals are fund triggers: a punch there (a button for a
// visit to the doctor, a lunch button) also starts a fund, an absence time that the evaluation
// computes and inserts among the person's day rows. FONDYCROSS says which probe triggers which
// fund and by which logic its span is found. TFondNastaveni holds those settings; TFondVypocty
// registers the punch rows of one evaluation as they are written and afterwards runs one pass that
// applies each trigger's logic, inserts the fund rows, keeps the per-day fund totals (TFondSuma)
// and adds an error row where a logic fails.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DbCallbacks.h"
#include "core/DynamicArrays.h"
#include "engine/global.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

// The logic of a fund setting, in the order of its kind numbers. bFinSou is never produced.
enum class lOf { bNull, bBtw, bFin, bAdd, bBotm, bTop, bObed, bPlov, bFinSou, bSluzba };

// One fund setting as loaded from FONDYCROSS and FONDYRES; during the pass also the working copy
// of the trigger being processed, with the fields below `iv` set per trigger.
struct FondLogic {
  lOf finTyp = lOf::bNull;
  bool bBtw = false;  // cToEv > 0: from the trigger to the next punch
  bool bFin = false;  // cToEndDay > 0: to the end of the day's working time
  bool bAdd = false;  // adTime > 0: a fixed duration
  bool bBotm = false; // cToEndTime > 0: to a time of day
  bool bTop = false;  // iPrichod > 0: from a time of day
  bool bObed = false; // obed > 0: a lunch fund (also the lunch part that logic 2 writes)
  bool bPlov = false; // iPlovouci > 0: floating time
  bool bSluzba = false;
  long double vAdd = 0;             // cTime: a duration
  long double vBotm = 0;            // cOdchod: an end time of day
  long double vTop = 0;             // cPrichod: a start time of day
  long double vPlovPR1 = 0;         // plovPR1: start of floating time
  long double vPlovPR2 = 0;         // plovPR2: loaded, used by no logic
  long double vPlovOdchod = 0;      // plovOdchod: end of floating time
  std::string JmenoSondy;           // the fund's name, written into the fund row's TLD
  int PricitejKFondu = 0;           // 1 or more: the fund counts
  bool DopocitejDen = false;        // logic 1 also fills the rest of the working day
  bool DopocitejDoPrichodu = false; // logic 1 also applies floating time to the next punch
  bool PlusDen = false;             // the fund adds to the day
  bool MinusPlan = false;           // the fund lowers the plan
  bool Stravenky = false;           // a fund day earns a meal voucher
  int StravenkyInt = 0;
  bool Sluzba = false;
  bool cToVliv = false;    // a lunch ends at the next punch with an influence
  bool Obed = false;       // set only while logic 2 writes its lunch part
  bool ObedKFondu = false; // logic 2 writes the lunch part as a lunch row of its own
  bool ObedNarok = false;  // logic 2 adds the lunch to the rest of the day
  int FondIndex = 0;       // FONDYRES.PKEY

  // Set per trigger.
  int iv = 0;         // the trigger's influence
  int fkey = 0;       // FKEY of the day row at the point of insertion
  int64_t pomkey = 0; // POMKEY of the fund row: the trigger's PKEY*10+1, +1 for a second row
  double dt = 0;      // the trigger's DT
};

// A fund inserted by the pass, handed to OnVlozFondy: start, end (already rounded as an arrival
// when the point of insertion is one), amount, and the trigger's setting.
using TFondVypoctyResult =
    std::function<void(long double Pr, long double Od, long double Result, const FondLogic &fl)>;

// The fund settings of every trigger probe.
class TFondNastaveni : public rtl::TObject {
public:
  // Loads every setting through OnDataSet; a probe with two rows keeps the later one. Raises
  // rtl::Exception without OnDataSet, EInsertException (message 22) for a setting without a
  // logic, EFondException when that setting's probe has no name or influence to report; database
  // errors reach the caller.
  void PrepareData();
  // A copy of the probe's setting; false when it has none.
  bool Value(int tid, int so, FondLogic &Fl) const;
  // The setting's 1-based number, 0 when the probe has none.
  int getIndex(int tid, int so) const;
  // The name of the first lunch setting that has one; logic 2 names its lunch row so.
  const std::string &JmenoSondyObed() const { return fJmenoSondyObed; }

  core::TOnDataSet OnDataSet;

private:
  core::THash2Integer fHash2;
  std::vector<FondLogic> fList;
  std::string fJmenoSondyObed;
};

// Per-day totals of the funds inserted for one person: counted time, the parts that add to the
// day or lower the plan, and lunch. Days run from the first to the last day of the period (at most
// 63). Add ignores a day outside the period and the readers give 0, false or -1 there, except
// that the four sums raise message 20 for a day before the first.
class TFondSuma : public rtl::TObject {
public:
  static constexpr int MaxDnu = 63;

  // Raises rtl::Exception (message 20) for a period of more than 63 days.
  TFondSuma(int odI, int doI);
  void ClearFondSuma();
  // Lunch funds add to the lunch of the day; other funds count only with PricitejKFondu, and then
  // also add to the day or lower the plan by their setting. A negative suma subtracts; the flags
  // stay set.
  void Add(int i, const FondLogic &fl, long double suma);
  long double Pocitane(int i) const;
  long double PlusDen(int i) const;
  long double MinusPlan(int i) const;
  long double Obed(int i) const;
  bool isFond(int i) const;
  bool isDen(int i) const;
  bool isPlan(int i) const;
  // The influence of the day's last lunch fund; -1 when the day has none.
  int isObed(int i) const;

private:
  using Sums = std::array<long double, MaxDnu>;
  using Flags = std::array<bool, MaxDnu>;

  // The entry of day i; -1 outside the period.
  int Entry(int i) const;
  long double Read(const Sums &sums, int i) const;
  bool Read(const Flags &flags, int i) const;

  Sums f_suma_dny{};
  Sums f_obed{};
  Sums f_den{};
  Sums f_plan{};
  Flags ia_fond{};
  Flags ia_den{};
  Flags ia_plan{};
  std::array<int, MaxDnu> ia_obed{};
  int i_Prvni_den = 0;
  int i_Posledni_den = 0;
};

// The lunch of a lunch fund cut by the influence of its trigger: b as it is without one (iv < 0),
// at least the pause a at a probe without influence (0), at most a at an arrival or departure.
long double UpravFondObed(const FondLogic &fl, long double a, long double b);

// Where _vloz_fond puts a new row: before the row at the cursor or after it.
enum class TOperation { insert, append, edit };

// The running worked time, plan and balance of a day's total row.
struct RKum {
  double Soucet = 0;
  double Plan = 0;
  double Saldo = 0;
};

class TFondVypocty : public rtl::TObject {
public:
  // Loads the settings through AOnDataSet and registers the punch rows already in ktb. Any failure
  // is raised as EFondException (message 43) with the original message.
  TFondVypocty(const core::TOnDataSet &AOnDataSet, memtable::TkbmMemTable &ktb, int iOd, int iDo);

  // Registers the punch row at the cursor, just posted; a trigger gets IsFondTrigger, BookIndex
  // and bixDoch. Rows that are no punch rows (bUcet set) are left alone.
  void AddPoint();
  // The insertion pass over the whole table in its current order; switches its filter off.
  void InsertFond();

  TFondSuma &Sum() { return *fSum; }
  TGlobal *Gl() const { return fGl; }
  void SetGl(TGlobal *Value) { fGl = Value; }
  bool ConvertToAscii() const { return fConvertToAscii; }
  void SetConvertToAscii(bool Value) { fConvertToAscii = Value; }
  // Fills and posts each inserted fund row, the table standing on it in insert state. Without a
  // handler the pass fills the rows itself.
  TFondVypoctyResult OnVlozFondy;

  // The worked time, plan and balance of day di's last total row; false when it has none. Raises
  // rtl::Exception (message 40) when no row lies on day di. The cursor stays.
  bool HledejUcet(int di, RKum &rec);
  // The worked time of the person's rows of day di; false when there is none. Without a row of
  // (person, di) ravk logs it and sums from the cursor's row, ravkservice raises rtl::Exception.
  bool HledejKSoucet(int di, long double &sum);
  // The lunch of a lunch fund cut by the group's pause, as UpravFondObed, when the group deducts
  // lunch.
  long double _upravFondObed(long double x) const;

  // Operations of bulk evaluations, which nothing in the system runs.
  // The pass over the registered triggers instead of the table, without service funds.
  void VlozFondy();
  // Funds of the arrival and departure probes of the pair rows.
  void InsertPairFondy();
  // Forgets the registered rows and the day sums, for another person.
  void Clear();
  // Goes to the next registered punch, from the first again after the last.
  void Next();
  TFondNastaveni &getFondNastaveni() { return tf; }

private:
  TGlobal &G() const;
  // The setting of probe (tid, so) into fl, with the marks of the trigger at the cursor; false
  // when the probe has none.
  bool TakeSetting(int tid, int so);
  // One trigger of the pass, at the cursor: its logic, and "FOND ERROR" when that fails. r is the
  // pass's last result, p the setting of the trigger before.
  void ProcessTrigger(long double &r, FondLogic &p, bool withService);
  void Register(const memtable::TBookmark &bookmark, bool influence);
  void PreparePoint();

  // Registered punch j; null when there is none.
  const memtable::TBookmark *Punch(int j) const;
  // The first registered punch with an influence after punch i; null when there is none.
  const memtable::TBookmark *InfluenceAfter(int i) const;
  bool GoTo(const memtable::TBookmark *bookmark);
  // Whether the row lies on another day than the cursor's row; a missing row does.
  bool OnAnotherDay(const memtable::TBookmark *bookmark);
  // The row before (after) the trigger is missing or on another day: the trigger is the first
  // (last) punch of its day.
  bool KTB_PrvniUdalost(const memtable::TBookmark *bookmark) { return OnAnotherDay(bookmark); }
  bool KTB_PosledniUdalost(const memtable::TBookmark *bookmark) { return OnAnotherDay(bookmark); }

  double Float(const char *field);
  int64_t Int(const char *field);

  // The fund logics; each starts with the cursor on the trigger, registered punch i, and returns
  // the amount inserted or a code (see InsertFond).
  long double fBtw(int i);
  long double fFin(int i);
  long double fBtwLong(int i);
  long double fBtw(long double from, int i);
  long double fFinSou(int i);
  long double fAdd(int i);
  long double fBotm(int i);
  long double fTop(int i);
  long double fObed(int i);
  long double fPlov(int i);
  long double fSluzebne(int i);
  long double FundToNextPunchOfDay(int i, long double end);
  bool WorkedTime(int d, long double &k);
  bool _check_fond(long double s, long double e);

  long double _vloz_fond(TOperation op, long double Pr, long double Od);
  long double _vloz_fond(long double Pr, long double Od) {
    return _vloz_fond(TOperation::insert, Pr, Od);
  }
  bool RemoveHandlerFund(int key);
  void FillFundRow(int d, long double amount);
  void _vloz_chybu(const std::string &text);

  // A fund row that the handler wrote, with what its insertion added to the day sums.
  struct HandlerRow {
    memtable::TBookmark row;
    int day;
    FondLogic fl;
    long double amount;
  };

  std::vector<memtable::TBookmark> PoleDoch; // every registered punch, by BookIndex
  std::vector<memtable::TBookmark> PolePrOd; // the registered punches with an influence
  std::vector<size_t> fPrOdUpTo; // per registered punch: how many of PolePrOd are up to it
  std::vector<int> PoleFo;       // the BookIndex of every trigger
  std::vector<HandlerRow> fHandlerRows;
  TFondNastaveni tf;
  FondLogic fl;
  std::unique_ptr<TFondSuma> fSum;
  memtable::TkbmMemTable &fKtb;
  int fFullDoch = 0;
  int fDochIdx = 0;
  TGlobal *fGl = nullptr;
  bool fConvertToAscii = false;
};

} // namespace engine
