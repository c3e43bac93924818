// The evaluation context of one person over one period of days: who the person is, the group's
// working-time settings, the evaluation parameters of TINI section DOCH, the names of the users who
// edit records, and the period with its plan and holidays. It also carries the rules that turn raw
// punch times into counted times: cuts and rounding of arrivals and departures, rounding of spans
// and day totals, lunch by thresholds, the lunch split of a shift across midnight and the minimum
// overtime. Times are fractions of a day; 1e-11 stands for zero.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/DbCallbacks.h"
#include "core/DynamicArrays.h"
#include "core/InitUnit2.h"
#include "core/cGroupTypes.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace engine {

// Errors of the period: too long, a day before it, a negative date.
class EObdobiException : public rtl::Exception {
  using rtl::Exception::Exception;
};
// A value that cannot go into the evaluation, such as a negative worked time.
class EInsertException : public rtl::Exception {
  using rtl::Exception::Exception;
};
// Errors of the automatic funds.
class EFondException : public rtl::Exception {
  using rtl::Exception::Exception;
};

// Day types with the ordinal values stored in the day rows. DayType gives Pracovni, Vikend or
// Svatek; DayType2 gives Pracovni, Svatek, Sobota or Nedele.
enum class TypDne {
  Pracovni = 0,
  Vikend = 1,
  Dovol = 2,
  Svatek = 3,
  Kalendarni = 4,
  Sobota = 5,
  Nedele = 6
};

// Fills the step codes of a punch's rounding record.
using TOnDynZao = std::function<void(rtl::TObject *Sender, core::RGroundRec &AGroundRec)>;

// A shift split at midnight.
struct RDen {
  double den = 0;      // day total
  double prescas = 0;  // overtime
  double ksBefMid = 0; // worked before midnight
  double ksAftMid = 0; // worked after midnight
  double bef = 0;      // the two parts after lunch
  double aft = 0;
  double obBef = 0; // lunch deducted before and after midnight
  double obAft = 0;
};

// Minutes of a rounding step by group code 0..11 (0: no step), and hours of a daily working time
// by code 0..48 (half hours). A code outside raises rtl::Exception naming `source`, the column or
// record field it came from.
int den(int code, std::string_view source);
double dmes(int code, std::string_view source);

// x truncated to whole minutes; a value a rounding error below a minute counts as that minute.
long double ZMinuty(long double x);

// The period of one evaluation: at most 62 consecutive days with the day before them. It knows the
// holidays (SVIATKY), the type of each date and the person's plan: each day's planned time, the
// running total of the plan and the day's arrival and departure cuts. The plan comes from a
// working-time plan of the person or the group (CRKOL, DFWDS) or, without one, from the rule
// "Monday to Friday, the group's working time".
//
// The per-day entries are indexed by day: entry 0 is the day before the first day. Reading a day
// after the last entry gives 0, as for any day after the period that nothing has written; writing
// one fails like writing a day before the period.
class TObdobi : public rtl::TObject {
public:
  static constexpr int MaxDnu = 62;

  // Raises EObdobiException (message 15) for more than MaxDnu days. The working time is used by
  // PrepareData only.
  TObdobi(int odI, int doI, double PracovniDoba, int gid);

  // Loads the holidays and builds the plan through OnDataSet; raises rtl::Exception without one.
  // Database errors reach the caller.
  void PrepareData(double APracovniDoba);

  core::TOnDataSet OnDataSet;
  bool SvatkyToPrace() const { return f_SvatkyToPrace; }
  void SetSvatkyToPrace(bool Value) { f_SvatkyToPrace = Value; }

  // Whether the date is a holiday; EObdobiException (message 18) for a negative date.
  bool HolidayTest(rtl::TDateTime day);
  TypDne DayType(rtl::TDateTime day);
  TypDne DayType2(rtl::TDateTime day);

