// The shift evaluator: evaluates one person over one period when the person's group computes
// shifts. It loads the shift definitions, the group's shift calendar and the person's punches,
// builds the day plan from the calendar, pairs the punches into shifts, decides which shift each
// worked interval belongs to, and writes one day row per punch, fund entry and error into kTb and
// one result row per day and shift (or fund) into its own table kVys. At the end it hands kVys to
// the results by day type and shift and kTb to the monthly results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/DbCallbacks.h"
#include "core/aMsgCentral.h"
#include "core/cGroupTypes.h"
#include "engine/aShiftPriority.h"
#include "engine/aTableTypes.h"
#include "engine/global.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace db {
class TIBQuery;
}
namespace core {
class TPar;
}

namespace engine {

class TSearchTLD;
struct RTld;
class TFondyDef;
class TFondVypocty;
struct FondLogic;
class TCrosTable;
class TVysledky;

class EShift : public rtl::Exception {
  using rtl::Exception::Exception;
};

// Shift constants: the default shift length, the influences that mark a shift's opening arrival
// and closing departure and the fund and error rows, and the night window's bounds.
inline constexpr double DELKA_SMENY = 1.0 / 3;
inline constexpr int vMarkStartShift = 6;
inline constexpr int vMarkEndShift = 7;
inline constexpr int vVlajka = 13;
inline constexpr double Priplatek06 = 0.25;
inline constexpr double Priplatek22 = 22.0 / 24;

// How an interval P..O meets a window Z..K: not at all, arriving before the start and leaving
// inside (A), arriving inside and leaving after the end (B), covering the window (C), lying
// inside it (D).
enum class TCase { BezPruniku, A, B, C, D };

// One shift as the result writers use it.
struct TSmena {
  int32_t sm_key = 0;
  std::string nazev, zkratka;
  double PS = 0, OS = 0, DS = 0; // start, end (next day's above 1), length
  bool orizniPrichod = false;
  bool iP = false, iO = false; // earliest arrival, latest departure in force
  double cP = 0, cO = 0;
};

// The result of one shift determination.
struct RSmena {
  int32_t sm = 0; // the chosen shift; 0 when none
  double soucet = 0, prescas = 0;
  bool JeNoc = false;
  long double Noc = 0;
  double MimoNoc = 0, NocStart = 0, NocKonec = 0;
  bool DefNoc = false;
  bool JeOdp = false;
  long double Odp = 0;
  double MimoOdp = 0, OdpStart = 0, OdpKonec = 0;
  bool defOdp = false;
  long double Prunik = 0, Mimo = 0, MimoJadro = 0, PrunikJadro = 0, Ratio = 0;
  double zac = 0, kon = 0;
  double cpr = 0, cod = 0; // start and end (times of day) of the counted part
  TCase sTyp = TCase::BezPruniku;
};

// The input of an overlap test: the shift's window and cuts, and the interval.
struct RInput {
  bool pje = false, oje = false;
  long double prj = 0, zac = 0, kon = 0, odj = 0, Prichod = 0, Odchod = 0;
};

// One remembered punch of the pairing.
struct REvent {
  double tim = 0;
  uint8_t vliv = 0;
  double soucet = 0;
};

// The midnight and window values of the shift being built.
struct RMidnight {
  long double ScToMid = 0, ScAfterMid = 0;
  bool OverNight = false;
  long double Prip22 = 0, Obed22 = 0, Prip14 = 0, Obed14 = 0;
};

// One worked chunk handed to the result writers. Sm_key is negative for a pair, positive for a
// closed shift, 0 for a fund; Pr and Od are minus the day number for a fund without times.
struct RVysDateChunk {
  double Pr = 0, Od = 0, Soucet = 0, Den = 0;
  double ScBeforeMidnight = 0, ScAfterMidnight = 0;
  double Prescas = 0, ob = 0;
  int32_t Sm_key = 0, Sm_Di = 0;
  bool Written = false, JeNoc = false;
  double Noc = 0;
  long double Obed22 = 0;
  bool JeOdp = false;
  double Odp = 0;
  long double Obed14 = 0;
  std::string Poznamka, Editoval;
};

// One fund or lunch chunk.
struct RFondChunk {
  int iv = 0;
  int fondPricitani = 0; // 1 adds to the day, 2 lowers the plan, -(10 + influence) lunch
  int fo_key = 0;
  std::string fo_short;
  bool Stravenky = false;
};

class TShift : public rtl::TObject {
public:
  // The evaluator's three selects run through `select`, which reloads the table it is given
  // with the structure, properties and rows of the select.
  explicit TShift(core::TOnDataSet select);
  // The evaluator over a query of the data module's connection.
  static std::unique_ptr<TShift> Create(db::TIBQuery &query);
  ~TShift() override;

