// The results of the shift evaluator: each pair written into its departure's day row, each
// closed shift, fund and weekday holiday summed into kVys by day and shift, kVys finalised with
// weekend overtime, lunch and the running month totals, and the day rows completed: rows outside
// the period removed, empty days added, day totals placed under the rows that closed the shifts,
// and one printed row made sure for every day.
#include <algorithm>
#include <cmath>

#include "core/oc.h"
#include "engine/aShift.h"
#include "engine/aShiftCommon.h"
#include "platform/log/log.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"

namespace engine {

using namespace shiftcommon;

namespace {

// Hour × 60 + minute of the time part, split at the millisecond.
int64_t MinutesOfDay(double x) {
  // Example: x = 1.75 gives 0.75 × 86400000 = 64800000 ms, then 1080 minutes; seconds are dropped
  // by the integer division, a negative x counts by its absolute value, and the % 1440 turns a
  // fraction that rounds up to a whole day into 0.
  return (std::llround(static_cast<double>(rtl::Frac(std::fabs(x))) * 86400000.0) / 60000) % 1440;
}

void Add(memtable::TkbmMemTable &t, const char *field, double value) {
  // Adds to the value the current record already holds, so the record must be in edit or insert
  // state.
  t.FieldByName(field).SetAsFloat(t.FieldByName(field).AsFloat() + value);
}

} // namespace

double TShift::PlanOfDay(int di) const { return G().Obdobi().Plan_Tento_Den(di); }

long double TShift::ZDen(long double x) { return G().ZDen(x); }

int TShift::setDi(double pr, double od) const {
  const int dPr = static_cast<int>(rtl::Trunc(std::fabs(pr)));
  const int dOd = static_cast<int>(rtl::Trunc(std::fabs(od)));
  int d = dPr;
  // Example: pr 100.9 and od 101.25 span one midnight; with NocPrichod the day is 100, without it
  // 101. If 101 lies past fcDoI and NocNaKonec is set, the day falls back to 100, so the pair
  // stays inside the period.
  if (dOd > dPr)
    d = G().NocPrichod() ? dPr : dOd;
  if (fcDoI < d && dOd - dPr == 1 && G().NocNaKonec())
    d = dPr;
  return d;
}

void TShift::ZapisRadek(RVysDateChunk &DateChunk, double den_orig, double prescas_orig) {
  memtable::TkbmMemTable &t = kTb();
  const RVysDateChunk &c = DateChunk;
  const bool oneMidnight = rtl::Trunc(c.Od) - rtl::Trunc(c.Pr) == 1;
  // A pair that crosses exactly one midnight is written into the row at bmP instead of the current
  // row when NocPrichod is set, or when its departure lies after fcDoI and NocNaKonec is set.
  if (oneMidnight && (G().NocPrichod() || (c.Od > fcDoI && G().NocNaKonec())))
    t.GotoBookmark(bmP);
  flast_di = static_cast<int>(Int(t, "DI"));
  flast_sm = c.Sm_key;
  // ksoucet and the two midnight sums run on across calls, so the row gets the totals so far
  // besides the pair's own before- and after-midnight parts.
  ksoucet += c.Den;
  fksBeforeMidnight += c.ScBeforeMidnight;
  fksAfterMidnight += c.ScAfterMidnight;
  t.Edit();
  // A null name skips that column; the minutes column takes MinutesOfDay of the same value.
  const auto timeFields = [&](const char *value, const char *text, const char *minutes, double x) {
    if (value != nullptr)
      t.FieldByName(value).SetAsFloat(x);
    if (text != nullptr)
      t.FieldByName(text).SetAsString(core::hrDay(x));
    if (minutes != nullptr)
      t.FieldByName(minutes).SetAsInteger(MinutesOfDay(x));
  };
  t.FieldByName("SCBeforeMidnight").SetAsFloat(c.ScBeforeMidnight);
  t.FieldByName("ScAfterMidnight").SetAsFloat(c.ScAfterMidnight);
  t.FieldByName("ksBeforeMidnight").SetAsFloat(static_cast<double>(fksBeforeMidnight));
  t.FieldByName("ksAfterMidnight").SetAsFloat(static_cast<double>(fksAfterMidnight));
  t.FieldByName("ksoucet").SetAsFloat(static_cast<double>(ksoucet));
  timeFields("PRICHOD", "PRICHODS", "PDTi", c.Pr);
  timeFields("ODCHOD", "ODCHODS", "ODTi", c.Od);
  timeFields("SOUCET", "SOUCETS", "SOUCETi", c.Soucet);
  timeFields(nullptr, "DENS", "DENi", c.Den);
  timeFields("DEN_ORIG", nullptr, "DEN_ORIGi", den_orig);
  t.FieldByName("SMENA").SetAsInteger(c.Sm_key);
  timeFields("MIMO_SMENU", nullptr, "MIMO_SMENUi", prescas_orig);
  timeFields("PRESCAS", nullptr, "PRESCASi", c.Prescas);
  timeFields("PRESCAS_ORIG", nullptr, "PRESCAS_ORIGi", prescas_orig);
  t.FieldByName("JeNoc").SetAsBoolean(c.JeNoc);
  t.FieldByName("Noc").SetAsFloat(c.Noc);
  t.FieldByName("NocObed").SetAsFloat(static_cast<double>(c.Obed22));
  t.FieldByName("JeOdp").SetAsBoolean(c.JeOdp);
  t.FieldByName("Odp").SetAsFloat(c.Odp);
  t.FieldByName("odpObed").SetAsFloat(static_cast<double>(c.Obed14));
  t.FieldByName("GID").SetAsInteger(fGid);
  t.Post();
}

void TShift::AddToVys(const TSmena &currShift, RVysDateChunk &DateChunk) {
  const RVysDateChunk &c = DateChunk;
  const int di = setDi(c.Pr, c.Od);
  // Sm_Di is stored in the chunk even when the day then turns out to lie outside the period and
  // nothing is summed.
  DateChunk.Sm_Di = di;
  if (di < fcOdI || di > fcDoI)
    return;
  // prev is the running day total of whatever record kVys stands on before the Locate moves it,
  // and 0 on an empty table.
  const double prev = kVys.IsEmpty() ? 0 : Float(kVys, "soucet_ke_dnu");
  // There is one kVys record per day and shift key; a later chunk of the same pair edits it, so
  // PDT and the plan stay from the first chunk while ODT takes the latest departure.
  if (kVys.Locate("DI;SM_KEY", {int64_t{di}, int64_t{currShift.sm_key}})) {
    kVys.Edit();
  } else {
    kVys.Append();
    kVys.FieldByName("PDT").SetAsFloat(c.Pr);
    kVys.FieldByName("PDTi").SetAsInteger(MinutesOfDay(c.Pr));
    kVys.FieldByName("plan_ke_dnu").SetAsFloat(PlanOfDay(di));
    kVys.FieldByName("SM_KEY").SetAsInteger(currShift.sm_key);
    kVys.FieldByName("SMS").SetAsString(currShift.nazev);
    kVys.FieldByName("SMShort").SetAsString(currShift.zkratka);
    kVys.FieldByName("DI").SetAsInteger(di);
    kVys.FieldByName("bUcet").SetAsInteger(Ord(TUcet::DayTotal));
  }
  kVys.FieldByName("GID").SetAsInteger(fGid);
  kVys.FieldByName("ODT").SetAsFloat(c.Od);
  kVys.FieldByName("ODTi").SetAsInteger(MinutesOfDay(c.Od));
  Add(kVys, "SOUCET", c.Soucet);
  Add(kVys, "DEN", c.Den);
  Add(kVys, "MIMOSMENU", c.Prescas);
  // These add the running totals of ZapisRadek, not the chunk's own parts.
  Add(kVys, "KsBeforeMidnight", static_cast<double>(fksBeforeMidnight));
  Add(kVys, "KsAfterMidnight", static_cast<double>(fksAfterMidnight));
  RDen r;
  r.ksBefMid = Float(kVys, "KsBeforeMidnight");
  r.ksAftMid = Float(kVys, "KsAfterMidnight");
  r.bef = r.ksBefMid;
  r.aft = r.ksAftMid;
  // Without both lunch options bef and aft stay equal to the summed totals.
  if (G().OdectiObed() && G().OdectiObedCros())
    G().OdectiObedMid(r);
  kVys.FieldByName("obBefMid").SetAsFloat(r.obBef);
  kVys.FieldByName("obAftMid").SetAsFloat(r.obAft);
  kVys.FieldByName("BefMid").SetAsFloat(r.bef);
  kVys.FieldByName("AftMid").SetAsFloat(r.aft);
  // Two shifts of one key on one day: their night and afternoon parts add up as their time does.
  Add(kVys, "NocObed", static_cast<double>(c.Obed22));
  Add(kVys, "OdpObed", static_cast<double>(c.Obed14));
  kVys.FieldByName("SOUCETi").SetAsInteger(MinutesOfDay(Float(kVys, "SOUCET")));
  kVys.FieldByName("DENi").SetAsInteger(MinutesOfDay(Float(kVys, "DEN")));
  kVys.FieldByName("MimoSmenui").SetAsInteger(MinutesOfDay(Float(kVys, "MIMOSMENU")));
  // Example: prev 0.5 (12 h) and a Den of 1/3 (8 h) give 20 h to the day; saldo is that minus the
  // day's plan.
  const double soucet = prev + c.Den;
  kVys.FieldByName("soucet_ke_dnu").SetAsFloat(soucet);
  kVys.FieldByName("saldo_ke_dnu").SetAsFloat(soucet - Float(kVys, "plan_ke_dnu"));
  // JENOC and JeOdp stay true once any chunk of the record had them.
  kVys.FieldByName("JENOC").SetAsBoolean(kVys.FieldByName("JENOC").AsBoolean() || c.JeNoc);
  Add(kVys, "NOC", c.Noc);
  kVys.FieldByName("JeOdp").SetAsBoolean(kVys.FieldByName("JeOdp").AsBoolean() || c.JeOdp);
  Add(kVys, "Odp", c.Odp);
  kVys.FieldByName("Poznamka").SetAsString(c.Poznamka);
  kVys.FieldByName("Editoval").SetAsString(c.Editoval);
  kVys.Post();
}

void TShift::AddFondToVys(const RVysDateChunk &ADate, const RFondChunk &AFond) {
  const int di = setDi(ADate.Pr, ADate.Od);
  if (di < fcOdI || di > fcDoI)
    return;
  // Fund records are keyed by day, fondPricitani and shift key, so each fund type of a shift on a
  // day sums into its own record.
  if (kVys.Locate("DI;fondPricitani;SM_KEY",
                  {int64_t{di}, int64_t{AFond.fondPricitani}, int64_t{ADate.Sm_key}})) {
    kVys.Edit();
  } else {
    // When the day already has records, the new one is inserted at the found record's position
    // instead of being appended at the end.
    if (kVys.Locate("DI;SM_KEY", {int64_t{di}, int64_t{ADate.Sm_key}}) ||
        kVys.Locate("DI", {int64_t{di}}))
      kVys.Insert();
    else
      kVys.Append();
    kVys.FieldByName("DI").SetAsInteger(di);
    kVys.FieldByName("DT").SetAsFloat(di);
    kVys.FieldByName("SM_KEY").SetAsInteger(ADate.Sm_key);
    kVys.FieldByName("fondPricitani").SetAsInteger(AFond.fondPricitani);
    // A chunk without both times above zero is marked CountedFund and keeps no PDT or ODT;
    // FinalizeVysDI then adds its DEN to the running total.
    if (!(ADate.Pr > 0) || !(ADate.Od > 0)) {
      kVys.FieldByName("bUcet").SetAsInteger(Ord(TUcet::CountedFund));
    } else {
      kVys.FieldByName("PDT").SetAsFloat(ADate.Pr);
      kVys.FieldByName("ODT").SetAsFloat(ADate.Od);
    }
  }
  kVys.FieldByName("GID").SetAsInteger(fGid);
  // Negative fondPricitani values add only lunch, 1 adds the times, and foVal below grows for
  // every type.
  if (AFond.fondPricitani < 0)
    Add(kVys, "OBED", ADate.ob);
  if (AFond.fondPricitani == 1) {
    Add(kVys, "SOUCET", ADate.Soucet);
    Add(kVys, "DEN", ADate.Den);
    Add(kVys, "PRESCAS", ADate.Prescas);
  }
  if (AFond.fo_key > 0) {
    // Example: fund keys 5 then 7 on one record make foShort "Sum", while 5 then 5 keep the short
    // name of 5; foKey holds the latest positive key.
    const int64_t had = Int(kVys, "foKey");
    if (had == 0)
      kVys.FieldByName("foShort").SetAsString(AFond.fo_short);
    else if (had != AFond.fo_key)
      kVys.FieldByName("foShort").SetAsString("Sum");
    kVys.FieldByName("foKey").SetAsInteger(AFond.fo_key);
    kVys.FieldByName("Stravenky").SetAsBoolean(AFond.Stravenky);
  }
  Add(kVys, "foVal", ADate.Soucet);
  kVys.Post();
}

bool TShift::AddSvatekToVys(int di) {
  // Only holidays inside the period whose DayOfWeek is 2 through 6 are credited; for others
  // nothing is written and false comes back.
  if (di < fcOdI || di > fcDoI || G().DayType2(di) != TypDne::Svatek)
    return false;
  const int weekday = rtl::DayOfWeek(di);
  if (weekday < 2 || weekday > 6)
    return false;
  kVys.Append();
  kVys.FieldByName("DI").SetAsInteger(di);
  kVys.FieldByName("Sonda").SetAsString("Svátek");
  kVys.FieldByName("Tld").SetAsString("Svátek");
  kVys.FieldByName("bUcet").SetAsInteger(Ord(TUcet::CreditedHoliday));
  kVys.FieldByName("GID").SetAsInteger(fGid);
  kVys.FieldByName("Editoval").SetAsString("COMPUTER");
  // With SvatkyToPrace the holiday carries the plan and the day's working time as DEN, which
  // FinalizeVysDI adds to the running total; without it DEN stays unset.
  if (G().SvatkyToPrace()) {
    kVys.FieldByName("plan_ke_dnu").SetAsFloat(PlanOfDay(di));
    kVys.FieldByName("DEN").SetAsFloat(G().Obdobi().PracovniDoba(di));
  }
  kVys.Post();
  return true;
}

void TShift::ZapisSvatky() {
  for (int di = fcOdI; di <= fcDoI; ++di)
    AddSvatekToVys(di);
}

bool TShift::FinalizeOverTime(int Adi, double &den, double &prescas, bool &WasCut) {
  // Overtime is cut first, and WasCut reports whether UrizniPrescasFCE cut it.
  prescas = static_cast<double>(G().UrizniPrescasFCE(prescas, WasCut));
  const TypDne type = G().DayType2(Adi);
  const bool weekend = type == TypDne::Svatek || type == TypDne::Sobota || type == TypDne::Nedele;
  // Example: on a Saturday with either option, den 0.25 and prescas 0.05 become prescas
  // ZMinuty(0.30) and den 0, and true tells the caller the day's time went to overtime.
  if (weekend && (G().WeekToOverTime() || G().Vikend_To_Prescas())) {
    prescas = static_cast<double>(ZMinuty(static_cast<long double>(den) + prescas));
    den = Zero;
    return true;
  }
  return false;
}

void TShift::FinalizeVysDI(int ADi, int ASM_Key, long double &sCelkem) {
  TGlobal &g = G();
  long double A = Zero, B = Zero, F = Zero, Gp = Zero, noc = Zero, odp = Zero;
  std::string name;
  const double plan = PlanOfDay(ADi);
  const auto totals = [&] {
    kVys.FieldByName("plan_ke_dnu").SetAsFloat(plan);
    kVys.FieldByName("soucet_ke_dnu").SetAsFloat(static_cast<double>(sCelkem));
    kVys.FieldByName("saldo_ke_dnu").SetAsFloat(static_cast<double>(sCelkem - plan));
  };
  // Walks the consecutive records of one day and shift key and stops on the first record of the
  // next pair, which is how FinalizeVys2 moves on; only fund records met before the DayTotal
  // record count towards it.
  while (!kVys.Eof() && Int(kVys, "DI") == ADi && Int(kVys, "SM_KEY") == ASM_Key) {
    const int fp = static_cast<int>(Int(kVys, "fondPricitani"));
    if (fp == 1) {
      F += Float(kVys, "DEN");
      name = kVys.FieldByName("foShort").AsString();
    } else if (fp == 2) {
      Gp += Float(kVys, "foVal");
      name = kVys.FieldByName("foShort").AsString();
    } else if (fp == -10) {
      // A keeps the larger of the record's lunch and dPause, B the smaller; other nonzero
      // fondPricitani values are only logged, and only with logging enabled.
      if (g.OdectiObed())
        A = std::max<long double>(Float(kVys, "OBED"), g.dPause());
    } else if (fp == -12 || fp == -17) {
      if (g.OdectiObed())
        B = std::min<long double>(Float(kVys, "OBED"), g.dPause());
    } else if (fp != 0 && si::Enabled()) {
      si::LogError(rtl::Format("Pozor zaúčtování fondu (fpr=%d) ve dnu %s není implementováno",
                               {fp, rtl::DateToStr(ADi)}));
    }
    const int64_t ucet = Int(kVys, "bUcet");
    if (ucet == Ord(TUcet::DayTotal)) {
      double den = Float(kVys, "DEN"), m = Float(kVys, "MIMOSMENU");
      kVys.Edit();
      if (rtl::CompareDateTime(F, Minuta) > 0) {
        kVys.FieldByName("foVal").SetAsFloat(static_cast<double>(F));
        kVys.FieldByName("foShort").SetAsString(name);
      }
      if (rtl::CompareDateTime(Gp, Minuta) > 0) {
        kVys.FieldByName("foVal").SetAsFloat(static_cast<double>(Gp));
        kVys.FieldByName("foShort").SetAsString(name);
      }
      bool wasCut = false;
      const bool moved = FinalizeOverTime(ADi, den, m, wasCut);
      if (wasCut)
        kVys.FieldByName("Poznamka").SetAsString("Prescas odebran");
      const long double d = ZDen(den), mm = ZDen(m);
      F = ZDen(F);
      const long double lunch = g.ObedSmeny(d + mm + F);
      kVys.FieldByName("SoucetBF").SetAsFloat(static_cast<double>(d + mm));
      kVys.FieldByName("bObed").SetAsFloat(static_cast<double>(std::max(lunch, A)));
      kVys.FieldByName("Delta_obed").SetAsFloat(static_cast<double>(std::min(lunch, B)));
      kVys.FieldByName("Uriznuty_Prescas").SetAsFloat(Zero);
      // Example, with ZDen leaving values unchanged: den 0.3, mm 0.05 and F, B 0 give SOUCET 0.35;
      // if ObedSmeny gives 0.02 and A is 0, DEN and placeno become 0.33, while PRESCAS keeps 0.05
      // unless the day moved to overtime.
      long double w = d + mm + F + B;
      kVys.FieldByName("SOUCET").SetAsFloat(static_cast<double>(w));
      kVys.FieldByName("DT").SetAsFloat(ADi);
      const long double L = std::max(g.ObedSmeny(w), A);
      w -= L;
      kVys.FieldByName("DEN").SetAsFloat(moved ? Zero : static_cast<double>(w));
      kVys.FieldByName("PRESCAS").SetAsFloat(static_cast<double>(moved ? w : mm));
      kVys.FieldByName("OBED").SetAsFloat(static_cast<double>(std::max(A + B, L)));
      kVys.FieldByName("placeno").SetAsFloat(static_cast<double>(w));
      // sCelkem comes by reference from FinalizeVys2, so each record's soucet_ke_dnu is the paid
      // time of the period up to and including it.
      sCelkem += w;
      totals();
      if (kVys.FieldByName("JENOC").AsBoolean()) {
        // noc sums over the pair's records, so NOC on a later record holds the total of the
        // records so far; odp below works the same way.
        noc += Float(kVys, "NOC");
        kVys.FieldByName("NOC").SetAsFloat(static_cast<double>(noc));
        if (g.OdectiObed()) {
          kVys.FieldByName("NocObedI").SetAsInteger(Int(kVys, "NocObedI") + 1);
          kVys.FieldByName("NocMinObed")
              .SetAsFloat(static_cast<double>(noc - Float(kVys, "NocObed")));
        }
      }
      if (kVys.FieldByName("JeOdp").AsBoolean()) {
        odp += Float(kVys, "Odp");
        kVys.FieldByName("Odp").SetAsFloat(static_cast<double>(odp));
        if (g.OdectiObed()) {
          kVys.FieldByName("OdpObedI").SetAsInteger(Int(kVys, "OdpObedI") + 1);
          kVys.FieldByName("OdpMinObed")
              .SetAsFloat(static_cast<double>(odp - Float(kVys, "OdpObed") + Sekunda / 2));
        }
      }
      kVys.Post();
    } else if (ucet == Ord(TUcet::CountedFund) || ucet == Ord(TUcet::CreditedHoliday)) {
      kVys.Edit();
      sCelkem += Float(kVys, "DEN");
      totals();
      kVys.Post();
    }
    kVys.Next();
  }
}

void TShift::FinalizeVys2() {
  // Entry and exit are both marked, so that the log shows whether the step ended.
  struct Marks {
    Marks() { Log("TShift.FinalizeVys2 enter"); }
    ~Marks() { Log("TShift.FinalizeVys2 exit"); }
  } marks;
  // FinalizeVysDI reads records in this index's order and takes a run of equal DI and SM_KEY as
  // one pair.
  kVys.SetIndexName("di_index");
  long double sCelkem = Zero;
  kVys.First();
  // Each call consumes at least the record it starts on, whose keys it is given, so the loop
  // always advances.
  while (!kVys.Eof())
    FinalizeVysDI(static_cast<int>(Int(kVys, "DI")), static_cast<int>(Int(kVys, "SM_KEY")),
                  sCelkem);
  kVys.SetIndexName("");
}

void TShift::DeleteScrap() {
  memtable::TkbmMemTable &t = kTb();
  t.SetIndexName(DiIdx);
  t.First();
  while (!t.Eof()) {
    const int64_t di = Int(t, "DI");
    // Delete leaves the cursor on the following record, so Next runs only when nothing was
    // deleted; rows of other people are kept.
    if (Int(t, "GID") == fGid && (di < fcOdI || di > fcDoI))
      t.Delete();
    else
      t.Next();
  }
}

void TShift::InjectDay(int di) {
  memtable::TkbmMemTable &t = kTb();
  t.Append();
  t.FieldByName("PomKey").SetAsInteger(PomKey(TPomKey::Punch, Int(t, "PKEY")));
  t.FieldByName("DT").SetAsFloat(di);
  t.FieldByName("DI").SetAsInteger(di);
  t.FieldByName("GID").SetAsInteger(fGid);
  DayColumns(di);
  t.FieldByName("PRAZDNYDEN").SetAsInteger(Ord(TPrazdnyDen::EmptyDay));
  // ord -1 keeps this row out of the locates that look for ord 0.
  t.FieldByName("ord").SetAsInteger(-1);
  t.Post();
}

void TShift::InjectEmpty(int odI, int doI) {
  memtable::TkbmMemTable &t = kTb();
  // New rows are numbered after every row there is, so that no two rows share a number.
  int64_t last = 0;
  t.SetIndexName(PkeyIdx);
  if (!t.IsEmpty()) {
    t.Last();
    last = Int(t, "PKEY");
  }
  // Example: a largest PKEY of 57 makes the first new row 58.
  t.SetAutoIncMinValue(last + 1);
  t.ResetAutoInc();
  t.SetIndexName(DiIdx);
  if (fGid <= 0)
    throw EShift(rtl::Format("Pro vkladani prazdnych dnu je nutne urcite jednoznacne osobu, gid=%d",
                             {fGid}));
  Log("Pred InjectEmpty");
  for (int i = odI; i <= doI; ++i) {
    // Counting goes on from the found row while GID and DI match under DiIdx; a single row is
    // marked OnlyRow, several are left as they are, and a day with no ord 0 row gets an empty row
    // even if it has other rows.
    if (t.Locate("GID;DI;ord", {int64_t{fGid}, int64_t{i}, int64_t{0}})) {
      const memtable::TBookmark first = t.GetBookmark();
      int count = 0;
      for (; !t.Eof() && Int(t, "GID") == fGid && Int(t, "DI") == i; t.Next())
        ++count;
      if (count == 1) {
        t.GotoBookmark(first);
        t.Edit();
        t.FieldByName("PRAZDNYDEN").SetAsInteger(Ord(TPrazdnyDen::OnlyRow));
        t.Post();
      }
    } else {
      InjectDay(i);
    }
  }
  t.SetIndexName(DiIdx);
}

void TShift::InjectVys(int gid) {
  memtable::TkbmMemTable &t = kTb();
  t.SetIndexName(DiIdx);
  kVys.SetIndexName("di_index");
  for (kVys.First(); !kVys.Eof(); kVys.Next()) {
    const int64_t p = Int(kVys, "DI");
    // A result whose departure falls on a later day than its arrival is tied to the MarkStart row
    // when NocPrichod is set, otherwise to the markStop row.
    const bool crossing = rtl::Trunc(Float(kVys, "ODT")) > rtl::Trunc(Float(kVys, "PDT"));
    const bool start = crossing && G().NocPrichod();
    const std::string mark = start ? "MarkStart" : "markStop";
    const int64_t ucet = Int(kVys, "bUcet");
    if (t.Locate("DI;GID;" + mark, {p, int64_t{gid}, true})) {
      if (ucet == Ord(TUcet::DayTotal)) {
        const int64_t smena = Int(t, "SMENA");
        // The mark is cleared on every marked row of this day, person and shift, so the next
        // result of the same day finds the next shift's marked row.
        do {
          t.Edit();
          t.FieldByName(mark).SetAsBoolean(false);
          if (Int(t, "PRAZDNYDEN") == Ord(TPrazdnyDen::OnlyRow))
            t.FieldByName("PRAZDNYDEN").SetAsInteger(0);
          t.Post();
        } while (t.Locate("DI;GID;SMENA;" + mark, {p, int64_t{gid}, smena, true}));
      }
      // For a start mark the cursor moves to the last row of this person's run for the day, or the
      // table's last row, so the fields read below come from there.
      if (start) {
        while (!t.Eof() && Int(t, "DI") == p && Int(t, "GID") == gid)
          t.Next();
        if (t.Eof())
          t.Last();
        else
          t.Prior();
      }
    } else if (!t.Locate("DI;GID", {p, int64_t{gid}})) {
      // Without a marked row any row of the day serves; a day with no row at all ends here.
      throw EShift(rtl::Format("Nelze najit zdrojovy radek k vysledku pro den %s a osobu %d",
                               {rtl::DateTimeToStr(static_cast<double>(p)), gid}));
    }
    const auto totals = [&] {
      for (const char *f : {"soucet_ke_dnu", "plan_ke_dnu", "saldo_ke_dnu"})
        t.FieldByName(f).SetAsFloat(Float(kVys, f));
    };
    // A holiday reuses the injected empty day row, or is inserted at the cursor, and gets no
    // day-total row of its own.
    if (ucet == Ord(TUcet::CreditedHoliday)) {
      if (Int(t, "PRAZDNYDEN") == Ord(TPrazdnyDen::EmptyDay))
        t.Edit();
      else
        t.Insert();
      t.FieldByName("GID").SetAsInteger(gid);
      t.FieldByName("DT").SetAsFloat(static_cast<double>(p));
      t.FieldByName("DI").SetAsInteger(p);
      DayColumns(static_cast<double>(p));
      totals();
      t.FieldByName("DEN").SetAsFloat(Float(kVys, "DEN"));
      t.FieldByName("TLD").SetAsString("Svátek");
      t.FieldByName("SONDA").SetAsString("Svátek");
      t.FieldByName("PRAZDNYDEN").SetAsInteger(0);
      t.FieldByName("bUcet").SetAsInteger(Ord(TUcet::CreditedHoliday));
      t.FieldByName("editoval").SetAsString("COMPUTER");
      t.Post();
      continue;
    }
    if (ucet == Ord(TUcet::CountedFund)) {
      t.Edit();
      totals();
      t.Post();
    }
    // Only records with fondPricitani 0 get a day-total row of their own; fund records end here.
    if (Int(kVys, "fondPricitani") != 0)
      continue;
    const int64_t pomkey = Int(t, "PomKey");
    const int64_t typdne = Int(t, "TYPDNE");
    const int64_t cislo = Int(t, "CISLOVTYDNU");
    const std::string den = t.FieldByName("DENVTYDNU").AsString();
    // The new row takes a PomKey one above the located row's and copies its day columns.
    t.Append();
    t.FieldByName("PomKey").SetAsInteger(pomkey + 1);
    t.FieldByName("DI").SetAsInteger(p);
    t.FieldByName("bUcet").SetAsInteger(Ord(TUcet::DayTotal));
    t.FieldByName("SMENA").SetAsInteger(Int(kVys, "SM_KEY"));
    t.FieldByName("SMENAS").SetAsString(kVys.FieldByName("SMS").AsString());
    t.FieldByName("SmShort").SetAsString(kVys.FieldByName("SMShort").AsString());
    t.FieldByName("GID").SetAsInteger(gid);
    const auto timeFields = [&](const char *to, const char *text, const char *from) {
      const double x = Float(kVys, from);
      t.FieldByName(to).SetAsFloat(x);
      t.FieldByName(text).SetAsString(core::hrDay(x));
    };
    timeFields("PRICHOD", "PRICHODS", "PDT");
    timeFields("ODCHOD", "ODCHODS", "ODT");
    timeFields("SOUCET", "SOUCETS", "SOUCET");
    timeFields("DEN", "DENS", "DEN");
    timeFields("PRESCAS", "PRESCASS", "PRESCAS");
    totals();
    t.FieldByName("OBED").SetAsFloat(Float(kVys, "OBED"));
    for (const char *f : {"soucetBF", "bObed", "delta_obed", "uriznuty_prescas", "ksBeforeMidnight",
                          "ksAfterMidnight", "obBefMid", "obAftMid", "BefMid", "AftMid", "Noc",
                          "NocMinObed", "NocObed", "NocObedMimo", "Odp", "OdpMinObed", "OdpObed"})
      t.FieldByName(f).SetAsFloat(Float(kVys, f));
    for (const char *f : {"NocObedi", "OdpObedi"})
      t.FieldByName(f).SetAsInteger(Int(kVys, f));
    t.FieldByName("odpObedMimo").SetAsInteger(std::llround(Float(kVys, "OdpObedMimo")));
    t.FieldByName("TYPDNE").SetAsInteger(typdne);
    t.FieldByName("CISLOVTYDNU").SetAsInteger(cislo);
    t.FieldByName("DENVTYDNU").SetAsString(den);
    t.FieldByName("JeNoc").SetAsBoolean(kVys.FieldByName("JENOC").AsBoolean());
    t.FieldByName("JeOdp").SetAsBoolean(kVys.FieldByName("JeOdp").AsBoolean());
    const std::string note = kVys.FieldByName("Poznamka").AsString();
    t.FieldByName("poznamka").SetAsString(note);
    // JePoznamka is set only for notes longer than one character and is not reset otherwise.
    if (note.size() > 1)
      t.FieldByName("JePoznamka").SetAsInteger(1);
    t.FieldByName("editoval").SetAsString(kVys.FieldByName("Editoval").AsString());
    t.Post();
  }
  kVys.SetIndexName("");
}

void TShift::ZviditelniPosledni(int gid, int di) {
  memtable::TkbmMemTable &t = kTb();
  // Filtering is off so that every row of the day is seen; it is turned back on at the end but not
  // on the throwing paths.
  t.SetFiltered(false);
  Log("ZviditelniPosledni");
  if (!t.Locate("GID;DI;ord", {int64_t{gid}, int64_t{di}, int64_t{0}}))
    throw rtl::Exception(rtl::Format("ZviditelniPosledni nelze nalezt gid=%d,di=%d", {gid, di}));
  memtable::TBookmark departure, arrival, last;
  // Example: arrival, departure, arrival picks the departure; a lone arrival is picked; a day with
  // neither picks its last row.
  for (; !t.Eof() && Int(t, "GID") == gid && Int(t, "DI") == di; t.Next()) {
    last = t.GetBookmark();
    const int64_t vliv = Int(t, "vliv");
    if (vliv == Ord(TAkce::Odchod)) {
      departure = last;
      arrival = {};
    } else if (vliv == Ord(TAkce::Prichod)) {
      arrival = last;
    }
  }
  const memtable::TBookmark &chosen =
      !departure.Empty() ? departure : (!arrival.Empty() ? arrival : last);
  if (!t.GotoBookmark(chosen))
    throw rtl::Exception(rtl::Format("ZviditelniPosledni pro pkey=%d nelze seekovat zpet",
                                     {static_cast<int>(Int(t, "PKEY"))}));
  t.Edit();
  t.FieldByName("PRAZDNYDEN").SetAsInteger(Ord(TPrazdnyDen::MadeVisible));
  t.Post();
  t.SetFiltered(true);
}

void TShift::RafinujTisk(int Gid, int odI, int doI) {
  memtable::TkbmMemTable &t = kTb();
  t.SetFilter(PrintFilter);
  t.SetFiltered(true);
  fJsonLine.clear();
  Log("RafinujTisk");
  // ZviditelniPosledni turns the filter back on before returning, so each following Locate again
  // sees only rows passing PrintFilter.
  for (int d = odI; d <= doI; ++d)
    if (!t.Locate("GID;DI", {int64_t{Gid}, int64_t{d}}))
      ZviditelniPosledni(Gid, d);
  t.SetFiltered(false);
  fJsonLine = "[]";
}

} // namespace engine