  // The running plan up to and including day i; -100 for a day before the period.
  double Plan_Tento_Den(int i) const;
  // The planned time and the cuts of day i. From the day before the period on; an earlier day
  // raises EObdobiException "Doba mimo rozsah den:...". PracovniDoba2 gives -100 instead.
  double PracovniDoba(int i) const;
  double PracovniDoba2(int i) const;
  double CutPrichod(int i) const;
  double CutOdchod(int i) const;
  // Write the running plan, or its copy, of day i; an assertion (message 16) for a day out of
  // reach.
  void Set_Plan_Den(int i, double plan);
  void Set_Original_Plan_Den(int i, double plan);
  // Lowers the running plan from day od on, and the period's total; nothing for a day before the
  // period.
  void UpravPlan(int od, long double Minus);
  void CopyPlanToOriginalPlan();
  void RestoreOriginalPlan();
  // A per-day fund amount from the first day on.
  double Fond_Tento_Den(int i) const;
  void Set_fond(int i, double plan);

  int OdI() const { return i_prvni_den; }
  int DoI() const { return i_posledni_den; }
  int PracDnu() const { return i_PracDnu; }
  int SvatkyDnu() const { return i_SvatkyDnu; }
  double TotalPlan() const { return f_suma_total_plan; }
  double OriginalPlan() const { return f_suma_total_plan_orig; }
  // The planned time of the whole period as a shift calendar gives it, for the monthly results.
  void SetOriginalPlan(double plan) { f_suma_total_plan_orig = plan; }
  bool PruznaDoba() const { return fPruznaDoba; }

private:
  using Days = std::array<double, MaxDnu + 1>;

  void PripravSvatky();
  void ComputePlan(int odI, int doI, double APracovniDoba);
  bool DayPlan(int i);
  // The entry of day i (i - first day + 1) as a wide number, so that no day overflows it.
  int64_t Entry(int i) const { return int64_t{i} - i_prvni_den + 1; }
  double ReadFrom(const Days &days, int i) const;
  void WriteTo(Days &days, int i, double value);
  // EObdobiException for a day before the day before the period.
  void CheckFromDayBefore(int i) const;
  // The assertion failure (message 16) of a write out of reach.
  [[noreturn]] void DayOutOfReach(int i) const;

  int i_prvni_den = 0;
  int i_posledni_den = 0;
  int i_PracDnu = 0;
  int i_SvatkyDnu = 0;
  Days f_suma_plan{};
  Days f_prac_doba{};
  Days f_fond_den{};
  Days f_suma_plan_orig{};
  Days f_cutPrichod{};
  Days f_cutOdchod{};
  double f_suma_total_plan = 0;
  double f_suma_total_plan_orig = 0;
  double f_suma_svatky_plan = 0;
  int fGid;
  memtable::TkbmMemTable fkSvatky{"fkSvatky"};
  memtable::TkbmMemTable fSpec{"fSpec"};
  bool f_SvatkyToPrace = false;
  bool fPruznaDoba = false;
};

// What a context is built from: the TINI parameters, the persons table with the group settings
// (the data module's person pool), the select callback, the users table (LGNUM and LGNAME) and the
// evaluator's rounding-by-probe handler, which may be empty.
struct TGlobalSources {
  core::TPar *IniPar = nullptr;
  memtable::TkbmMemTable *OsobyTable = nullptr;
  core::TOnDataSet OnDataSet;
  memtable::TkbmMemTable *ShadTable = nullptr;
  TOnDynZao OnDynZao;
};

class TGlobal : public rtl::TObject {
public:
  // The context of person gid for the days odI to doI. The parts are taken in the one order that
  // works: the parameters, then the person (whose group settings replace six of the parameters),
  // then the period (which needs the person's working time and the holiday switch of the
  // parameters), then the users. A missing part raises rtl::Exception; gid 0 or below fails an
  // assertion; a person not in the table raises "Global.SetOsoby Gid %d nebyl nalezen"; a group
  // code outside its table, a parameter that does not convert and the period's errors reach the
  // caller.
  static std::unique_ptr<TGlobal> Create(int gid, int odI, int doI, const TGlobalSources &sources);

