// The month evaluator's second pass over the finished rows of a person: lunch funds, rounding,
// overtime cuts, running totals and the end of a balancing period; then the print marks that make
// every day of the period visible.
#include <algorithm>

#include "core/oc.h"
#include "engine/aFinal.h"
#include "engine/shadow.h"
#include "engine/shadowCommon.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace engine {

using namespace shadowcommon;

// --- The second pass ----------------------------------------------------------------------------

long double TWorkaday::UpravDen(RFinType &L, long double &T, const std::string &N,
                                const std::string &W, TFondVypocty &fv, TGlobal &gl) {
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  TObdobi &obdobi = gl.Obdobi();
  const int d = static_cast<int>(rtl::Trunc(r.Float("DT") + 1e-11));
  const bool holidayRow = r.Int("bUcet") == Ord(TUcet::CreditedHoliday);
  k.Edit();
  long double rr = r.Float("SOUCET");
  if (!gl.RoundSubTotal())
    rr = gl.ZDen(rr);
  r.Set("SoucetBF", rr);
  long double lunch = Zero;
  long double delta = Zero;
  if (!holidayRow) {
    TFondSuma &fs = fv.Sum();
    if (fs.isFond(d)) {
      if (fs.isDen(d)) {
        rr += fs.PlusDen(d);
        r.Set("foDen", fs.PlusDen(d));
      }
      if (fs.isPlan(d)) {
        r.Set("foPlan", fs.MinusPlan(d));
        obdobi.UpravPlan(d, fs.MinusPlan(d));
        if (r.Int("obed_narok") > 0)
          L.Soucet_Narok_obed += static_cast<double>(fs.MinusPlan(d));
      }
    }
    const int m = fs.isObed(d);
    const long double o = gl.Obed(rr + L.Soucet_Narok_obed);
    if (m >= 0) {
      r.Set("OBEDi", 2);
      const long double f = fs.Obed(d);
      if (m == 0) {
        delta = f > o ? -(f - o) : -0.0L;
        r.Set("SOUCET", rr);
        r.Set("SOUCETS", core::hrDay(static_cast<double>(rr)));
      } else {
        delta = ZMinuty(std::min(f, o));
        r.Set("SOUCET", rr + delta);
        r.Set("SOUCETS", core::hrDay(static_cast<double>(rr + delta)));
      }
      rr += delta;
    }
    // A lunch fund of mode 0 replaces the rule lunch of the day as it was before the fund: the
    // day lowered by the fund's excess must not lose its rule lunch on top.
    lunch = m == 0 ? o : gl.Obed(rr + L.Soucet_Narok_obed);
    r.Set("OBED", m == 0 ? lunch - delta : lunch);
    r.Set("bOBED", lunch);
    r.Set("DELTA_OBED", delta);
  }
  long double den = ZMinuty(rr - lunch + Second);
  double cut = 0;
  if (gl.UrizniPrescas()) {
    den = DenUrizniPrescas(d, static_cast<double>(den), cut);
    r.Set("URIZNUTY_PRESCAS", cut);
  }
  r.Set("DEN", den);
  T += den;
  r.Set("celkem_delta", cut - delta);
  const long double overtime = den - obdobi.PracovniDoba(d);
  r.Set("PRESCASS", core::hrDay(static_cast<double>(overtime)));
  r.Set("DENS", core::hrDay(static_cast<double>(den)));
  if (r.Int("fondPricitani") == 2)
    T -= rr;
  r.Set("plan_den", obdobi.PracovniDoba(d));
  if (gl.DayType2(d) == TypDne::Svatek) {
    r.Set("SONDA", Holiday);
    r.Set("TLD", Holiday);
  }
  const long double plan = obdobi.Plan_Tento_Den(d);
  r.Set("soucet_ke_dnu", T);
  r.Set("plan_ke_dnu", plan);
  r.Set("saldo_ke_dnu", T - plan);
  r.Set("csaldo_ke_dnu", T - plan - L.Prevedeny_Prescas);
  r.Set("soucet_plus_fondy", rr + L.Soucet_Narok_obed);
  r.Set("editoval", W);
  r.Set("poznamka", N);
  if (!N.empty())
    r.Set("JePoznamka", 1);
  const double obed = r.Float("OBED");
  k.Post();

  L.Gid = gl.Gid();
  L.Soucet += static_cast<double>(rr);
  L.Obed += obed;
  L.Den = static_cast<double>(den);
  L.DenSoucet += static_cast<double>(den);
  if (rtl::CompareDateTime(overtime, Minute) > 0)
    L.Prescas = static_cast<double>(overtime);
  L.Soucet_Celkem = static_cast<double>(T);
  L.Plan_Celkem = static_cast<double>(plan);
  L.Saldo_Celkem = static_cast<double>(T - plan);
  L.CSaldo_Celkem = static_cast<double>(T - plan - L.Prevedeny_Prescas);
  L.di = d;
  return overtime;
}