  // --- Wiring (none owned) -------------------------------------------------------------------
  void SetSearchTLD(TSearchTLD *Value) { fSearchTLD = Value; }
  void SetKTBTable(memtable::TkbmMemTable *Value) { fkTable = Value; }
  void SetFondyDef(TFondyDef *Value) { fFondyDef = Value; }
  void SetkFondy(memtable::TkbmMemTable *Value) { fFondy = Value; }
  void SetBazen(memtable::TkbmMemTable *Value) { fkBazen = Value; }
  void SetOsobyTable(memtable::TkbmMemTable *Value) { fkOsoby = Value; }
  void SetShadTable(memtable::TkbmMemTable *Value) { fkShad = Value; }
  void SetIniPar(core::TPar *Value) { fIniPar = Value; }
  void SetOnDataSet(core::TOnDataSet Value) { fOnDataSet = std::move(Value); }
  void SetShiftPriority(TShiftPriorities *Value) { fShiftPriority = Value; }
  void SetJenStroj(bool Value) { fJenStroj = Value; }
  void SetOnDynZao(TOnDynZao Value) { fOnDynZao = std::move(Value); }
  std::function<void(rtl::TObject *Sender)> OnLoadFinal;

  TGlobal *Global() const { return fGlobal.get(); }
  TCrosTable *Vysledky() const { return fCrosTable.get(); }
  TVysledky *FinVysledky() const { return fVys.get(); }
  const std::string &JsonLine() const { return fJsonLine; }
  memtable::TkbmMemTable &Vys() { return kVys; }
  memtable::TkbmMemTable &Smeny() { return fSmeny; }
  memtable::TkbmMemTable &Calendar() { return fCalendar; }
  memtable::TkbmMemTable &Punches() { return fkm; }

  // Evaluates person gid from f to t with maxSmena the longest shift (days). True; every failure
  // is an exception, which leaves the state reached behind. A missing attachment raises before
  // anything changes; a maxSmena of 0 or below raises EShift naming the group.
  bool Prepare(int gid, double f, double t, double maxSmena);

  // --- Steps of an evaluation, in the order Prepare runs them --------------------------------
  // The context of gid for the days odI to doI, from the attached sources, and the evaluated
  // days cOdI..cDoI.
  void NewContext(int gid, int odI, int doI, int cOdI, int cDoI);
  // The running plan of days a to count from the calendar; the calendar's total becomes the
  // period's original plan.
  void PripravPlan(int a, int count);
  void ClearPlan(int a, int count);
  // Pairs the punches of the punch table; false when the first punch's person is not in the
  // persons pool.
  bool InsertEvents(double f, double t, double maxSmena);
  void DeleteScrap();
  void InjectEmpty(int odI, int doI);
  void ZapisSvatky();
  void FinalizeVys2();
  void InjectVys(int gid);
  void RafinujTisk(int Gid, int odI, int doI);

  // --- Shift determination -------------------------------------------------------------------
  bool LocateSm(long double Pr, long double Od, RSmena &sm);
  bool UrciSmenu(long double Pr, long double Od, RSmena &sm);
  int FindSmKey(int di);
  bool loadSmena(int key, TSmena &s);
  bool SmenaAdHoc(memtable::TkbmMemTable &AKSmeny, long double Pr, long double Od, RSmena &sm);
  bool UrciPrunik2(const RInput &inp, RSmena &sm);
  bool TestujNavazani(const RInput &inp, RSmena &sm, long double P, long double O);
  bool TestujInterval(long double P, long double O, long double Z, long double K,
                      long double &Prunik, long double &Mimo);
  bool TestPrunik(long double P, long double O, long double Z, long double K, RSmena &sm);
  bool UrciPrunik(long double Z, long double K, long double P, long double O, long double &Prunik,
                  long double &Mimo);
  bool UrciPrunik(long double Z, long double K, long double P, long double O, long double &Prunik,
                  long double &Mimo, TCase &c);
  void UpravPrOd(long double Pr, long double Od, long double &p, long double &o);
  bool SmenaCal(long double p, long double o, long double &Prunik, long double &Mimo);
  static void ClRSmena(RSmena &sm);
  long double UrizniPrichod(long double x);
  long double UrizniOdchod(long double x);
  void PriplatkyNoc(long double Pr, long double Od, RSmena &sm);
  void PriplatkyOdp(long double Pr, long double Od, RSmena &sm);