  // --- The person and the group --------------------------------------------------------------
  int Gid() const { return fGid; }
  // The monthly results move the context from person to person as they write one block of
  // results each; the person's names and the period stay those the context was built for.
  void SetGid(int Value) { fGid = Value; }
  const std::string &GidS() const { return fGids; }
  int Psid() const { return fPsid; }
  const std::string &PsidS() const { return fPsidS; }
  const std::string &Pr() const { return fPr; }
  const std::string &Jm() const { return fJm; }
  const std::string &pid() const { return fPid; }
  bool VicPrichoduOK() const { return fVicPrichoduOK; }
  bool Jen_Prichod_Odchod() const { return false; }
  bool Pocitej_Smeny() const { return f_Pocitej_Smeny; }
  bool OdectiObed() const { return f_Odecti_Obed; }
  int Dpr() const { return i_dpr; }
  int Dod() const { return i_dod; }
  int Dden() const { return i_dden; }
  long double PrD() const { return f_PracDoba; }
  double Pause1() const { return f_Pause1; }
  double Pause2() const { return f_Pause2; }
  double Pause3() const { return f_Pause3; }
  double dPause() const { return f_dPause; }
  bool Urizni_Prichod() const { return i_Urizni_Prichod; }
  double Urizni_Prichod_Val() const { return f_Urizni_Prichod_Val; }
  bool Urizni_Odchod() const { return i_Urizni_Odchod; }
  double Urizni_Odchod_Val() const { return f_Urizni_Odchod_Val; }
  bool Vikend_To_Prescas() const { return f_Vikend_To_Prescas; }
  double MaxDoba() const { return f_MaxDoba; }
  bool VymazSvatky() const { return f_VymazSvatky; }
  bool RoundSubTotal() const { return f_RoundSubTotal; }
  bool DynZao() const { return f_DynZao; }

  // --- The TINI parameters -------------------------------------------------------------------
  bool Zobrazuj_Varovna_hlaseni() const { return f_Zobrazuj_Varovna_hlaseni; }
  bool OdectiObedCros() const { return f_Odecti_Obed_Cros; }
  bool PrevodPrescasu() const { return f_PrevodPrescasu; }
  bool MinusoveSaldo() const { return f_MinusoveSaldo; }
  bool LockSalda() const { return f_LockSalda; }
  bool SvatkyToPrace() const { return f_SvatkyToPrace; }
  bool NocPrichod() const { return fNocPRICHOD; }
  bool NocNaKonec() const { return fPosNocKonec; }
  bool UrizniPrescas() const { return f_UrizniPrescas; }
  double UrizniPrescasVal() const { return f_UrizniPrescasVal; }
  bool WeekToOverTime() const { return f_Week_To_OverTime; }
  bool PotvrzovaniFondu() const { return f_PotvrzovaniFondu; }
  bool VkladejFondyDoVikendu() const { return f_VkladejFondyDoVikendu; }
  bool FinalSumShow() const { return f_finalSumShow; }
  int32_t FinalSumColor() const { return f_finalSumColor; }
  bool RemKernel() const { return f_RemKernel; }
  bool SpeedSelect() const { return f_SpeedSelect; }
  bool JenStroj() const { return f_JenStroj; }
  bool ZobrazujSkrty() const { return f_ZobrazujSkrty; }
  bool PrevodyJenProMesic() const { return f_PrevodyJenProMesic; }

  // --- The period and the users --------------------------------------------------------------
  TObdobi &Obdobi() { return *fObdobi; }
  bool HolidayTest(rtl::TDateTime day) { return fObdobi->HolidayTest(day); }
  TypDne DayType(rtl::TDateTime day) { return fObdobi->DayType(day); }
  TypDne DayType2(rtl::TDateTime day) { return fObdobi->DayType2(day); }
  // The name of user rez; empty for an unknown user, message 13 with the number for a user named
  // "E".
  std::string Editoval(int rez) const;

  const TOnDynZao &OnDynZao() const { return fOnDynZao; }
  void SetOnDynZao(TOnDynZao Value) { fOnDynZao = std::move(Value); }

  // --- Rules ---------------------------------------------------------------------------------
  // Whether the last arrival or departure rule moved its time to a cut.
  bool Cut() const { return fCut; }