void TWorkaday::UpravFond(RFinType &L, long double &T, const std::string &N, const std::string &W,
                          TGlobal &gl, long double amount) {
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  TObdobi &obdobi = gl.Obdobi();
  const int d = static_cast<int>(r.Int("DI"));
  const bool negative = r.Int("REZ") == RezNegativeFund;
  long double v = amount;
  if (negative)
    v = -ZMinuty(v);
  if (!N.empty()) {
    k.Edit();
    r.Set("POZNAMKA", N);
    r.Set("editoval", W);
    r.Set("JePoznamka", 1);
    k.Post();
  }
  k.Edit();
  switch (r.Int("fondPricitani")) {
  case 1: {
    const long double plan = obdobi.Plan_Tento_Den(d);
    r.Set("soucet_ke_dnu", T + v);
    r.Set("plan_ke_dnu", plan);
    r.Set("saldo_ke_dnu", T + v - plan);
    r.Set("csaldo_ke_dnu", T + v - plan - L.Prevedeny_Prescas);
    k.Post();
    T += v;
    L.Soucet += static_cast<double>(v);
    break;
  }
  case 2:
    r.Set("soucet_ke_dnu", T);
    r.Set("plan_ke_dnu", obdobi.Plan_Tento_Den(d) - v + 5e-12L);
    obdobi.UpravPlan(d, v);
    r.Set("saldo_ke_dnu", T - obdobi.Plan_Tento_Den(d));
    k.Post();
    break;
  default:
    r.Set("soucet_ke_dnu", Zero);
    r.Set("plan_ke_dnu", obdobi.Plan_Tento_Den(d));
    r.Set("saldo_ke_dnu", Zero);
    r.Set("csaldo_ke_dnu", Zero);
    k.Post();
    break;
  }
  if (r.Int("fondIndex") == CarryOverFund) {
    k.Edit();
    r.Set("plan_ke_dnu", Zero);
    r.Set("saldo_ke_dnu", Zero);
    k.Post();
  }
  if (negative) {
    k.Edit();
    r.Set("plan_ke_dnu", Zero);
    r.Set("saldo_ke_dnu", Zero);
    r.Set("csaldo_ke_dnu", Zero);
    for (int day : {d - 1, d}) {
      const long double plan = obdobi.Plan_Tento_Den(day);
      if (rtl::CompareDateTime(plan, Minute) > 0) {
        r.Set("plan_ke_dnu", plan);
        r.Set("saldo_ke_dnu", T - plan);
        r.Set("csaldo_ke_dnu", T - plan - L.Prevedeny_Prescas);
      }
    }
    k.Post();
  }
  L.Gid = gl.Gid();
  L.Den = static_cast<double>(v);
  L.Soucet_Celkem = static_cast<double>(T);
  L.Plan_Celkem = obdobi.Plan_Tento_Den(d);
  L.Saldo_Celkem = static_cast<double>(T - obdobi.Plan_Tento_Den(d));
  if (r.Int("obed_narok") > 0 && v > 0) {
    L.Soucet_Narok_obed += static_cast<double>(v);
    L.lastDi = d;
  }
}

void TWorkaday::ZpracujChyby() {
  memtable::TkbmMemTable &k = Ktb();
  const Row r(k);
  const memtable::TBookmark here = k.GetBookmark();
  const int64_t di = r.Int("di");
  if (k.Locate("di", {di})) {
    int64_t last = -1;
    for (; !k.Eof() && r.Int("di") == di; k.Next())
      if (r.Int("bEdit") == 0 && r.Int("bUcet") == 0 && r.Int("vliv") > 0)
        last = r.Int("pkey");
    if (last >= 0 && k.Locate("pkey", {last})) {
      k.Edit();
      k.FieldByName("bUcet").SetAsInteger(Ord(TUcet::Printed));
      k.Post();
    }
  }
  k.GotoBookmark(here);
}

