// The evaluation context: its construction from the parameters, the person's row and the users,
// the period with its plan, and the rounding, cut and lunch rules.
#include "engine/global.h"

#include <algorithm>

#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "core/oc.h"
#include "platform/log/log.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/numtext.h"

namespace engine {

namespace {

// Stands for zero in day fractions: it is above 0 but far below a minute (1/1440, about 6.9e-4). A
// stored amount can therefore test as greater than 0 while counting as nothing.
constexpr long double Zero = 1e-11L;
constexpr long double Minute = 1.0L / 1440;
// Hours to days: the divisor the group's hour settings have always used.
constexpr long double HoursPerDay = 23.9999999L;

// Rounding code to its step in minutes, by index; for example code 3 gives 10 and code 4 gives 15.
constexpr std::array<int, 12> StepMinutes = {0, 1, 5, 10, 15, 30, 35, 40, 45, 50, 55, 60};
// Codes 0 to 48 are accepted; for example code 17 gives 8.5 hours.
constexpr int WorkingTimeCodes = 49; // code * 0.5 hours, 0..24

// Raises the assertion failure of the unit with the message.
[[noreturn]] void FailAssertion(const std::string &message, int line) {
  rtl::Assert(false, message, "global", line);
  __builtin_unreachable();
}

int IntField(memtable::TkbmMemTable &table, std::string_view name) {
  return static_cast<int>(table.FieldByName(name).AsInteger());
}

double FloatField(memtable::TkbmMemTable &table, std::string_view name) {
  return table.FieldByName(name).AsFloat();
}

// The time of day rounded to a step of minutes, as the rules use it.
long double Round(long double t, int step, bool up) {
  return core::ZCas(static_cast<double>(t), static_cast<uint16_t>(step), up);
}

// Days 1 to 5 of DayOfTheWeek, which are the only days the holiday rules count.
bool MondayToFriday(int day) { return rtl::DayOfTheWeek(day) <= 5; }

} // namespace

// For example den(4, "DPR") gives 15. den(12, "DPR") raises, and the message names DPR and 12.
int den(int code, std::string_view source) {
  if (code < 0 || code >= static_cast<int>(StepMinutes.size()))
    throw rtl::Exception(
        rtl::Format("Kód zaokrouhlení %s=%d leží mimo rozsah 0 až 11", {source, code}));
  return StepMinutes[static_cast<size_t>(code)];
}

// Gives hours, not a day fraction. Callers divide by HoursPerDay; for example code 16 gives 8.0.
double dmes(int code, std::string_view source) {
  if (code < 0 || code >= WorkingTimeCodes)
    throw rtl::Exception(
        rtl::Format("Kód pracovní doby %s=%d leží mimo rozsah 0 až 48", {source, code}));
  return code * 0.5;
}

// Cuts a day fraction down to whole minutes. Example: 8:30 held as 509.999999 minutes is lifted to
// 510 and stays 8:30, while 8:30:40 becomes 8:30.
long double ZMinuty(long double x) {
  // The addend is a few millionths of a minute: enough to lift a value that a rounding error put
  // just below a whole minute, too little to move any real time.
  return static_cast<long double>(rtl::Trunc(x * 1440 + 1.0L / 172800)) / 1440;
}

// --- TObdobi ---------------------------------------------------------------------------------

TObdobi::TObdobi(int odI, int doI, double, int gid) : fGid(gid) {
  // Counted in 64 bits, so the subtraction cannot overflow. The period may span at most MaxDnu
  // days with both ends included; one day more raises.
  if (int64_t{doI} - odI > MaxDnu - 1)
    throw EObdobiException(rtl::Format(core::SetupMessages[15], {odI, doI}));
  i_prvni_den = odI;
  i_posledni_den = doI;
}

// The holidays must be loaded and indexed on DI first, because ComputePlan's DayType looks each
// day up in fkSvatky.
void TObdobi::PrepareData(double APracovniDoba) {
  PripravSvatky();
  fkSvatky.AddIndex("di_idx", "DI");
  fkSvatky.SetIndexName("di_idx");
  ComputePlan(i_prvni_den, i_posledni_den, APracovniDoba);
}

void TObdobi::PripravSvatky() {
  if (!OnDataSet)
    throw rtl::Exception("TObdobi.PripravSvatky neni pripojen OnDataSet");
  // The select lands in fSpec, and fkSvatky receives a copy; DayPlan reuses fSpec afterwards.
  OnDataSet(this, "select * from SVIATKY", fSpec);
  fSpec.Open();
  fkSvatky.Close();
  fkSvatky.LoadFromDataSet(fSpec, memtable::mtcpoStructure | memtable::mtcpoProperties);
  // The progress line has always counted a list of holiday names that nothing fills.
  if (core::jRunningApplication != nullptr)
    core::jRunningApplication->SendMessage(this, core::TMessageKind::mTune,
                                           rtl::Format("Priprav svatky%d", {0}));
}

bool TObdobi::HolidayTest(rtl::TDateTime day) {
  // Adding Zero before truncating lifts a day number stored a hair below a whole day into that
  // day. A day number below 0 raises.
  const int64_t d = rtl::Trunc(static_cast<long double>(day) + Zero);
  if (d < 0)
    throw EObdobiException(rtl::Format(core::SetupMessages[18], {d}));
  // fkSvatky is opened here if it is closed; Locate needs it open.
  if (!fkSvatky.Active()) {
    fkSvatky.Open();
    if (si::Enabled())
      si::LogMessage(rtl::Format("GID=%D", {fGid}));
  }
  return fkSvatky.Locate("DI", {d});
}

TypDne TObdobi::DayType(rtl::TDateTime day) {
  // A holiday counts as a holiday even on a weekend. DayOfWeek 1 and 7 are the weekend days.
  if (HolidayTest(day))
    return TypDne::Svatek;
  const int w = rtl::DayOfWeek(day);
  return w == 1 || w == 7 ? TypDne::Vikend : TypDne::Pracovni;
}

TypDne TObdobi::DayType2(rtl::TDateTime day) {
  const int w = rtl::DayOfWeek(day);
  // Unlike DayType, this tells Saturday from Sunday, and a holiday still overrides either.
  TypDne typ = w == 1 ? TypDne::Nedele : w == 7 ? TypDne::Sobota : TypDne::Pracovni;
  if (HolidayTest(day))
    typ = TypDne::Svatek;
  return typ;
}

// Used only when DayPlan finds no plan. The loop starts one day before the period: that day gets
// its working time but adds to no sum or count. Example: with 8 hours a day (1/3), Monday to
// Friday get cumulative plans of 1/3 to 5/3. Saturday and Sunday get 0 working time (Zero) and
// keep 5/3.
void TObdobi::ComputePlan(int odI, int doI, double APracovniDoba) {
  i_PracDnu = 0;
  i_SvatkyDnu = 0;
  if (!DayPlan(doI)) {
    f_suma_total_plan = Zero;
    f_suma_svatky_plan = Zero;
    for (int i = odI - 1; i <= doI; ++i) {
      const auto k = static_cast<size_t>(Entry(i));
      const TypDne typ = DayType(i);
      // Only a Monday-to-Friday holiday counts as a holiday. With SvatkyToPrace it is also planned
      // like a working day.
      const bool holiday = typ == TypDne::Svatek && MondayToFriday(i);
      if (typ == TypDne::Pracovni || (holiday && f_SvatkyToPrace)) {
        f_prac_doba[k] = APracovniDoba;
        if (i >= odI) {
          // The running total is cut to whole minutes at each step, so many days of a fraction
          // such as 1/3 do not drift.
          f_suma_total_plan = static_cast<double>(ZMinuty(f_suma_total_plan + APracovniDoba));
          f_suma_plan[k] = f_suma_plan_orig[k] = f_suma_total_plan;
          ++i_PracDnu;
        }
      } else {
        f_prac_doba[k] = Zero;
        f_suma_plan[k] = f_suma_plan_orig[k] = f_suma_total_plan;
      }
      if (holiday) {
        if (i >= odI)
          ++i_SvatkyDnu;
        f_suma_svatky_plan += APracovniDoba;
      }
    }
  }
  // Set after both ways of planning, so RestoreOriginalPlan always has a total to go back to.
  f_suma_total_plan_orig = f_suma_total_plan;
}

// Returns false when neither the person nor the group has a plan, or when the plan has no rows;
// ComputePlan then plans from the working time. It returns true as soon as a plan's rows exist,
// even if they plan nothing.
bool TObdobi::DayPlan(int i) {
  if (!OnDataSet)
    throw rtl::Exception("Neni nastaven OnDataSet v TObdobi.DayPlan");
  fSpec.Close();
  // A plan of the person itself sorts before its group's, whose row has no GID.
  OnDataSet(this,
            rtl::Format("select crkol.fkey from person,crkol where (crkol.psid=person.ps or "
                        "crkol.gid=person.gid) and person.gid=%d order by crkol.gid DESC",
                        {fGid}),
            fSpec);
  fSpec.Open();
  if (fSpec.IsEmpty())
    return false;
  fSpec.First();
  const int fkey = IntField(fSpec, "fkey");
  fSpec.Close();
  // The plan's rows, one per plan day, in pkey order; DEN holds each row's weekday.
  OnDataSet(this, rtl::Format("select * from DFWDS where fkey=%d order by pkey", {fkey}), fSpec);
  fSpec.Open();
  if (fSpec.IsEmpty())
    return false;

  fPruznaDoba = true;
  f_suma_total_plan = Zero;
  f_suma_svatky_plan = Zero;
  fSpec.First();
  // A plan without a row for the first day's weekday plans nothing at all.
  if (!fSpec.Locate("DEN", {int64_t{rtl::DayOfTheWeek(i_prvni_den)}}))
    return true;
  // Entry(i) is taken for the last day of the period and capped at MaxDnu, so every day of the
  // period gets an entry.
  const int64_t days = std::min<int64_t>(Entry(i), MaxDnu);
  // The plan's rows are walked in a cycle. Day r takes the row after the one used for day r-1, and
  // the walk wraps to the first row at the end. A 14-row plan that starts on the first day's
  // weekday therefore repeats every two weeks.
  for (int64_t r = 1; r <= days; ++r) {
    const auto k = static_cast<size_t>(r);
    const double PD1 = FloatField(fSpec, "PD1");
    // The cut times are taken for every day, working or not.
    f_cutPrichod[k] = FloatField(fSpec, "CUTFROM");
    f_cutOdchod[k] = FloatField(fSpec, "CUTINTO");
    const int day = static_cast<int>(i_prvni_den + r - 1);
    const TypDne typ = DayType(day);
    // A weekday holiday keeps its planned time here, whatever SvatkyToPrace says.
    const bool holiday = typ == TypDne::Svatek && PD1 > Zero && MondayToFriday(day);
    if ((typ != TypDne::Svatek && PD1 > Zero) || holiday) {
      f_prac_doba[k] = PD1;
      // Unlike ComputePlan, this rounds the sum with a one-minute step through ZCas rather than
      // cutting it with ZMinuty.
      f_suma_total_plan = core::ZCas(f_suma_total_plan + PD1, 1, true);
      f_suma_plan[k] = f_suma_plan_orig[k] = f_suma_total_plan;
      ++i_PracDnu;
      if (holiday) {
        ++i_SvatkyDnu;
        f_suma_svatky_plan += PD1;
      }
    } else {
      f_prac_doba[k] = Zero;
      f_suma_plan[k] = f_suma_plan_orig[k] = f_suma_total_plan;
    }
    fSpec.Next();
    if (fSpec.Eof())
      fSpec.First();
  }
  return true;
}

// Entries past MaxDnu read as 0. The lower bound is checked by the callers: CheckFromDayBefore, or
// the -100 tests.
double TObdobi::ReadFrom(const Days &days, int i) const {
  const int64_t k = Entry(i);
  return k <= MaxDnu ? days[static_cast<size_t>(k)] : 0;
}

void TObdobi::DayOutOfReach(int i) const {
  FailAssertion(rtl::Format(core::SetupMessages[16], {i}), 1163);
}

// An entry outside 0..MaxDnu is reported as an assertion failure instead of being written.
void TObdobi::WriteTo(Days &days, int i, double value) {
  const int64_t k = Entry(i);
  if (k < 0 || k > MaxDnu)
    DayOutOfReach(i);
  days[static_cast<size_t>(k)] = value;
}

// -100 marks the day before the period and any earlier day; the first day of the period is entry
// 1.
double TObdobi::Plan_Tento_Den(int i) const {
  return Entry(i) < 1 ? -100 : ReadFrom(f_suma_plan, i);
}

// Raises only for days before the day before the period. Example: for a period from day D, day D-1
// passes and D-2 raises.
void TObdobi::CheckFromDayBefore(int i) const {
  if (Entry(i) < 0)
    throw EObdobiException(rtl::Format("Doba mimo rozsah den:%s < zac %s  ",
                                       {rtl::DateToStr(i), rtl::DateToStr(i_prvni_den)}));
}

double TObdobi::PracovniDoba(int i) const {
  CheckFromDayBefore(i);
  return ReadFrom(f_prac_doba, i);
}

double TObdobi::PracovniDoba2(int i) const {
  // The same reading as PracovniDoba, but a day before the reach gives -100 instead of raising.
  return Entry(i) < 0 ? -100 : ReadFrom(f_prac_doba, i);
}

double TObdobi::CutPrichod(int i) const {
  CheckFromDayBefore(i);
  return ReadFrom(f_cutPrichod, i);
}

double TObdobi::CutOdchod(int i) const {
  CheckFromDayBefore(i);
  return ReadFrom(f_cutOdchod, i);
}

void TObdobi::Set_Plan_Den(int i, double plan) { WriteTo(f_suma_plan, i, plan); }

void TObdobi::Set_Original_Plan_Den(int i, double plan) { WriteTo(f_suma_plan_orig, i, plan); }

// Subtracts Minus from day od's cumulative plan, from every later entry up to MaxDnu, and from the
// total; the original plan is not touched. Example: sums of 1/3, 2/3 and 1 with Minus 1/3 from day
// 2 become 1/3, 1/3 and 2/3. A day before the period changes nothing.
void TObdobi::UpravPlan(int od, long double Minus) {
  const int64_t k = Entry(od);
  if (k < 1)
    return;
  for (int64_t j = k; j <= MaxDnu; ++j)
    f_suma_plan[static_cast<size_t>(j)] =
        static_cast<double>(f_suma_plan[static_cast<size_t>(j)] - Minus);
  f_suma_total_plan = static_cast<double>(f_suma_total_plan - Minus);
}

void TObdobi::CopyPlanToOriginalPlan() {
  // Copies entries 1 to MaxDnu; entry 0, the day before the period, is left as it was.
  std::copy(f_suma_plan.begin() + 1, f_suma_plan.end(), f_suma_plan_orig.begin() + 1);
  f_suma_total_plan_orig = f_suma_total_plan;
}

void TObdobi::RestoreOriginalPlan() {
  f_suma_total_plan = f_suma_total_plan_orig;
  // Restores only the entries up to the period's last day.
  const int64_t days = std::min<int64_t>(Entry(i_posledni_den), MaxDnu);
  for (int64_t k = 1; k <= days; ++k)
    f_suma_plan[static_cast<size_t>(k)] = f_suma_plan_orig[static_cast<size_t>(k)];
}

double TObdobi::Fond_Tento_Den(int i) const {
  // The fund amounts are kept from the first day on, one entry earlier than the plan.
  if (Entry(i) < 1)
    DayOutOfReach(i);
  return Entry(i) - 1 <= MaxDnu ? f_fond_den[static_cast<size_t>(Entry(i) - 1)] : 0;
}

// Adds to the day's fund amount rather than replacing it, so several funds on one day sum up.
void TObdobi::Set_fond(int i, double plan) {
  const int64_t k = Entry(i) - 1;
  if (k < 0 || k > MaxDnu)
    DayOutOfReach(i);
  f_fond_den[static_cast<size_t>(k)] += plan;
}

// --- TGlobal: construction -------------------------------------------------------------------

std::unique_ptr<TGlobal> TGlobal::Create(int gid, int odI, int doI, const TGlobalSources &sources) {
  // Only these three sources are checked. The setters then run in an order that matters. SetOsoby
  // overwrites the lunch and cut values that SetIniPar read. SetDataSet needs the working time
  // from SetOsoby and SvatkyToPrace from SetIniPar, because it builds and plans the period.
  if (sources.IniPar == nullptr)
    throw rtl::Exception("TGlobal.Create: chybí parametry TINI");
  if (sources.OsobyTable == nullptr)
    throw rtl::Exception("TGlobal.Create: chybí tabulka osob");
  if (sources.ShadTable == nullptr)
    throw rtl::Exception("TGlobal.Create: chybí tabulka uživatelů");
  std::unique_ptr<TGlobal> global(new TGlobal(gid, odI, doI));
  global->SetIniPar(*sources.IniPar);
  global->SetOsoby(*sources.OsobyTable);
  global->SetDataSet(sources.OnDataSet);
  global->SetShadTable(*sources.ShadTable);
  global->fOnDynZao = sources.OnDynZao;
  return global;
}

TGlobal::TGlobal(int gid, int odI, int doI) : fGid(gid) {
  // A person number must be positive; 0 or a negative one fails the assertion.
  if (gid <= 0)
    FailAssertion(rtl::Format("\nIdentifikátor osoby v TGlobal.Create %d<=0", {gid}), 378);
  fOdI = odI;
  fDoI = doI;
}

void TGlobal::SetIniPar(core::TPar &Value) {
  // With empty parameters, every setting keeps its default from the class.
  if (Value.Empty)
    return;
  auto fraction = [&Value](std::string_view name, std::string_view def) {
    return static_cast<double>(core::procStrToFloat(Value.ReadString(name, def)));
  };
  auto on = [&Value](std::string_view name, std::string_view def) {
    return rtl::StrToBool(Value.ReadString(name, def));
  };
  // The defaults are fractions of a day: 9/48 is 4.5 hours, 9/24 is 9 hours and 9/12 is 18 hours.
  // 1/48 is a 30-minute pause.
  f_Pause1 = fraction("PAUSE1", "9/48");
  f_Pause2 = fraction("PAUSE2", "9/24");
  f_Pause3 = fraction("PAUSE3", "9/12");
  f_dPause = fraction("DTDPAUSE", "1/48");
  i_Urizni_Prichod = on("URIZNIPRICHOD", "0");
  f_Urizni_Prichod_Val = fraction("UrizniPrichodVal", "1/4");
  f_Zobrazuj_Varovna_hlaseni = on("VarovneHlasky", "1");
  fNocPRICHOD = on("NtFD", "0");
  fPosNocKonec = on("PosNocNaKonec", "0");
  f_UrizniPrescas = on("UrizniPrescas", "0");
  f_UrizniPrescasVal = fraction("UrizniPrescasVal", "1/48");
  f_Week_To_OverTime = on("VikendToPrescas", "0");
  f_PotvrzovaniFondu = on("PotvrzovaniFondu", "0");
  f_VkladejFondyDoVikendu = on("FondyVikend", "0");
  f_finalSumShow = on("FinalSumShow", "1");
  f_finalSumColor = rtl::StrToInt(Value.ReadString("FinalSumColor", "$F0CAA6"));
  f_SvatkyToPrace = on("SvatkyToPrace", "0");
  f_RemKernel = on("Kernel", "0");
  f_SpeedSelect = on("SpeedSelect", "0");
  f_JenStroj = on("JenStroj", "0");
  f_ZobrazujSkrty = on("ZobrazujSkrty", "0");
  f_Odecti_Obed_Cros = on("ObedyCros", "0");
  f_PrevodPrescasu = on("PrevodPrescasu", "0");
  f_MinusoveSaldo = on("MinusoveSaldo", "0");
  f_LockSalda = on("LockSalda", "0");
  f_PrevodyJenProMesic = on("PrevodyJenProMesic", "0");
}

void TGlobal::SetOsoby(memtable::TkbmMemTable &Value) {
  Value.Open();
  if (!Value.Locate("GID", {int64_t{fGid}}))
    throw rtl::Exception(rtl::Format("Global.SetOsoby Gid %d nebyl nalezen", {fGid}));
  if (si::Enabled())
    si::LogMessage(rtl::Format("global.SetOsoby gid=%d, CurrGid=%s", {fGid, fGids}));

  fPr = Value.FieldByName("PR").AsString();
  fJm = Value.FieldByName("JM").AsString();
  fPid = Value.FieldByName("PID").AsString();
  fGids = rtl::Format("%s %s %s", {fPr, fJm, fPid});
  fPsid = IntField(Value, "PSID");
  fPsidS = Value.FieldByName("SKUPINA").AsString();

  // A DSMENA of 10 or more turns on the lunch deduction, and 10 is taken off before the next test.
  // Example: 11 gives lunch plus several arrivals allowed, 10 gives lunch only, and 1 gives
  // several arrivals without lunch.
  int smena = IntField(Value, "DSMENA");
  f_Odecti_Obed = smena >= 10;
  if (f_Odecti_Obed)
    smena -= 10;
  // The person's own pause thresholds and pause length replace those from the parameters.
  f_Pause1 = FloatField(Value, "OB1");
  f_Pause2 = FloatField(Value, "OB2");
  f_Pause3 = FloatField(Value, "OB3");
  f_dPause = FloatField(Value, "DPAUSA");
  fVicPrichoduOK = smena == 1;
  f_Pocitej_Smeny = IntField(Value, "POCITAT_SMENY") == 1;

  // Each rounding code passes through den, so a code outside 0..11 raises and names its field.
  i_dden = den(IntField(Value, "DDEN"), "DDEN");
  i_dpr = den(IntField(Value, "DPR"), "DPR");
  i_dod = den(IntField(Value, "DOD"), "DOD");

  // 15 seconds short of a minute still count as the minute.
  f_PracDoba = ZMinuty(static_cast<long double>(FloatField(Value, "PRACDOBA")) + 15.0L / 86400);
  // With IND 1, the working time comes from the DMES code. Example: DMES 16 gives 8 hours, and 8 /
  // 23.9999999 is a day fraction just above 1/3.
  if (IntField(Value, "IND") == 1)
    f_PracDoba = dmes(IntField(Value, "DMES"), "DMES") / HoursPerDay;
  // A working time below Zero is replaced by one second.
  if (f_PracDoba < Zero)
    f_PracDoba = 1.0L / 86400;

  i_Urizni_Prichod = IntField(Value, "CUTPRICHOD") == 1;
  f_Urizni_Prichod_Val = FloatField(Value, "CPRICHOD");
  // The departure cut turns on for any CUTODCHOD above 0, while the arrival cut needs CUTPRICHOD
  // exactly 1.
  i_Urizni_Odchod = IntField(Value, "CUTODCHOD") > 0;
  f_Urizni_Odchod_Val = FloatField(Value, "CODCHOD");
  f_Vikend_To_Prescas = IntField(Value, "VIKENDTOPRESCAS") == 1;

  // Without a DMAX field, the value stays 10. With one, DMAX hours become a day fraction; for
  // example 12 gives about 0.5.
  f_MaxDoba = 10;
  if (memtable::TField *dmax = Value.FindField("DMAX"))
    f_MaxDoba = static_cast<double>(dmax->AsFloat() / HoursPerDay);

  f_VymazSvatky = IntField(Value, "VYMAZSVATKY") > 0;
  f_RoundSubTotal = IntField(Value, "ROUNDSUBTOTAL") > 0;
  f_DynZao = IntField(Value, "DYNZAO") > 0;
}

void TGlobal::SetDataSet(const core::TOnDataSet &Value) {
  fOndataSet = Value;
  // The period is rebuilt on every call from the working time current at that moment, which runs
  // its holiday and plan selects again.
  fObdobi.reset();
  const auto pracDoba = static_cast<double>(f_PracDoba);
  fObdobi = std::make_unique<TObdobi>(fOdI, fDoI, pracDoba, fGid);
  fObdobi->OnDataSet = fOndataSet;
  fObdobi->SetSvatkyToPrace(f_SvatkyToPrace);
  fObdobi->PrepareData(pracDoba);
}

void TGlobal::SetShadTable(memtable::TkbmMemTable &Value) {
  // The user names are keyed by LGNUM. The list is emptied first, so users missing from Value drop
  // out.
  fEditoval.Clear();
  for (Value.First(); !Value.Eof(); Value.Next())
    fEditoval.SetValue(IntField(Value, "LGNUM"), Value.FieldByName("LGNAME").AsString());
}

std::string TGlobal::Editoval(int rez) const {
  const std::string name = fEditoval.GetValue(rez);
  return name == "E" ? rtl::Format(core::SetupMessages[13], {rez}) : name;
}

// --- TGlobal: rounding and cuts --------------------------------------------------------------

long double TGlobal::PrichodCut(long double d, double c) {
  // An arrival before the cut, which is the day's date plus c, is moved up to the cut, and fCut
  // records this. Example: with c = 1/3 (8:00), 6:00 becomes 8:00. OdchodCut mirrors this for
  // departures after the cut.
  const double limit = static_cast<double>(rtl::Trunc(d)) + c;
  if (rtl::CompareDateTime(d, limit) < 0) {
    fCut = true;
    return limit;
  }
  return d;
}

long double TGlobal::OdchodCut(long double d, double c) {
  const double limit = static_cast<double>(rtl::Trunc(d)) + c;
  if (rtl::CompareDateTime(d, limit) > 0) {
    fCut = true;
    return limit;
  }
  return d;
}

double TGlobal::DayCut(double dayCut, double groupCut) const {
  // The plan's cut for the day applies only above one minute; a plan cut of 0 falls back to the
  // group's value.
  return rtl::CompareDateTime(dayCut, Minute) > 0 ? dayCut : groupCut;
}

// Without dynamic rounding, the group's step applies. With it, OnDynZao fills the record, and the
// code the member pointer names goes through den; source names that code in den's error.
int TGlobal::Step(core::RGroundRec &AGroundRec, int32_t core::RGroundRec::*code, const char *source,
                  int groupStep) {
  if (!f_DynZao)
    return groupStep;
  DoDynZao(AGroundRec);
  return den(AGroundRec.*code, source);
}

void TGlobal::DoDynZao(core::RGroundRec &GroundRec) {
  if (!fOnDynZao)
    throw rtl::Exception("global.onDynZao not assigned");
  fOnDynZao(this, GroundRec);
}

// fCut is reset first, so after the call it tells whether this arrival was cut. The arrival is
// rounded up, while departures and day times are rounded down.
long double TGlobal::Zpr(long double d) {
  fCut = false;
  if (i_Urizni_Prichod)
    d = PrichodCut(d, f_Urizni_Prichod_Val);
  return Round(ZMinuty(d), i_dpr, true);
}

long double TGlobal::Zpr(long double d, core::RGroundRec &AGroundRec) {
  fCut = false;
  // A record entered by hand is never cut.
  if (AGroundRec.sp == 0) {
    const auto day = static_cast<int>(rtl::Trunc(d));
    if (i_Urizni_Prichod)
      d = PrichodCut(d, DayCut(fObdobi->CutPrichod(day), f_Urizni_Prichod_Val));
    // An arrival after the departure cut counts from the cut.
    if (i_Urizni_Odchod)
      d = OdchodCut(d, DayCut(fObdobi->CutOdchod(day), f_Urizni_Odchod_Val));
  }
  // The arrival is cut to whole minutes first and then rounded to the step of this record.
  return Round(ZMinuty(d), Step(AGroundRec, &core::RGroundRec::dpr, "dpr", i_dpr), true);
}

long double TGlobal::ZOd(long double d) {
  fCut = false;
  if (i_Urizni_Odchod)
    d = OdchodCut(d, f_Urizni_Odchod_Val);
  return Round(ZMinuty(d), i_dod, false);
}

long double TGlobal::ZOd(long double d, core::RGroundRec &AGroundRec) {
  fCut = false;
  // Only a record that was not entered by hand, with a departure cut turned on, is cut.
  if (AGroundRec.sp == 0 && i_Urizni_Odchod)
    d = OdchodCut(d,
                  DayCut(fObdobi->CutOdchod(static_cast<int>(rtl::Trunc(d))), f_Urizni_Odchod_Val));
  return Round(ZMinuty(d), Step(AGroundRec, &core::RGroundRec::dod, "dod", i_dod), false);
}

long double TGlobal::ZDen(long double d) { return Round(ZMinuty(d), i_dden, false); }

long double TGlobal::ZDen(long double d, core::RGroundRec &AGroundRec) {
  return Round(ZMinuty(d), Step(AGroundRec, &core::RGroundRec::den, "den", i_dden), false);
}

// Gives the worked time between the two times. A span of 10 days or more fails the assertion. A
// span below Zero moves the departure to just after the arrival and returns a value below Zero.
// Example: 8:00 to 16:40 with a 15-minute step of DDEN gives 8.5 hours.
long double TGlobal::OmP(long double &prichod, long double &odchod) {
  const long double diff = odchod - prichod;
  if (diff >= 10)
    FailAssertion(rtl::Format(core::SetupMessages[25], {prichod, odchod}), 1089);
  if (diff < Zero) {
    odchod = prichod + Zero;
    return 5e-12L;
  }
  return ZMinuty(ZDen(diff));
}

// Overtime of at least one minute but under the limit is dropped to Zero. Example: with the
// default 30 minutes, 20 minutes is dropped and WasCut set, while 45 minutes or 30 seconds stays.
long double TGlobal::UrizniPrescasFCE(long double prescas, bool &WasCut) {
  WasCut = false;
  if (f_UrizniPrescas && rtl::CompareDateTime(prescas, Minute) >= 0 &&
      rtl::CompareDateTime(prescas, f_UrizniPrescasVal) < 0) {
    WasCut = true;
    return Zero;
  }
  return prescas;
}

// --- TGlobal: lunch --------------------------------------------------------------------------

int TGlobal::Pauses(long double t) const {
  // A time exactly on a threshold gets the smaller deduction.
  if (rtl::CompareDateTime(t, f_Pause1) <= 0)
    return 0;
  // Example with the default thresholds: 4.5 hours gives 0, 6 hours 1, exactly 9 hours 1, 10 hours
  // 2 and 20 hours 3.
  if (rtl::CompareDateTime(t, f_Pause2) <= 0)
    return 1;
  if (rtl::CompareDateTime(t, f_Pause3) <= 0)
    return 2;
  return 3;
}

namespace {

// Example: 2 pauses of 30 minutes make 1 hour; 0 pauses give Zero rather than 0.
long double Lunch(int pauses, long double pause) { return pauses == 0 ? Zero : pauses * pause; }

} // namespace

void TGlobal::ReportNegativeLunch(long double d) {
  // An evaluation on the server must not wait for anyone: the warning goes to the log and to the
  // broadcaster, and the evaluation goes on.
  const std::string message = rtl::Format("Osoba %s, Parametr pro vypocet obeda <%f", {fGids, d});
  if (si::Enabled())
    si::LogWarning(message);
  if (core::jStartApplication != nullptr)
    core::jStartApplication->SendMessage(this, core::TMessageKind::mWarning, message);
}

// Without the lunch rule, or for a non-positive time, the result is Zero; only a negative time is
// reported. Example: 6 hours with the default settings gives 30 minutes.
long double TGlobal::Obed(long double d) {
  if (!f_Odecti_Obed)
    return Zero;
  if (d <= Zero) {
    if (d < 0)
      ReportNegativeLunch(d);
    return Zero;
  }
  return Lunch(Pauses(d), f_dPause);
}

long double TGlobal::ObedG(long double d) {
  if (!f_Odecti_Obed)
    return Zero;
  // Unlike Obed, a negative time raises EInsertException instead of being reported.
  if (d < 0)
    throw EInsertException(rtl::Format(core::SetupMessages[12], {d}));
  return d <= Zero ? Zero : Lunch(Pauses(d), f_dPause);
}

// The number of pauses, 0 to 3, instead of their length.
uint8_t TGlobal::ObedI(long double d) {
  return !f_Odecti_Obed || d <= Zero ? 0 : static_cast<uint8_t>(Pauses(d));
}

long double TGlobal::ObedSmeny(long double d) {
  if (!f_Odecti_Obed)
    return Zero;
  // The time is shortened by one pause less one minute before the thresholds apply. Example with
  // the defaults: 5:00 becomes 4:31 and gives one pause, while 4:59 becomes exactly 4:30 and gives
  // none. A negative result returns 0 rather than Zero.
  const long double t = d - f_dPause + Minute;
  if (t <= Zero)
    return t < 0 ? 0 : Zero;
  return Lunch(Pauses(t), f_dPause);
}

// Lunch entered as a fund is set against the rule. Under 30 minutes, it counts as 30. At or above
// the rule's amount, it counts as it is. Otherwise the rule's amount less the fund counts.
// Example: a rule of 30 minutes with a 45-minute fund gives 45; a rule of 1 hour with a 40-minute
// fund gives 20.
long double TGlobal::Obed(long double fond_Plus_sc, long double fond_obed) {
  if (fond_obed <= Zero)
    return Obed(fond_Plus_sc);
  if (rtl::CompareDateTime(fond_obed, 1.0L / 48) < 0)
    return 1.0L / 48;
  const long double rule = Obed(fond_Plus_sc);
  return rtl::CompareDateTime(fond_obed, rule) >= 0 ? fond_obed : rule - fond_obed;
}

void TGlobal::OdectiObedMid(RDen &Rozpis) {
  const long double B = Rozpis.ksBefMid;
  const long double A = Rozpis.ksAftMid;
  // With less than a minute worked after midnight, all lunch goes before it, and obBef and obAft
  // are left as they were.
  if (B > 0 && rtl::CompareDateTime(A, Minute) < 0) {
    Rozpis.bef = static_cast<double>(B - ObedSmeny(B));
    Rozpis.aft = static_cast<double>(Zero);
    return;
  }
  // Each pause P..P+p of worked time falls before midnight, after it, or across it.
  const long double p = f_dPause;
  long double before = 0, after = 0;
  for (const long double P : {f_Pause1, f_Pause2, f_Pause3}) {
    if (rtl::CompareDateTime(B, P + p) >= 0) {
      // Worked time that ends exactly at the end of the pause holds the whole pause too.
      before += p;
      after += Zero;
    } else if (rtl::CompareDateTime(B, P) > 0) {
      before += B - P;
      after += p - (B - P);
    } else {
      before += Zero;
      // A pause wholly after midnight counts only when the total worked time passes its start by
      // more than the small margin.
      after += P < A + B - 7.9365e-5L ? p : Zero;
    }
  }
  Rozpis.obBef = static_cast<double>(before);
  Rozpis.obAft = static_cast<double>(after);
  // The worked time on each side of midnight, less that side's share of lunch.
  Rozpis.bef = static_cast<double>(B - before);
  Rozpis.aft = static_cast<double>(A - after);
}

} // namespace engine