  // An arrival: the group's cut, then whole minutes rounded up to the arrival step.
  long double Zpr(long double d);
  // An arrival punch: a terminal punch (sp 0) is cut by the day's cuts of the working-time plan
  // or the group's; the step is the group's or, with rounding by probe, the handler's.
  long double Zpr(long double d, core::RGroundRec &AGroundRec);
  // A departure: the group's cut, then whole minutes rounded down to the departure step.
  long double ZOd(long double d);
  long double ZOd(long double d, core::RGroundRec &AGroundRec);
  // A span or day total: whole minutes rounded down to the day step.
  long double ZDen(long double d);
  long double ZDen(long double d, core::RGroundRec &AGroundRec);
  // Asks OnDynZao for the record's step codes; rtl::Exception "global.onDynZao not assigned"
  // without one.
  void DoDynZao(core::RGroundRec &GroundRec);
  // The worked time of a pair. A departure not after the arrival is moved 1e-11 after it and the
  // result is 5e-12; a pair of 10 days or more fails an assertion (message 25).
  long double OmP(long double &prichod, long double &odchod);
  // Overtime from one minute up to below the minimum is dropped (1e-11, WasCut set).
  long double UrizniPrescasFCE(long double prescas, bool &WasCut);

  // Lunch of a worked time by the thresholds. A negative time is reported as a warning and gives
  // 1e-11.
  long double Obed(long double d);
  // As Obed, but a negative time raises EInsertException (message 12).
  long double ObedG(long double d);
  // The number of pauses.
  uint8_t ObedI(long double d);
  // Lunch of a shift whose length still contains one pause.
  long double ObedSmeny(long double d);
  // Lunch of a day whose worked time with funds is fond_Plus_sc and whose funds carry a lunch.
  long double Obed(long double fond_Plus_sc, long double fond_obed);
  // Splits the lunch of a shift across midnight between its two days.
  void OdectiObedMid(RDen &Rozpis);

private:
  TGlobal(int gid, int odI, int doI);
  void SetIniPar(core::TPar &Value);
  void SetOsoby(memtable::TkbmMemTable &Value);
  void SetDataSet(const core::TOnDataSet &Value);
  void SetShadTable(memtable::TkbmMemTable &Value);

  // The pause count for worked time t by the thresholds.
  int Pauses(long double t) const;
  long double PrichodCut(long double d, double c);
  long double OdchodCut(long double d, double c);
  // The day's cut from the working-time plan when it is over a minute, else the group's.
  double DayCut(double dayCut, double groupCut) const;
  // The record's step code through the handler with rounding by probe, else the group's minutes.
  int Step(core::RGroundRec &AGroundRec, int32_t core::RGroundRec::*code, const char *source,
           int groupStep);
  void ReportNegativeLunch(long double d);

  bool fVicPrichoduOK = false;
  int fGid = 0;
  std::string fGids;
  int fPsid = 0;
  std::string fPsidS;
  bool f_Zobrazuj_Varovna_hlaseni = false;
  bool f_Pocitej_Smeny = false;
  bool f_Odecti_Obed = false;
  bool f_Odecti_Obed_Cros = false;
  bool f_PrevodPrescasu = false;
  bool f_MinusoveSaldo = false;
  bool f_LockSalda = false;
  int i_dpr = 0;
  int i_dod = 0;
  int i_dden = 0;
  long double f_PracDoba = 0;
  double f_Pause1 = 0;
  double f_Pause2 = 0;
  double f_Pause3 = 0;
  double f_dPause = 0;
  bool i_Urizni_Prichod = false;
  double f_Urizni_Prichod_Val = 0;
  bool i_Urizni_Odchod = false;
  double f_Urizni_Odchod_Val = 0;
  bool f_Vikend_To_Prescas = false;
  double f_MaxDoba = 0;
  bool f_SvatkyToPrace = false;
  bool f_VymazSvatky = false;
  std::unique_ptr<TObdobi> fObdobi;
  core::THashString fEditoval;
  bool fNocPRICHOD = false;
  bool fPosNocKonec = false;
  bool f_UrizniPrescas = false;
  double f_UrizniPrescasVal = 0;
  bool f_Week_To_OverTime = false;
  bool f_PotvrzovaniFondu = false;
  bool f_VkladejFondyDoVikendu = false;
  bool f_finalSumShow = false;
  int32_t f_finalSumColor = 0;
  bool f_RemKernel = false;
  bool f_RoundSubTotal = false;
  bool f_DynZao = false;
  core::TOnDataSet fOndataSet;
  int fOdI = 0;
  int fDoI = 0;
  TOnDynZao fOnDynZao;
  bool f_SpeedSelect = false;
  bool f_JenStroj = false;
  bool f_ZobrazujSkrty = false;
  std::string fPr, fJm, fPid;
  bool fCut = false;
  bool f_PrevodyJenProMesic = false;
};

} // namespace engine