void TWorkaday::PrepisVypocty2(int gid, TFondVypocty &fv, TGlobal &gl, memtable::TkbmMemTable &kt) {
  const memtable::TBookmark remembered = kt.GetBookmark();
  kt.SetIndexName(DiIdx);
  kt.First();
  if (!kt.Locate("GID", {int64_t{gid}}))
    throw rtl::Exception(rtl::Format("Cannot locate gid(%d) in PrepisVypocty2", {gid}));
  const Row r(kt);
  long double T = Zero;
  RFinType L;
  VymazFinType(L);
  // Only the period that holds the stamp closes the balancing period, and it is judged once: on
  // the first row of the stamp's day after the balance carried in, so that a period that starts
  // that day closes on what was carried in. The balance judged is the one at the end of the day
  // before: the worked time of every earlier row against the plan up to that day, which counts
  // an empty day too and leaves out the stamp's day, whose plan belongs to the new period. A
  // positive balance is erased there; a balance of 0 or below stays, and no later row closes the
  // period.
  int E =
      fSaldoFinish != nullptr ? fSaldoFinish->KonecObdobi(gl.Obdobi().OdI(), gl.Obdobi().DoI()) : 0;
  std::string N, W;
  int di = static_cast<int>(r.Int("DI"));
  int lastRowDi = di;
  while (!kt.Eof() && r.Int("GID") == gid) {
    const int64_t K = r.Int("bUcet");
    const bool fondComp = kt.FieldByName("fondComp").AsBoolean();
    const bool prazdny = r.Int("PrazdnyDen") == 1;
    if (r.Int("fondIndex") == CarryOverFund)
      L.Prevedeny_Prescas = r.Float("fondSuma");
    if (r.Int("JePoznamka") == 1) {
      N = r.Text("Poznamka");
      W = r.Text("editoval");
    }
    di = static_cast<int>(r.Int("DI"));
    lastRowDi = di;
    if (E > 0 && di >= E && r.Int("fondIndex") != CarryOverFund) {
      const TObdobi &obdobi = gl.Obdobi();
      const long double saldo = T - (E > obdobi.OdI() ? obdobi.Plan_Tento_Den(E - 1) : 0);
      E = 0;
      if (rtl::CompareDateTime(saldo, 0) > 0) {
        fVys->CorFinSaldo(static_cast<double>(saldo));
        T -= saldo;
        N = "Konec vyrovnávacího období";
        W = Computer;
        E = -1;
      }
    }
    // A day total or holiday row that ends the period writes the note itself (UpravDen would
    // write an empty one over what UpravFond wrote). Any other row that ends it takes the note
    // but books an amount only as a counted fund row: an uncounted or struck fund entry adds
    // nothing because the period ends on its day.
    const bool dayRow = K == Ord(TUcet::DayTotal) || K == Ord(TUcet::CreditedHoliday);
    if ((K == Ord(TUcet::CountedFund) || (E < 0 && !dayRow)) && !fondComp) {
      UpravFond(L, T, N, W, gl, K == Ord(TUcet::CountedFund) ? r.Float("fondSuma") : 0);
      N.clear();
      W.clear();
      E = std::max(E, 0);
    }
    // A whole empty day filled by the automatic funds counts what the day's fund sums count: an
    // uncounted fund there moves neither the worked time nor the plan, as on a part day.
    if ((fondComp || E < 0) && prazdny) {
      UpravFond(L, T, N, W, gl, fv.Sum().Pocitane(di));
      E = std::max(E, 0);
    }
    if (dayRow || E < 0) {
      const long double overtime = UpravDen(L, T, N, W, fv, gl);
      N.clear();
      W.clear();
      E = std::max(E, 0);
      fCrosTable->RozdelDnyPlusPrescas(
          L.Gid, L.di, L.Den,
          rtl::CompareDateTime(overtime, Minute) > 0 ? static_cast<double>(overtime) : 0);
    }
    if (r.Int("bEdit") > 3)
      ZpracujChyby();
    fVys->AddBUcet2();
    kt.Next();
    if (!kt.Eof()) {
      if (r.Int("DI") > 1)
        di = static_cast<int>(r.Int("DI"));
      if (L.lastDi != di)
        L.Soucet_Narok_obed = static_cast<double>(Zero);
    }
  }
  if (lastRowDi > 1)
    di = lastRowDi;
  const double plan = gl.Obdobi().Plan_Tento_Den(di);
  L.Plan_Celkem = plan;
  L.Saldo_Celkem = static_cast<double>(T - plan);
  L.CSaldo_Celkem = static_cast<double>(T - plan - L.Prevedeny_Prescas);
  if (!OnDetailRadek)
    throw rtl::Exception("shadow.PrepisVypocty2.OnDetailRadek is not assigned");
  OnDetailRadek(L);
  kt.GotoBookmark(remembered);
}

void TWorkaday::RafinujTisk(int gid, int odI, int doI) {
  memtable::TkbmMemTable &k = Ktb();
  const Row r(k);
  k.SetFilter(PrintFilter);
  k.SetFiltered(true);
  for (int di = odI; di <= doI; ++di) {
    if (k.Locate("GID;DI", {int64_t{gid}, int64_t{di}}))
      continue;
    k.SetFiltered(false);
    if (!k.Locate("GID;DI", {int64_t{gid}, int64_t{di}}))
      throw rtl::Exception(rtl::Format("Den di=%d nebyl nalezen", {di}));
    if (r.Int("bEdit") > 2) {
      const memtable::TBookmark first = k.GetBookmark();
      bool found = false;
      for (; !k.Eof() && r.Int("GID") == gid && r.Int("DI") == di; k.Next())
        if (!r.IsNull("bEdit") && r.Int("bEdit") == 0) {
          found = true;
          break;
        }
      if (!found)
        k.GotoBookmark(first);
    }
    k.Edit();
    k.FieldByName("bUcet").SetAsInteger(Ord(TUcet::Printed));
    k.Post();
    k.SetFiltered(true);
  }
  k.SetFiltered(false);
}

} // namespace engine