  // --- Pairing -------------------------------------------------------------------------------
  bool ScoreTev(const REvent &ATev, const REvent &ATevPrev, const REvent &LastSaveTev) const;
  static void ClearPrev(REvent &ATev) { ATev = REvent{}; }
  static REvent CopyPrev(const REvent &ATev) { return ATev; }
  long double OmP(long double &p, long double &q);
  static void OmPMid(long double p, long double q, RMidnight &m);
  void SaveShift(long double pr, long double od, long double suma, long double noc,
                 long double obed22, long double odp, long double obed14);
  void OrizniPrescas(long double pr, long double od, long double &Prescas, const TSmena &s);
  void DoAutoFondy(long double Pr, long double Od, long double Amount, const FondLogic &fl);

  // --- Results -------------------------------------------------------------------------------
  int setDi(double pr, double od) const;
  void ZapisRadek(RVysDateChunk &DateChunk, double den_orig, double prescas_orig);
  void AddToVys(const TSmena &currShift, RVysDateChunk &DateChunk);
  void AddFondToVys(const RVysDateChunk &ADate, const RFondChunk &AFond);
  bool AddSvatekToVys(int di);
  bool FinalizeOverTime(int Adi, double &den, double &prescas, bool &WasCut);
  void FinalizeVysDI(int ADi, int ASM_Key, long double &sCelkem);
  long double ZDen(long double x);

  int cOdI() const { return fcOdI; }
  int cDoI() const { return fcDoI; }

private:
  void CreateMeta();
  void CheckAttached() const;
  void Select(const std::string &sql, memtable::TkbmMemTable &target);
  memtable::TkbmMemTable &kTb() const { return *fkTable; }
  TGlobal &G() const;

  // Pairing steps.
  void Basic(RTld &fTLD);
  void InsertSpecial(double DT, int So, int di);
  void SavePartial(long double p, long double q, long double soucet, const RMidnight &m);
  void Vloz_Chybu(double DT, TAkce code);
  void ReturnTo(int64_t pkey);
  void Message(core::TMessageKind kind, const std::string &text);
  void InjectDay(int di);
  void ZviditelniPosledni(int gid, int di);
  // The running plan of day di, as the result rows carry it.
  double PlanOfDay(int di) const;
  // A fund lowers the running plan by amount from day on. A plan built from the calendar counts
  // from the first evaluated day: a fund dated outside the evaluated days belongs to its own
  // month's plan and lowers none of it.
  void LowerPlanByFund(int day, long double amount);
  // Fills the day, weekday and day-type columns of the current kTb row for date dt.
  void DayColumns(double dt);

  core::RGroundRec fGroundRec{};
  TOnDynZao fOnDynZao;
  memtable::TkbmMemTable fkm{"fkm"};
  memtable::TkbmMemTable fCalendar{"fCalendar"};
  memtable::TkbmMemTable fSmeny{"fSmeny"};
  memtable::TkbmMemTable *fCutTable = &fSmeny; // whose row the cuts read
  memtable::TkbmMemTable *fkTable = nullptr;
  memtable::TkbmMemTable kVys{"kVys"};
  TSearchTLD *fSearchTLD = nullptr;
  std::unique_ptr<TGlobal> fGlobal;
  core::TOnDataSet fSelect;
  int fGid = 0;
  int fcOdI = 0, fcDoI = 0;
  bool fPlanFromCalendar = false; // PripravPlan built the evaluated days' plan from the calendar
  memtable::TBookmark bmP;
  std::unique_ptr<TCrosTable> fCrosTable;
  TFondyDef *fFondyDef = nullptr;
  std::unique_ptr<TVysledky> fVys;
  memtable::TkbmMemTable *fkBazen = nullptr;
  memtable::TkbmMemTable *fFondy = nullptr;
  RVysDateChunk ADateChunk;
  RFondChunk AFondChunk;
  double fMaxSmena = 0;
  memtable::TkbmMemTable *fkOsoby = nullptr;
  memtable::TkbmMemTable *fkShad = nullptr;
  core::TPar *fIniPar = nullptr;
  core::TOnDataSet fOnDataSet;
  int flast_di = -1, flast_sm = -1;
  long double ksoucet = 1e-11;
  long double fksBeforeMidnight = 1e-11, fksAfterMidnight = 1e-11;
  TSmena fCurrShift;
  TShiftPriorities *fShiftPriority = nullptr;
  std::string fPoznamka, fEditoval;
  bool fJenStroj = false;
  std::string fJsonLine;
  std::unique_ptr<TFondVypocty> fondPocitane;
};

} // namespace engine
