// The shift evaluator's construction, its driver Prepare with the loading of shifts, calendar and
// punches and the plan from the calendar, and the determination of the shift of a worked interval
// by the calendar, the shift priorities and the overlap with each shift's window.
#include "engine/aShift.h"

#include <cmath>

#include "core/aFdt.h"
#include "core/oc.h"
#include "engine/aFinCros.h"
#include "engine/aFinal.h"
#include "engine/aFondyInsert.h"
#include "engine/aShiftCommon.h"
#include "platform/db/query.h"
#include "platform/log/log.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"

namespace engine {

using namespace shiftcommon;

// kVys is built here, so the result table exists before any Prepare. The select callback is the
// evaluator's only way to read the database.
TShift::TShift(core::TOnDataSet select) : fSelect(std::move(select)) { CreateMeta(); }

// Each call of the callback runs the SQL, closes the target and copies the query's structure and
// properties into it, so a target takes whatever columns the statement returns. The lambda holds
// the query by reference, so the query has to outlive the evaluator.
std::unique_ptr<TShift> TShift::Create(db::TIBQuery &query) {
  return std::make_unique<TShift>(
      [&query](rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &target) {
        query.Select(sql);
        target.Close();
        target.LoadFromDataSet(query, memtable::mtcpoStructure | memtable::mtcpoProperties);
      });
}

TShift::~TShift() = default;

// The context exists only after NewContext, which Prepare calls; any use before that raises.
TGlobal &TShift::G() const {
  if (!fGlobal)
    throw rtl::Exception("Neni vytvoren kontext vyhodnoceni");
  return *fGlobal;
}

// Defines the per-shift rows of kVys with fixed columns; a size is given only for the string
// columns. The index orders the rows by day, then by shift key.
void TShift::CreateMeta() {
  using memtable::TFieldType;
  struct Column {
    const char *name;
    TFieldType type;
    int size = 0;
  };
  constexpr TFieldType I = TFieldType::ftInteger, D = TFieldType::ftDate, F = TFieldType::ftFloat,
                       S = TFieldType::ftString, B = TFieldType::ftBoolean, T = TFieldType::ftTime,
                       DT = TFieldType::ftDateTime;
  const Column fields[] = {
      {"DI", I},
      {"DT", D},
      {"GID", I},
      {"SM_KEY", I},
      {"fondPricitani", I},
      {"bUcet", I},
      {"foKey", I},
      {"foVal", F},
      {"foShort", S, 5},
      {"Stravenky", B},
      {"SoucetBF", F},
      {"bObed", F},
      {"Delta_obed", F},
      {"Uriznuty_Prescas", F},
      {"SMS", S, 20},
      {"SMShort", S, 10},
      {"CP", T},
      {"PS", T},
      {"OS", T},
      {"CO", T},
      {"PKEY", I},
      {"OKEY", I},
      {"PDT", DT},
      {"ODT", DT},
      {"PDTi", I},
      {"ODTi", I},
      {"SOUCET", F},
      {"DEN", F},
      {"OBED", T},
      {"PRESCAS", F},
      {"MIMOSMENU", F},
      {"JENOC", B},
      {"NOC", F},
      {"NocMinObed", F},
      {"NocObed", F},
      {"NocObedI", I},
      {"NocObedMimo", F},
      {"NocObedMimoI", I},
      {"JeOdp", B},
      {"Odp", F},
      {"OdpMinObed", F},
      {"OdpObed", F},
      {"OdpObedI", I},
      {"OdpObedMimo", F},
      {"OdpObedMimoI", I},
      {"SOUCETi", I},
      {"DENi", I},
      {"PRESCASi", I},
      {"MimoSmenui", I},
      {"placeno", F},
      {"soucet_ke_dnu", F},
      {"plan_ke_dnu", F},
      {"saldo_ke_dnu", F},
      {"Poznamka", S, 50},
      {"Editoval", S, 25},
      {"Tld", S, 50},
      {"Sonda", S, 50},
      {"KsBeforeMidnight", F},
      {"KsAfterMidnight", F},
      {"obBefMid", F},
      {"obAftMid", F},
      {"BefMid", F},
      {"AftMid", F},
  };
  kVys.Reset();
  for (const Column &f : fields)
    kVys.AddFieldDef(f.name, f.type, f.size);
  kVys.CreateTable();
  kVys.AddIndex("dI_index", "DI;SM_KEY");
  kVys.Open();
}

void TShift::Select(const std::string &sql, memtable::TkbmMemTable &target) {
  fSelect(this, sql, target);
}

void TShift::Message(core::TMessageKind kind, const std::string &text) {
  if (core::jStartApplication != nullptr)
    core::jStartApplication->SendMessage(this, kind, text);
}

// Checks in a fixed order and raises with the text of the first attachment found missing.
void TShift::CheckAttached() const {
  const std::pair<bool, const char *> checks[] = {
      {fSearchTLD != nullptr, "Neni pripojena property SearchTLD"},
      {fkTable != nullptr, "Neni pripojen dataset kTb"},
      {fFondyDef != nullptr, "Neni pripojen FondyDef"},
      {fFondy != nullptr, "Neni pripojena tabulka kFondy"},
      {fkBazen != nullptr, "Neni pripojena tabulka Bazen"},
      {fkOsoby != nullptr, "Neni pripojena tabulka OsobyTable"},
      {fkShad != nullptr, "Neni pripojena tabulka ShadTable"},
      {fIniPar != nullptr, "Neni pripojena property IniPar"},
      {static_cast<bool>(fOnDataSet), "Neni pripojena udalost OnDataSet"},
  };
  for (const auto &[ok, text] : checks)
    if (!ok)
      throw rtl::Exception(text);
}

// The old context is freed before the new one is built. odI..doI are the days loaded,
// cOdIValue..cDoIValue the days evaluated.
void TShift::NewContext(int gid, int odI, int doI, int cOdIValue, int cDoIValue) {
  fGlobal.reset();
  fGlobal = TGlobal::Create(gid, odI, doI, {fIniPar, fkOsoby, fOnDataSet, fkShad, fOnDynZao});
  fcOdI = cOdIValue;
  fcDoI = cDoIValue;
}

bool TShift::Prepare(int gid, double f, double t, double maxSmena) {
  Log("----------------------------------------");
  CheckAttached();
  // The results and the cross table hold a raw pointer to the context, so they are dropped here,
  // before NewContext frees that context.
  fVys.reset();
  fCrosTable.reset();
  kTb().EmptyTable();
  // The person must be in the Bazen table; its cursor stays on that row, which the DMAX message
  // below reads.
  if (!fkBazen->Locate("GID", {int64_t{gid}}))
    throw EShift(rtl::Format("Nelze nalezt pozadovany gid %d v seznamu osob", {gid}));
  // A group without a longest shift cannot separate one shift from the next.
  if (maxSmena <= 0) {
    const memtable::TField *group = fkBazen->FindField("SKUPINA");
    throw EShift(rtl::Format(
        "Skupina %s nema zadanou nejdelsi smenu (DMAX)",
        {group != nullptr ? group->AsString() : fkBazen->FieldByName("PSID").AsString()}));
  }
  ksoucet = Zero;
  fGid = gid;
  // Nothing of an earlier evaluation may reach this one.
  fPoznamka.clear();
  fEditoval.clear();
  flast_di = -1;
  flast_sm = -1;
  Message(core::TMessageKind::mWarning, "Vymaz okynko v aShift.Prepare");

  // The loading window reaches one longest shift beyond each end. With f 45000, t 45030 and
  // maxSmena 1.5, iOd is 44998 and iDo 45031, the context covers 44999..45030 and the calendar is
  // read for DI above 44998 up to 45031.
  const int iOd = static_cast<int>(rtl::Trunc(static_cast<long double>(f) - maxSmena));
  const int iDo = static_cast<int>(rtl::Trunc(static_cast<long double>(maxSmena) + t));
  NewContext(gid, iOd + 1, iDo - 1, static_cast<int>(rtl::Trunc(f + Zero)),
             static_cast<int>(rtl::Trunc(t + Zero)));

  // Shifts ordered by start give UrciSmenu its candidate order when no priorities apply.
  Select("select * from TSMENA order by TSMENA.ZACATEK", fSmeny);
  if (fShiftPriority != nullptr)
    fShiftPriority->RefreshDB();
  // Each calendar day of the person's group is joined with its shift, so a row carries ZACATEK,
  // KONEC and DELKA for PripravPlan and SmenaCal.
  Select(rtl::Format("select * from TCALENDAR,TSMENA where  TSMENA.SM_KEY=TCALENDAR.SM_KEY and "
                     "TCALENDAR.GR_KEY=%d and TCALENDAR.DI>'%s' and TCALENDAR.DI<='%s' order by "
                     "TCAlendar.DI ",
                     {G().Psid(), core::formatDateTime2("dd.mm.yyyy", iOd),
                      core::formatDateTime2("dd.mm.yyyy", iDo)}),
         fCalendar);
  // The plan covers the evaluated days only: with a longest shift over a day the loading window
  // reaches further than the month.
  PripravPlan(fcOdI, fcDoI);

  // With SpeedSelect the condition vliv>0 is added to the join condition, not to the where clause.
  // Rows with REZ of 30000 or more are dropped unless ZobrazujSkrty is set, and JenStroj keeps
  // only the rows with sp=0. Punches are read for DT above iOd and below iDo+1.
  std::string sql = "select REGISTER.*,TSONDY.VLIV from REGISTER  right join TSONDY on "
                    "TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID ";
  if (G().SpeedSelect())
    sql += " and tsondy.vliv>0 ";
  sql += " where ";
  if (!G().ZobrazujSkrty())
    sql += " rez < 30000 and ";
  sql += rtl::Format(G().JenStroj() ? " sp=0 and gid=%d and DT>%d and DT<%d order by DT "
                                    : " gid=%d and DT>%d and DT<%d order by DT ",
                     {gid, iOd, iDo + 1});
  Select(sql, fkm);

  // The fund calculator lives only for InsertFond, after InsertEvents has filled kTb; automatic
  // funds come back through OnVlozFondy into DoAutoFondy.
  fondPocitane.reset();
  fondPocitane = std::make_unique<TFondVypocty>(fOnDataSet, kTb(), iOd, iDo);
  fondPocitane->SetGl(fGlobal.get());
  fondPocitane->OnVlozFondy = [this](long double Pr, long double Od, long double Amount,
                                     const FondLogic &fl) { DoAutoFondy(Pr, Od, Amount, fl); };
  InsertEvents(f, t, maxSmena);
  Log("kTb pred InsertFond");
  fondPocitane->InsertFond();
  fondPocitane.reset();
  Log("kTb po InsertFond");

  // Order matters: scrap is removed, empty days are added for the evaluated days, holidays are
  // written, kVys is finalised and injected into kTb, and only then are the print rows refined.
  DeleteScrap();
  Log("kTb po DeleteScrap");
  InjectEmpty(fcOdI, fcDoI);
  Log("kTb po InjectEmpty");
  Log("kVys pred ZapisSvatky");
  ZapisSvatky();
  Log("kVys po ZapisSvatky");
  FinalizeVys2();
  Log("kTb pred InjectVys");
  InjectVys(gid);
  RafinujTisk(gid, fcOdI, fcDoI);
  Log("kTb po RafinujTisk");

  // The cross table is built from the finished kVys; the results then read kTb, the funds and the
  // cross table.
  fCrosTable = std::make_unique<TCrosTable>(fGlobal.get());
  fCrosTable->ClearTable();
  fCrosTable->Prepare(kVys);

  fVys = std::make_unique<TVysledky>(kTb(), *fFondy);
  fVys->SetBazen(fkBazen);
  fVys->Setglobal(fGlobal.get());
  fVys->SetZapoctiPrescas(false);
  fVys->SetKCro(&fCrosTable->kCross());
  fVys->PrepareGID();
  Log("kTb po PrepareGID");

  if (OnLoadFinal)
    OnLoadFinal(this);
  // Leaves kTb on its first row for the caller. Failures raise instead of returning false.
  kTb().First();
  return true;
}

// count is the last day, inclusive, not a number of days.
void TShift::ClearPlan(int a, int count) {
  for (int i = a; i <= count; ++i)
    G().Obdobi().Set_Plan_Den(i, Zero);
}

// Plan_Den holds the running plan up to and including a day, not that day's own length.
void TShift::PripravPlan(int a, int count) {
  TObdobi &obdobi = G().Obdobi();
  fCalendar.First();
  // Skips calendar rows before the first evaluated day.
  while (!fCalendar.Eof() && rtl::Trunc(Float(fCalendar, "DI") + Zero) < a)
    fCalendar.Next();
  // When no calendar row falls in the evaluated days, the plan is not cleared and stays as the
  // context built it.
  fPlanFromCalendar = !fCalendar.Eof();
  if (fPlanFromCalendar)
    ClearPlan(a, count);
  long double sum = Zero;
  // Each calendar day adds its DELKA to the running sum: days of 8, 8 and 8 hours get 8, 16 and
  // 24.
  while (!fCalendar.Eof() && Float(fCalendar, "DI") <= count) {
    sum += Float(fCalendar, "DELKA");
    obdobi.Set_Plan_Den(static_cast<int>(rtl::Trunc(Float(fCalendar, "DI") + Zero)),
                        static_cast<double>(sum));
    fCalendar.Next();
  }
  obdobi.SetOriginalPlan(static_cast<double>(sum));
  double carried = Zero;
  // A day whose running plan is at most an hour takes the last larger running value, so the
  // running plan never drops back. A day without a calendar row after a 16-hour total shows 16;
  // days before the first planned day stay at Zero.
  for (int i = a; i <= count; ++i) {
    if (rtl::CompareDateTime(obdobi.Plan_Tento_Den(i), Hour) <= 0) {
      obdobi.Set_Plan_Den(i, carried);
      obdobi.Set_Original_Plan_Den(i, carried);
    } else {
      carried = obdobi.Plan_Tento_Den(i);
    }
  }
}

// A plan from the calendar covers only the evaluated days, so funds outside them do not lower it.
void TShift::LowerPlanByFund(int day, long double amount) {
  if (fPlanFromCalendar && (day < fcOdI || day > fcDoI))
    return;
  G().Obdobi().UpravPlan(day, amount);
}

// --- Shift determination ---------------------------------------------------------------------

void TShift::ClRSmena(RSmena &sm) {
  sm.sm = 0;
  sm.soucet = sm.MimoNoc = sm.NocStart = sm.NocKonec = Zero;
  sm.zac = sm.kon = sm.cpr = sm.cod = Zero;
  sm.Prunik = sm.Mimo = sm.MimoJadro = sm.PrunikJadro = Zero;
  sm.JeNoc = sm.DefNoc = false;
  sm.sTyp = TCase::BezPruniku;
}

// Returns -1 when the day has no calendar row; a calendar shift missing from TSMENA raises. On
// success both tables stay on the found rows.
int TShift::FindSmKey(int di) {
  if (!fCalendar.Locate("DI", {static_cast<double>(di)}))
    return -1;
  const int key = static_cast<int>(Int(fCalendar, "SM_KEY"));
  if (!fSmeny.Locate("SM_KEY", {int64_t{key}}))
    throw rtl::Exception(rtl::Format("Nelze najit SM_KEY %d v seznamu Smen", {key}));
  return key;
}

// Reuses the current fSmeny row when it already holds the key. A KONEC below ZACATEK ends on the
// next day: ZACATEK 0.75 and KONEC 0.25 give OS 1.25. An ODJ below PRJ likewise gets a day added.
bool TShift::loadSmena(int key, TSmena &s) {
  if (fSmeny.Eof() || Int(fSmeny, "SM_KEY") != key)
    if (!fSmeny.Locate("SM_KEY", {int64_t{key}}))
      throw EShift(rtl::Format("Nelze najit smenu s klicem %d", {key}));
  s.sm_key = key;
  s.nazev = fSmeny.FieldByName("NAZEV").AsString();
  s.zkratka = fSmeny.FieldByName("ZKRATKA").AsString();
  const double zac = Float(fSmeny, "ZACATEK"), kon = Float(fSmeny, "KONEC");
  const double prj = Float(fSmeny, "PRJ"), odj = Float(fSmeny, "ODJ");
  s.PS = zac;
  s.cP = prj;
  s.OS = kon >= zac ? kon : kon + 1;
  s.iP = Int(fSmeny, "PRJ_ENABLED") > 0;
  s.iO = Int(fSmeny, "ODJ_ENABLED") > 0;
  s.cO = prj <= odj ? odj : odj + 1;
  s.DS = Float(fSmeny, "DELKA");
  return true;
}

// The cuts read the current row of the shift table, or of the candidate table while a candidate
// is tested, so that each candidate is cut by its own earliest arrival and latest departure.
long double TShift::UrizniPrichod(long double x) {
  memtable::TkbmMemTable &t = *fCutTable;
  if (!t.Eof() && Int(t, "PRJ_ENABLED") > 0 && x < Float(t, "PRJ"))
    return Float(t, "PRJ");
  return x;
}

long double TShift::UrizniOdchod(long double x) {
  memtable::TkbmMemTable &t = *fCutTable;
  if (!t.Eof() && Int(t, "ODJ_ENABLED") > 0 && rtl::Frac(x) > Float(t, "ODJ"))
    return rtl::Trunc(x) + static_cast<long double>(Float(t, "ODJ"));
  return x;
}

namespace {

// The overlap of P..O with the window Z..K by the table of cases, with the cuts given.
TCase Cases(long double Z, long double K, long double P, long double O, long double cutP,
            long double cutO, long double &Prunik, long double &Mimo) {
  // Z..K is the shift window and P..O the worked interval. Prunik is the time inside the window,
  // and Mimo the time outside it, measured from the cut arrival or departure. Example of case C:
  // window 0.3..0.6 and work 0.25..0.7 without cuts give Prunik 0.3 and Mimo 0.15.
  Prunik = Zero;
  Mimo = Zero;
  // An interval that only touches the window counts as outside it as a whole.
  if (K <= P || Z >= O) {
    Mimo = O - P;
    return TCase::BezPruniku;
  }
  if (Z > P && K > O) {
    Prunik = O - Z;
    Mimo = Z - cutP;
    return TCase::A;
  }
  if (Z < P && K < O) {
    Prunik = K - P;
    Mimo = cutO - K;
    return TCase::B;
  }
  if (Z > P && K < O) {
    Prunik = K - Z;
    Mimo = (Z - cutP) + (cutO - K);
    return TCase::C;
  }
  if (Z < P && K > O) {
    Prunik = O - P;
    Mimo = Zero;
    return TCase::D;
  }
  return TCase::BezPruniku;
}

} // namespace

// A cut time is recorded only on the side that lies outside the window. When the interval lies
// inside the window (case D), the raw times stand.
bool TShift::TestPrunik(long double P, long double O, long double Z, long double K, RSmena &sm) {
  sm.cpr = sm.cod = Zero;
  const long double cutP = UrizniPrichod(P), cutO = UrizniOdchod(O);
  sm.sTyp = Cases(Z, K, P, O, cutP, cutO, sm.Prunik, sm.Mimo);
  switch (sm.sTyp) {
  case TCase::BezPruniku:
    break;
  case TCase::A:
    sm.cpr = static_cast<double>(cutP);
    break;
  case TCase::B:
    sm.cod = static_cast<double>(cutO);
    break;
  case TCase::C:
    sm.cpr = static_cast<double>(cutP);
    sm.cod = static_cast<double>(cutO);
    break;
  case TCase::D:
    sm.cpr = static_cast<double>(P);
    sm.cod = static_cast<double>(O);
    break;
  }
  return sm.sTyp != TCase::BezPruniku;
}

bool TShift::UrciPrunik(long double Z, long double K, long double P, long double O,
                        long double &Prunik, long double &Mimo, TCase &c) {
  P += Zero;
  O -= Zero;
  c = Cases(Z, K, P, O, UrizniPrichod(P), UrizniOdchod(O), Prunik, Mimo);
  return c != TCase::BezPruniku;
}

bool TShift::UrciPrunik(long double Z, long double K, long double P, long double O,
                        long double &Prunik, long double &Mimo) {
  TCase c;
  return UrciPrunik(Z, K, P, O, Prunik, Mimo, c);
}

// A window crossing midnight (Z above K) is unfolded by adding a day to K. A worked interval
// within one day is then tested both as it is and a day later, and the overlaps add up. A
// 22:00–06:00 window and work from 00:00 to 05:00 overlap by five hours, found in the next-day
// copy.
bool TShift::TestujInterval(long double P, long double O, long double Z, long double K,
                            long double &Prunik, long double &Mimo) {
  Prunik = Zero;
  Mimo = Zero;
  if (Z > K) {
    K += 1;
    if (rtl::Trunc(O) == rtl::Trunc(P)) {
      RSmena same, later;
      ClRSmena(same);
      ClRSmena(later);
      TestPrunik(P, O, Z, K, same);
      TestPrunik(P + 1, O + 1, Z, K, later);
      Prunik = same.Prunik + later.Prunik;
      Mimo = same.Mimo + later.Mimo;
      return Prunik > 0;
    }
  }
  RSmena one;
  ClRSmena(one);
  const bool result = TestPrunik(P, O, Z, K, one);
  Prunik = one.Prunik;
  Mimo = one.Mimo;
  return result;
}

// Tests the shift's start and end first, with the counted times clamped to that window. When the
// shift has a permitted arrival or departure, the test is repeated with PRJ and ODJ in their
// place. That test fills PrunikJadro and MimoJadro, gives the result, and leaves the counted times
// as fractions of a day.
bool TShift::TestujNavazani(const RInput &inp, RSmena &sm, long double P, long double O) {
  long double Z = inp.zac, K = inp.kon;
  const bool result = TestujInterval(P, O, Z, K, sm.Prunik, sm.Mimo);
  const auto counted = [&] {
    if (K < Z)
      K += 1;
    sm.cpr = static_cast<double>(Z > P ? Z : P);
    sm.cod = static_cast<double>(K < O ? K : O);
  };
  counted();
  if (!inp.pje && !inp.oje)
    return result;
  if (inp.pje)
    Z = inp.prj;
  if (inp.oje)
    K = inp.odj;
  counted();
  sm.cpr -= static_cast<double>(rtl::Trunc(sm.cpr));
  sm.cod -= static_cast<double>(rtl::Trunc(sm.cod));
  // counted may have moved K past midnight; bringing it back lets TestujInterval unfold the
  // crossing itself.
  if (K > 1)
    K -= 1;
  return TestujInterval(P, O, Z, K, sm.PrunikJadro, sm.MimoJadro);
}

bool TShift::UrciPrunik2(const RInput &inp, RSmena &sm) {
  sm.sTyp = TCase::BezPruniku;
  sm.Prunik = sm.Mimo = Zero;
  // Only the times of day count: work from 22:00 to 06:00 becomes 0.9167..1.25, with O a day later
  // whenever it would fall below P.
  const long double P = rtl::Frac(inp.Prichod) + Zero;
  long double O = rtl::Frac(inp.Odchod) + Zero;
  if (O < P)
    O += 1;
  return TestujNavazani(inp, sm, P, O);
}

// Any table's current shift row can be tested. The asserts require the times as fractions of a
// day. The cuts read this row while it is tested, and the previous table is restored afterwards.
bool TShift::SmenaAdHoc(memtable::TkbmMemTable &AKSmeny, long double Pr, long double Od,
                        RSmena &sm) {
  RInput inp;
  inp.pje = Int(AKSmeny, "PRJ_ENABLED") > 0;
  inp.oje = Int(AKSmeny, "ODJ_ENABLED") > 0;
  inp.prj = Float(AKSmeny, "PRJ");
  inp.zac = Float(AKSmeny, "ZACATEK");
  inp.kon = Float(AKSmeny, "KONEC");
  inp.odj = Float(AKSmeny, "ODJ");
  inp.Prichod = Pr;
  inp.Odchod = Od;
  rtl::Assert((inp.pje ? inp.prj : inp.zac) < 1, "Zacatek musi byt v hodinach", "aShift", 0);
  rtl::Assert((inp.oje ? inp.odj : inp.kon) < 1, "Konec musi byt v hodinach", "aShift", 0);
  memtable::TkbmMemTable *const previous = fCutTable;
  fCutTable = &AKSmeny;
  const bool result = UrciPrunik2(inp, sm);
  fCutTable = previous;
  return result;
}

// The first fSmeny row with Noc = 1 is the night window. Night time counts only above a minute,
// and NocKonec is KONEC plus a day.
void TShift::PriplatkyNoc(long double Pr, long double Od, RSmena &sm) {
  sm.JeNoc = sm.DefNoc = false;
  sm.Noc = Zero;
  if (fSmeny.Locate("Noc", {int64_t{1}}) && SmenaAdHoc(fSmeny, Pr, Od, sm)) {
    sm.JeNoc = true;
    if (rtl::CompareDateTime(sm.Prunik, Minuta) > 0) {
      sm.Noc = sm.Prunik;
      sm.MimoNoc = static_cast<double>(sm.Mimo);
      sm.NocStart = Float(fSmeny, "ZACATEK");
      sm.NocKonec = Float(fSmeny, "KONEC") + 1;
      sm.DefNoc = true;
    }
  }
}

void TShift::PriplatkyOdp(long double Pr, long double Od, RSmena &sm) {
  sm.JeOdp = sm.defOdp = false;
  sm.Odp = Zero;
  // As for night time, but with the row marked ODP; half a minute is added to the overlap, and no
  // day is added to the end.
  if (fSmeny.Locate("ODP", {int64_t{1}}) && SmenaAdHoc(fSmeny, Pr, Od, sm)) {
    sm.JeOdp = true;
    if (rtl::CompareDateTime(sm.Prunik, Minuta) > 0) {
      sm.Odp = sm.Prunik + PulMinuta;
      sm.MimoOdp = static_cast<double>(sm.Mimo);
      sm.OdpStart = Float(fSmeny, "ZACATEK");
      sm.OdpKonec = Float(fSmeny, "KONEC");
      sm.defOdp = true;
    }
  }
}

bool TShift::UrciSmenu(long double Pr, long double Od, RSmena &sm) {
  sm.JeNoc = sm.DefNoc = sm.JeOdp = sm.defOdp = false;
  sm.Noc = sm.Odp = Zero;
  sm.cpr = sm.cod = Zero;
  PriplatkyNoc(Pr, Od, sm);
  PriplatkyOdp(Pr, Od, sm);
  // The candidates are the priorities of the person's group when the group has any, otherwise
  // every shift.
  memtable::TkbmMemTable *candidates = &fSmeny;
  if (fShiftPriority != nullptr) {
    fShiftPriority->SetPsid(G().Psid());
    if (fShiftPriority->kShiftPrior().RecordCount() > 0)
      candidates = &fShiftPriority->kShiftPrior();
  }
  long double best = Zero, mimo = Zero;
  double cpr = Zero, cod = Zero;
  memtable::TBookmark winner;
  // Only a strictly larger overlap replaces the winner, so of equal overlaps the first in
  // candidate order wins. An interval that overlaps no shift leaves winner empty.
  for (candidates->First(); !candidates->Eof(); candidates->Next())
    if (SmenaAdHoc(*candidates, Pr, Od, sm) && sm.Prunik > best) {
      best = sm.Prunik;
      mimo = sm.Mimo;
      cpr = sm.cpr;
      cod = sm.cod;
      winner = candidates->GetBookmark();
    }
  if (winner.Empty()) {
    sm.sm = 0;
    sm.soucet = sm.prescas = Zero;
    return false;
  }
  // Returns to the winner's row to read its key, and puts back the winner's cut times, which later
  // candidates overwrote in sm.
  candidates->GotoBookmark(winner);
  sm.sm = static_cast<int32_t>(Int(*candidates, "SM_KEY"));
  sm.soucet = static_cast<double>(best);
  sm.prescas = static_cast<double>(mimo);
  sm.cpr = cpr;
  sm.cod = cod;
  return true;
}

void TShift::UpravPrOd(long double Pr, long double Od, long double &p, long double &o) {
  p = rtl::Frac(Pr);
  o = rtl::Frac(Od) + (rtl::Trunc(Od + Zero) - rtl::Trunc(Pr + Zero));
}

// Reads the calendar row where FindSmKey left it. A window ending before it starts ends on the
// next day.
bool TShift::SmenaCal(long double p, long double o, long double &Prunik, long double &Mimo) {
  const long double zac = Float(fCalendar, "ZACATEK"), kon = Float(fCalendar, "KONEC");
  rtl::Assert(zac < 1, "Zacatek musi byt v hodinach", "aShift", 0);
  rtl::Assert(kon < 1, "Konec musi byt v hodinach", "aShift", 0);
  return UrciPrunik(zac, zac > kon ? kon + 1 : kon, p, o, Prunik, Mimo);
}

// The calendar is looked up by the arrival's day. A day without a calendar row takes the
// best-overlapping shift, and sends an error message when none overlaps. On a calendar day the
// interval must overlap the calendar's shift, else the message goes out and the result is false.
bool TShift::LocateSm(long double Pr, long double Od, RSmena &sm) {
  const int k = FindSmKey(static_cast<int>(rtl::Trunc(Pr)));
  if (k < 0) {
    if (UrciSmenu(Pr, Od, sm))
      return true;
    Message(core::TMessageKind::mError,
            rtl::Format("%s Osoba: %s. %s Pro prichod %s a odchod %s nelze urcit smenu",
                        {"\r\n", G().GidS(), "\r\n", rtl::DateTimeToStr(static_cast<double>(Pr)),
                         rtl::DateTimeToStr(static_cast<double>(Od))}));
    return false;
  }
  long double p, o, prunik, mimo;
  UpravPrOd(Pr, Od, p, o);
  if (SmenaCal(p, o, prunik, mimo)) {
    sm.sm = k;
    sm.soucet = static_cast<double>(prunik);
    sm.prescas = static_cast<double>(mimo);
    return UrciSmenu(Pr, Od, sm);
  }
  Message(core::TMessageKind::mError,
          rtl::Format("Osoba: %s%s. %s Smena mimo kalendar. Odchod (%s) - Prichod (%s) <%s",
                      {G().GidS(), "\r\n", rtl::DateTimeToStr(static_cast<double>(Pr)),
                       rtl::DateTimeToStr(static_cast<double>(Od)),
                       rtl::DateTimeToStr(static_cast<double>(Pr)),
                       core::hrDay(static_cast<double>(mimo))}));
  if (si::Enabled())
    si::LogError("Směna mimo kalendář");
  return false;
}

} // namespace engine
