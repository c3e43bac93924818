// The pairing of the shift evaluator: it walks the person's punches in time order, writes a day
// row for each, pairs arrivals with departures, groups the pairs into shifts and closes each
// shift with its worked, night and afternoon time and the lunch inside the night and afternoon
// windows. Fund entries become fund rows at once; the automatic funds call back to write theirs.
#include <cmath>

#include "core/aFdt.h"
#include "core/oc.h"
#include "engine/aFondyInsert.h"
#include "engine/aShift.h"
#include "engine/aShiftCommon.h"
#include "engine/aTLD.h"
#include "engine/eFondy.h"
#include "platform/log/log.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/strutils.h"

namespace engine {

using namespace shiftcommon;

namespace {

// Whole hours of a span, truncated toward zero at the millisecond.
int64_t WholeHours(long double x) { return std::llround(x * 86400000.0L) / 3600000; }

// Strict order through rtl::CompareDateTime, so a negated Above means "not later than" and a
// negated Below means "not earlier than"; the pairing's limits rely on that.
bool Above(long double a, long double b) { return rtl::CompareDateTime(a, b) > 0; }
bool Below(long double a, long double b) { return rtl::CompareDateTime(a, b) < 0; }

// The influence of an ignored punch: a repeated arrival, or the closing punch of a pair under a
// minute.
constexpr int vIgnorovany = 4;

} // namespace

// Moves kTb's cursor back to the row with this PKEY. InsertEvents calls it after walking back with
// Prior or after SaveShift has moved the cursor. A missing key raises.
void TShift::ReturnTo(int64_t pkey) {
  if (!kTb().Locate("PKEY", {pkey}))
    throw rtl::Exception("shift.insertEvents, nelze vratit na hodnotky pkey_bef");
}

// TYPDNE comes from the global day type, CISLOVTYDNU parses core::numDay as an integer, and
// DENVTYDNU takes the day name.
void TShift::DayColumns(double dt) {
  kTb().FieldByName("TYPDNE").SetAsInteger(Ord(G().DayType(dt)));
  kTb().FieldByName("CISLOVTYDNU").SetAsInteger(std::stoi(core::numDay(dt)));
  kTb().FieldByName("DENVTYDNU").SetAsString(core::namDay(dt, false));
}

// Appends and posts one kTb row for the current fkm punch and returns its influence in fTLD.vliv,
// which InsertEvents pairs on. fTLD is zeroed first, so a failed terminal lookup leaves vliv 0.
void TShift::Basic(RTld &fTLD) {
  fTLD.Tid = fTLD.so = fTLD.vliv = 0;
  memtable::TkbmMemTable &t = kTb();
  const double dt = Float(fkm, "DT");
  const int tid = static_cast<int>(Int(fkm, "TID"));
  const int so = static_cast<int>(Int(fkm, "SO"));
  const int sp = static_cast<int>(Int(fkm, "SP"));
  t.Append();
  t.FieldByName("ord").SetAsInteger(0);
  t.FieldByName("PomKey").SetAsInteger(PomKey(TPomKey::Punch, Int(t, "PKEY")));
  t.FieldByName("FKEY").SetAsInteger(Int(fkm, "PKEY"));
  t.FieldByName("DT").SetAsFloat(dt);
  // The Zero epsilon makes a time stored a hair below midnight fall on the next day, e.g.
  // 45000.99999999999 gives DI 45001.
  t.FieldByName("DI").SetAsInteger(rtl::Trunc(dt + Zero));
  t.FieldByName("GID").SetAsInteger(fGid);
  t.FieldByName("TID").SetAsInteger(tid);
  t.FieldByName("SO").SetAsInteger(so);
  t.FieldByName("SP").SetAsInteger(sp);
  if (sp > 0)
    t.FieldByName("editoval").SetAsString(G().Editoval(sp));
  t.FieldByName("REZ").SetAsInteger(Int(fkm, "REZ"));
  const std::string note = fkm.FieldByName("POZNAMKA").AsString();
  t.FieldByName("poznamka").SetAsString(note);
  if (!rtl::Trim(note).empty())
    t.FieldByName("JePoznamka").SetAsInteger(1);
  // The time to the minute, as the month evaluator writes it: the sheet shows the punch's minute.
  t.FieldByName("eTime").SetAsString(core::hrDay(dt));
  DayColumns(dt);
  // A terminal punch whose terminal and sensor resolve carries its TLD influence. Unresolved, it
  // gets the terminal and sensor names and vliv 0, so the pairing treats it as a passage.
  if (tid > 0) {
    if (fSearchTLD->getTLD(tid, so, fTLD)) {
      if (fTLD.vliv == Ord(TAkce::Prichod))
        t.FieldByName("PPKEY").SetAsInteger(Int(fkm, "PKEY"));
      if (fTLD.vliv == Ord(TAkce::Odchod))
        t.FieldByName("POKEY").SetAsInteger(Int(fkm, "PKEY"));
      t.FieldByName("vliv").SetAsInteger(fTLD.vliv);
      t.FieldByName("SONDA").SetAsString(fTLD.sos);
      t.FieldByName("TLD").SetAsString(fTLD.Tld);
    } else {
      t.FieldByName("TLD").SetAsString(fSearchTLD->TIDS(tid));
      t.FieldByName("SONDA").SetAsString(fSearchTLD->TSO(tid, so));
      t.FieldByName("vliv").SetAsInteger(0);
    }
  } else {
    // A punch with no terminal is a fund entry. InsertSpecial sets vliv on the row (13, 11 or 12),
    // and it is read back so the pairing sees it.
    InsertSpecial(dt, so, static_cast<int>(rtl::Trunc(dt)));
    fTLD.vliv = static_cast<int>(Int(t, "vliv"));
  }
  t.Post();
}

// DT packs the day in its integer part and the fund amount in its fraction, e.g. 45000.25 books
// 0.25 day (6 h) on day 45000. So + 20 selects the fund definition, and a null NAZEV gives an
// empty name.
void TShift::InsertSpecial(double DT, int So, int di) {
  memtable::TkbmMemTable &t = kTb();
  const double amount = static_cast<double>(rtl::Frac(DT));
  t.FieldByName("bUcet").SetAsInteger(Ord(TUcet::CountedFund));
  t.FieldByName("SOUCET").SetAsFloat(amount);
  t.FieldByName("SOUCETS").SetAsString(core::FloatToTime(amount));
  fFondyDef->SetKey(So + 20);
  t.FieldByName("fondindex").SetAsInteger(So + 20);
  const std::string name = memtable::IsNull(fFondyDef->Field("NAZEV"))
                               ? std::string()
                               : std::get<std::string>(fFondyDef->Field("NAZEV"));
  t.FieldByName("TLD").SetAsString(name);
  t.FieldByName("vliv").SetAsInteger(vVlajka);
  // A fund entry whose fund both adds to the day and lowers the plan lowers the plan, as the month
  // evaluator books such an entry.
  int pricitani = 0;
  // MINUS_NORMA wins over PLUS_DNY. A fund with neither keeps vliv 13, gets no fondPricitani and
  // produces no result row.
  if (fFondyDef->FieldInt("MINUS_NORMA") > 0)
    pricitani = 2;
  else if (fFondyDef->FieldInt("PLUS_DNY") > 0)
    pricitani = 1;
  if (pricitani > 0) {
    t.FieldByName("fondPricitani").SetAsInteger(pricitani);
    t.FieldByName("vliv").SetAsInteger(pricitani == 1 ? 11 : 12);
  }
  t.FieldByName("fondSuma").SetAsFloat(DT - static_cast<double>(rtl::Trunc(DT + Zero)));
  const int stravenky = fFondyDef->FieldInt("STRAVENKY");
  t.FieldByName("fondStravenka").SetAsInteger(stravenky);
  if (pricitani > 0) {
    if (pricitani == 2)
      LowerPlanByFund(static_cast<int>(rtl::Trunc(DT)), amount);
    // Pr = Od = -di marks a fund without times, and Sm_key 0 marks a fund rather than a shift. The
    // chunk carries the whole amount as day time, and its name is cut to 5 UTF-8 characters.
    ADateChunk.Pr = ADateChunk.Od = -di;
    ADateChunk.Soucet = ADateChunk.Den = amount;
    ADateChunk.ob = ADateChunk.Prescas = Zero;
    ADateChunk.Sm_key = 0;
    AFondChunk = {1, pricitani, So, rtl::Utf8Left(name, 5), stravenky > 0};
    AddFondToVys(ADateChunk, AFondChunk);
  }
  // Written after LowerPlanByFund, so the row shows the plan already lowered by this entry.
  t.FieldByName("plan_ke_dnu").SetAsFloat(PlanOfDay(di));
}

// Fills and posts the current kTb row for an automatic fund, then writes its fund or lunch chunks
// to kVys.
void TShift::DoAutoFondy(long double Pr, long double Od, long double Amount, const FondLogic &fl) {
  memtable::TkbmMemTable &t = kTb();
  // A negative FindSmKey means the day has no calendar shift. The shift is then determined from
  // the interval, and 0 is kept and logged when none fits.
  int k = FindSmKey(static_cast<int>(rtl::Trunc(Pr)));
  if (k < 0) {
    RSmena s;
    ClRSmena(s);
    UrciSmenu(Pr, Od, s);
    k = s.sm;
    if (k == 0 && si::Enabled())
      si::LogMessage(rtl::Format("Pro fond %s nelze urcit cislo smeny", {fl.JmenoSondy}));
  }
  t.FieldByName("SMENA").SetAsInteger(k);
  // Times are written only when both are positive. For a fund without times Pr is minus the day,
  // so fabs(Pr) recovers the day, e.g. -45000 dates the row 45000.
  if (Pr > 0 && Od > 0) {
    t.FieldByName("PDT").SetAsFloat(static_cast<double>(Pr));
    t.FieldByName("PRICHOD").SetAsFloat(static_cast<double>(Pr));
    t.FieldByName("ODT").SetAsFloat(static_cast<double>(Od));
    t.FieldByName("ODCHOD").SetAsFloat(static_cast<double>(Od));
    t.FieldByName("PRICHODS").SetAsString(core::hrDay(static_cast<double>(Pr)));
    t.FieldByName("ODCHODS").SetAsString(core::hrDay(static_cast<double>(Od)));
  }
  const double h = static_cast<double>(std::fabs(Pr));
  DayColumns(h);
  t.FieldByName("DT").SetAsFloat(h);
  t.FieldByName("DI").SetAsInteger(rtl::Trunc(h + Zero));
  t.FieldByName("fondComp").SetAsBoolean(true);
  t.FieldByName("SOUCET").SetAsFloat(static_cast<double>(Amount));
  t.FieldByName("SOUCETS").SetAsString(core::hrDay(static_cast<double>(Amount)));
  t.FieldByName("PKEY").SetAsInteger(fl.fkey);
  t.FieldByName("PomKey").SetAsInteger(fl.pomkey);
  t.FieldByName("TLD").SetAsString(fl.JmenoSondy);
  t.FieldByName("fondindex").SetAsInteger(fl.FondIndex);
  t.FieldByName("GID").SetAsInteger(fGid);
  const auto chunk = [&](double ob) {
    ADateChunk.Pr = static_cast<double>(Pr);
    ADateChunk.Od = static_cast<double>(Od);
    ADateChunk.Soucet = ADateChunk.Den = static_cast<double>(Amount);
    ADateChunk.ob = ob;
    ADateChunk.Prescas = Zero;
    ADateChunk.Sm_key = k;
  };
  const auto fund = [&](int pricitani) {
    chunk(Zero);
    AFondChunk = {1, pricitani, fl.FondIndex, rtl::Utf8Left(fl.JmenoSondy, 5), fl.Stravenky};
    AddFondToVys(ADateChunk, AFondChunk);
  };
  // A lunch fund books its lunch, adjusted by UpravFondObed against the global pause. Its
  // influence is -(iv + 10), e.g. iv 2 gives -12. It never reaches the day-adding or plan-lowering
  // branches below.
  if (fl.bObed) {
    const double ob = static_cast<double>(UpravFondObed(fl, G().dPause(), Amount));
    t.FieldByName("OBED").SetAsFloat(ob);
    t.FieldByName("OBEDi").SetAsInteger(fl.iv);
    t.FieldByName("bUcet").SetAsInteger(Ord(TUcet::LunchFund));
    t.FieldByName("vliv").SetAsInteger(-fl.iv - 10);
    chunk(ob);
    AFondChunk = {-fl.iv - 10, -fl.iv - 10, 0, "", AFondChunk.Stravenky};
    AddFondToVys(ADateChunk, AFondChunk);
  } else {
    t.FieldByName("bUcet").SetAsInteger(Ord(TUcet::CountedFund));
  }
  // Adding to the day gives fondPricitani 1 and vliv 11, and writes the chunk before the row is
  // posted.
  if (!fl.bObed && fl.PlusDen) {
    t.FieldByName("fondPricitani").SetAsInteger(1);
    t.FieldByName("vliv").SetAsInteger(11);
    fund(1);
  }
  t.Post();
  // A fund that both adds to the day and lowers the plan counts once, as adding to the day.
  if (!fl.bObed && fl.MinusPlan && !fl.PlusDen) {
    t.Edit();
    t.FieldByName("fondPricitani").SetAsInteger(2);
    t.FieldByName("vliv").SetAsInteger(12);
    LowerPlanByFund(static_cast<int>(rtl::Trunc(Pr + Zero)), Amount);
    t.Post();
    fund(2);
  }
}

// Fills the error row that the caller has appended; each caller posts it afterwards. Missing
// departure and unfinished shift copy the current fkm punch into the arrival columns, and missing
// arrival copies it into the departure columns. Any other code keeps "Error" with bEdit set to the
// code's ordinal.
void TShift::Vloz_Chybu(double DT, TAkce code) {
  memtable::TkbmMemTable &t = kTb();
  std::string text = "Error";
  int edit = Ord(code);
  bool arrivalColumns = false, departureColumns = false;
  if (code == TAkce::Chybi_Odchod) {
    text = "Chybí odchod ";
    edit = 3;
    arrivalColumns = true;
  } else if (code == TAkce::Chybi_Prichod) {
    text = "Chybí příchod";
    edit = 2;
    departureColumns = true;
  } else if (code == TAkce::Vsechno_bez_vlivu) {
    text = "Jen průchody";
    edit = 4;
  } else if (code == TAkce::Smena_mimo_kalendar) {
    text = "Smena mimo kalendár";
    edit = 9;
  } else if (code == TAkce::Smena_neukoncena) {
    text = "Chybí pár";
    edit = 5;
    arrivalColumns = true;
  }
  t.FieldByName("bEdit").SetAsInteger(edit);
  if (arrivalColumns || departureColumns) {
    const char *const key = arrivalColumns ? "PPKEY" : "POKEY";
    t.FieldByName(key).SetAsInteger(Int(fkm, "PKEY"));
    t.FieldByName(arrivalColumns ? "PRICHOD" : "ODCHOD").SetAsFloat(DT);
    t.FieldByName(arrivalColumns ? "PTID" : "OTID").SetAsInteger(Int(fkm, "TID"));
    t.FieldByName(arrivalColumns ? "PSO" : "OSO").SetAsInteger(Int(fkm, "SO"));
    t.FieldByName(arrivalColumns ? "PSP" : "OSP").SetAsInteger(Int(fkm, "SP"));
  }
  t.FieldByName("vliv").SetAsInteger(vVlajka);
  t.FieldByName("DT").SetAsFloat(DT);
  t.FieldByName("DI").SetAsInteger(rtl::Trunc(DT + Zero));
  t.FieldByName("PomKey").SetAsInteger(PomKey(TPomKey::DayTotal, Int(t, "PKEY")));
  t.FieldByName("GID").SetAsInteger(fGid);
  t.FieldByName("GIDS").SetAsString(G().GidS());
  t.FieldByName("PRIZNAK").SetAsInteger(Ord(code));
  t.FieldByName("SONDA").SetAsString(text);
  // The weekday columns come from formatDateTime2 patterns rather than DayColumns, so an error row
  // gets no TYPDNE.
  t.FieldByName("CISLOVTYDNU").SetAsInteger(std::stoi(core::formatDateTime2("dd", DT)));
  t.FieldByName("DENVTYDNU").SetAsString(core::formatDateTime2("ddd", DT));
}

// Decides whether the current event opens a new shift after the last departure. Both times must be
// real dates (≥ 1). With maxSmena 0.5 (12 h), a 7 h gap gives a = 7 + 1 - 6 = 2, and 3 h worked
// gives c = 3 - 4 + 1 = 0, so the result is true. A 4 h gap gives a = -1, which is false.
bool TShift::ScoreTev(const REvent &ATev, const REvent &ATevPrev, const REvent &LastSaveTev) const {
  if (ATev.tim < 1 || ATevPrev.tim < 1)
    return false;
  // The limit times 12 and times 8 are the whole hours of its half and of its third.
  const int64_t a = WholeHours(static_cast<long double>(ATev.tim) - ATevPrev.tim) + 1 -
                    WholeHours(fMaxSmena / 2.0L);
  double s = ATevPrev.soucet;
  // A summed time below a day on the last save's day is replaced by the last save's total.
  if (s < 1 && rtl::Trunc(LastSaveTev.tim) == rtl::Trunc(ATevPrev.tim))
    s = LastSaveTev.soucet;
  const int64_t c = WholeHours(s) - WholeHours(fMaxSmena / 3.0L) + 1;
  // The last save carries 2 (set after each saved pair), so e is 1 from the first saved pair on,
  // or when the previous event's influence is 2.
  const int64_t e = (ATevPrev.vliv == 2 || LastSaveTev.vliv == 2) ? 1 : 0;
  return e > 0 && a >= 0 && a + c + e > 0;
}

// Returns a pair's length plus 5 s, optionally rounded by ZDen and then by ZMinuty. A departure
// more than 5 s before the arrival is moved to just after it and counts 5e-12.
long double TShift::OmP(long double &p, long double &q) {
  long double b = q - p + 5 * Sekunda;
  if (b < Zero) {
    q = p + Zero;
    return 5e-12L;
  }
  if (G().RoundSubTotal())
    b = G().ZDen(b, fGroundRec);
  return ZMinuty(b);
}

// Splits a pair at the midnight after p's day. For p = 45000.9 (21:36) and q = 45001.25, ScToMid
// is 0.1 + 2 s and ScAfterMid is 0.25 + 2 s. Once OverNight is set, later same-day pairs count
// wholly after midnight until InsertEvents clears it.
void TShift::OmPMid(long double p, long double q, RMidnight &m) {
  m.ScToMid = m.ScAfterMid = Zero;
  const long double midnight = rtl::Trunc(p) + 1;
  if (rtl::Trunc(q) > rtl::Trunc(p)) {
    m.ScToMid = midnight - p + 2 * Sekunda;
    m.ScAfterMid = q - midnight + 2 * Sekunda;
    m.OverNight = true;
  } else if (m.OverNight) {
    m.ScAfterMid = q - p;
  } else {
    m.ScToMid = q - p;
  }
}

// Writes one pair row with no overtime and no lunch. Noc and Odp hold this pair's time, while
// Obed22 and Obed14 are the shift's lunch so far. Sm_key is left as the caller set it, negative
// for a pair.
void TShift::SavePartial(long double p, long double q, long double soucet, const RMidnight &m) {
  RVysDateChunk &c = ADateChunk;
  c.Pr = static_cast<double>(p);
  c.Od = static_cast<double>(q);
  c.Soucet = c.Den = static_cast<double>(soucet);
  c.ScBeforeMidnight = static_cast<double>(m.ScToMid);
  c.ScAfterMidnight = static_cast<double>(m.ScAfterMid);
  c.Prescas = 0;
  c.ob = Zero;
  c.JeNoc = false;
  c.Noc = static_cast<double>(m.Prip22);
  c.Obed22 = m.Obed22;
  c.JeOdp = false;
  c.Odp = static_cast<double>(m.Prip14);
  c.Obed14 = m.Obed14;
  c.Poznamka = fPoznamka;
  c.Editoval = fEditoval;
  ZapisRadek(c, static_cast<double>(soucet), 0);
}

// Removes from overtime the time before the earliest counted arrival and after the latest counted
// departure, each clamped at 0. For example, cP 6:00, an arrival at 5:30 and 1 h of overtime leave
// 0.5 h.
void TShift::OrizniPrescas(long double pr, long double od, long double &Prescas, const TSmena &s) {
  const auto check = [&] {
    rtl::Assert(Prescas > -Zero,
                rtl::Format("Prescas %f musi byt >0", {static_cast<double>(Prescas)}), "aShift", 0);
  };
  if (s.iP && Below(pr, rtl::Trunc(pr) + static_cast<long double>(s.cP))) {
    Prescas -= s.cP - rtl::Frac(pr);
    if (Prescas < 0)
      Prescas = 0;
  }
  check();
  if (s.iO && Above(od, rtl::Trunc(od) + static_cast<long double>(s.cO))) {
    Prescas -= rtl::Frac(od) - s.cO;
    if (Prescas < 0)
      Prescas = 0;
  }
  check();
}

// Closes a shift spanning pr to od with the summed worked time. A shift longer than the limit or
// too short is reported and written to kTb only, never to kVys.
void TShift::SaveShift(long double pr, long double od, long double suma, long double noc,
                       long double obed22, long double odp, long double obed14) {
  memtable::TkbmMemTable &t = kTb();
  // The note and the editor belong to this shift whatever becomes of it.
  struct ClearNote {
    TShift &s;
    ~ClearNote() {
      s.fPoznamka.clear();
      s.fEditoval.clear();
    }
  } clearNote{*this};
  // With maxSmena 0.5 the limit is 0.55 day (13.2 h). A sum of exactly one minute is neither above
  // nor below a minute, so it takes the over-long branch.
  if (!Below(suma, 1.1L * fMaxSmena) || !Above(suma, Minuta)) {
    Message(core::TMessageKind::mWarning,
            rtl::Format("Osoba: %s%s %s nelze sparovat dochazku. Odchod (%s) - Prichod (%s) = "
                        "%s> 12 hod.",
                        {G().GidS(), "\r\n", rtl::DateTimeToStr(static_cast<double>(pr)),
                         rtl::DateTimeToStr(static_cast<double>(od)),
                         rtl::DateTimeToStr(static_cast<double>(pr)),
                         core::hrDay(static_cast<double>(suma))}));
    if (Below(suma, Minuta) && od >= pr) {
      t.Edit();
      t.FieldByName("vliv").SetAsInteger(vIgnorovany);
    } else if (Below(suma, Minuta)) {
      t.Append();
      Vloz_Chybu(static_cast<double>(pr), TAkce::Chybi_Odchod);
    } else {
      t.Edit();
      t.FieldByName("poznamka")
          .SetAsString(rtl::Format("Nelze parovat od(%s)-pr(%s) =%s>%d (max.doba)",
                                   {rtl::DateTimeToStr(static_cast<double>(od)),
                                    rtl::DateTimeToStr(static_cast<double>(pr)),
                                    core::FloatToTime(static_cast<double>(suma)),
                                    static_cast<int>(std::lround(fMaxSmena * 24))}));
      t.FieldByName("JePoznamka").SetAsInteger(1);
      t.FieldByName("bEdit").SetAsInteger(4);
    }
    t.Post();
    return;
  }
  RSmena sm;
  ClRSmena(sm);
  // When no shift matches the interval, an error row is appended at the arrival.
  if (!LocateSm(pr, od, sm)) {
    t.Append();
    Vloz_Chybu(static_cast<double>(pr), TAkce::Smena_mimo_kalendar);
    t.Post();
    return;
  }
  if (fCurrShift.sm_key != sm.sm)
    loadSmena(sm.sm, fCurrShift);
  // A night across the period's edge counts in one period only: on its arrival day at the end
  // of the first period (NtFD or PosNocNaKonec), else on its departure day in the next.
  const int64_t dayPr = rtl::Trunc(pr), dayOd = rtl::Trunc(od);
  // For example, with fcOdI 45000 and NocPrichod, a 44999 to 45000 night returns here. Its pair
  // rows were already written by SavePartial, and only the shift result is skipped.
  const bool nightIn =
      dayOd == fcOdI && dayPr == dayOd - 1 && (G().NocPrichod() || G().NocNaKonec());
  const bool nightOut =
      dayOd > fcDoI && dayPr == dayOd - 1 && !G().NocPrichod() && !G().NocNaKonec();
  if (nightIn || nightOut)
    return;
  // Time beyond the shift's length becomes overtime. For example, DS 8 h and 9.5 h worked give den
  // 8 h and prescas 1.5 h, before OrizniPrescas trims it.
  long double prescas = Zero, den = suma;
  if (Above(suma, fCurrShift.DS)) {
    prescas = suma + Zero - fCurrShift.DS;
    den = fCurrShift.DS;
  }
  OrizniPrescas(pr, od, prescas, fCurrShift);
  RVysDateChunk &c = ADateChunk;
  c.Pr = static_cast<double>(pr);
  c.Od = static_cast<double>(od);
  c.Soucet = static_cast<double>(suma);
  c.Den = static_cast<double>(den);
  c.Prescas = static_cast<double>(prescas);
  c.ob = Zero;
  c.Sm_key = sm.sm;
  c.Poznamka = fPoznamka;
  c.Editoval = fEditoval;
  c.JeNoc = sm.JeNoc;
  c.Noc = static_cast<double>(noc);
  c.Obed22 = obed22;
  c.JeOdp = sm.JeOdp;
  c.Odp = static_cast<double>(odp);
  c.Obed14 = obed14;
  AddToVys(fCurrShift, c);
}

// Walks fkm in order, keeping the open arrival A (-1 when none), current and previous times R and
// Rp, and the last departure Q. The shift's own running values are start S, first paired arrival F
// (-1 until a pair sets it), worked time W, night N, afternoon D, and midnight and lunch values M.
bool TShift::InsertEvents(double, double, double maxSmena) {
  memtable::TkbmMemTable &t = kTb();
  // Without an index, Prior and Last walk kTb in the order rows are appended; DiIdx is restored at
  // the end.
  t.SetIndexName("");
  fkm.SetFiltered(false);
  fMaxSmena = maxSmena;
  long double A = -1;
  fCurrShift.sm_key = 0;
  if (!t.Active())
    t.Open();
  kVys.EmptyTable();
  if (!kVys.Active())
    kVys.Open();
  bmP = {};
  fkm.First();
  // No punches returns true with kVys emptied and nothing written.
  if (fkm.Eof())
    return true;

  t.SetAutoIncMinValue(0);
  t.ResetAutoInc();
  int ord = 0;
  long double R = Zero, Rp = Zero, Q = Zero, S = Zero, F = Zero, W = Zero, N = Zero;
  long double D = 0;
  RMidnight M;
  M.Obed22 = M.Obed14 = 0;
  bool markStart = false;
  fksBeforeMidnight = fksAfterMidnight = Zero;

  fGid = static_cast<int>(Int(fkm, "GID"));
  // A person missing from the pool returns false before any row is written.
  if (!fkBazen->Locate("GID", {int64_t{fGid}}))
    return false;
  REvent tev, tevPrev, lastSaveTev;
  fGroundRec.psid = G().Psid();
  ADateChunk.Written = false;
  RSmena sm;
  ClRSmena(sm);
  sm.Noc = 0;
  sm.MimoNoc = 0;

  // Only punches of the first punch's person are taken; the loop stops at the first punch of
  // another GID.
  while (!fkm.Eof() && Int(fkm, "GID") == fGid) {
    RTld tld;
    Basic(tld);
    fGroundRec.tid = tld.Tid;
    fGroundRec.so = tld.so;
    if (const std::string note = fkm.FieldByName("POZNAMKA").AsString(); !note.empty())
      fPoznamka = note;
    if (fondPocitane)
      fondPocitane->AddPoint();
    Rp = R;
    R = Float(fkm, "DT");
    const int64_t rez = Int(fkm, "REZ");
    const int v = tld.vliv;
    const bool terminal = Int(fkm, "TID") > 0;

    // A departure keeps the open event as tevPrev together with the worked sum, and any other
    // influence starts a new event at R.
    if (v > 0 && terminal) {
      if (v == Ord(TAkce::Odchod)) {
        tevPrev = CopyPrev(tev);
        tevPrev.soucet = static_cast<double>(W);
      } else {
        tev = {static_cast<double>(R), static_cast<uint8_t>(v), Zero};
      }
    }

    // b1 means the gap since the previous punch exceeds the longest shift; b2 means ScoreTev sees
    // a new shift.
    const bool b1 = R > 1 && Above(R - Rp, maxSmena);
    const bool b2 = !b1 && v > 0 && ScoreTev(tev, tevPrev, lastSaveTev);
    if (b1 || b2) {
      const int64_t pkBef = Int(t, "PKEY");
      // Steps back at most four rows to the last terminal row with an influence, which ends the
      // previous shift.
      for (int i = 0; i < 4; ++i) {
        t.Prior();
        if (t.Bof() || (Int(t, "TID") > 0 && Int(t, "vliv") > 0))
          break;
      }
      const memtable::TBookmark reached = t.GetBookmark();
      if (!t.FieldByName("MarkStart").AsBoolean() || b2) {
        t.Edit();
        t.FieldByName("markStop").SetAsBoolean(true);
        if (Int(t, "vliv") == Ord(TAkce::Odchod))
          t.FieldByName("vliv").SetAsInteger(vMarkEndShift);
        t.Post();
        markStart = true;
        ReturnTo(pkBef);
        // A shift is saved only when both a departure and a start exist. SaveShift runs with the
        // cursor on the reached row, since its rejection branches edit that row.
        if (Above(Q, Minuta) && Above(S, Minuta)) {
          t.GotoBookmark(reached);
          SaveShift(F, Q, W, N, M.Obed22, D, M.Obed14);
          ADateChunk.Written = true;
          ReturnTo(pkBef);
          W = N = D = S = F = Zero;
          M.OverNight = false;
          M.Obed22 = M.Obed14 = Zero;
          ksoucet = fksBeforeMidnight = fksAfterMidnight = Zero;
          tevPrev = {static_cast<double>(R), 0, Zero};
          // The closed shift's arrival is used up: a later arrival opens the next shift.
          A = -1;
        }
      } else {
        // The reached row itself opens a shift and the gap exceeds 1.2 × maxSmena, so that shift
        // never closed: an unfinished-shift error is added and the sums restart.
        if (Above(R - Rp, 1.2L * maxSmena)) {
          W = S = Zero;
          F = -1;
          markStart = true;
          // A lone first punch has no earlier event to date the error by: the arrival dates it.
          const double at = tevPrev.tim >= 1 ? tevPrev.tim : Float(t, "DT");
          t.Append();
          Vloz_Chybu(at, TAkce::Smena_neukoncena);
          t.Post();
          tevPrev = {static_cast<double>(R), 0, Zero};
          // The lone arrival stays unpaired: a departure long after it belongs to nothing.
          A = -1;
        }
        ReturnTo(pkBef);
      }
    }

    // Struck punches (REZ at or above RezStruck) neither open nor close pairs. For example, with
    // maxSmena 0.5 a second arrival within 8 h of the open one keeps the first, and is marked
    // ignored only when VicPrichoduOK.
    if (v == Ord(TAkce::Prichod) && rez < RezStruck) {
      fEditoval = t.FieldByName("editoval").AsString();
      const long double a = G().Zpr(R, fGroundRec);
      if (markStart) {
        S = a;
        F = -1;
      }
      if (A > 0 && !Above(a - A, maxSmena / 1.5L)) {
        if (G().VicPrichoduOK()) {
          t.Edit();
          t.FieldByName("vliv").SetAsInteger(vIgnorovany);
          t.Post();
        }
      } else {
        A = a;
      }
      // bmP marks this arrival row, and the row records the rounded arrival.
      bmP = t.GetBookmark();
      t.Edit();
      t.FieldByName("GID").SetAsInteger(fGid);
      t.FieldByName("PRICHOD").SetAsFloat(static_cast<double>(a));
      t.FieldByName("PDT").SetAsFloat(static_cast<double>(a));
      t.FieldByName("PRICHODS").SetAsString(core::hrDay(static_cast<double>(a)));
      t.FieldByName("MarkStart").SetAsBoolean(markStart);
      if (markStart) {
        t.FieldByName("vliv").SetAsInteger(vMarkStartShift);
        t.FieldByName("markStop").SetAsBoolean(false);
      }
      t.Post();
      markStart = false;
    } else if (v == Ord(TAkce::Odchod) && rez < RezStruck && A > 0) {
      fEditoval = t.FieldByName("editoval").AsString();
      long double p = A;
      Q = G().ZOd(R, fGroundRec);
      const bool found = LocateSm(p, Q, sm);
      if (found) {
        // An arrival within 2 h of the shift's counted start snaps to it plus 1 s. For example,
        // cpr 6:00 and an arrival at 5:10 give 6:00:01. The departure snaps to cod plus 15 s.
        if (Above(sm.cpr, Minuta) && Below(std::fabs(rtl::Frac(p) - sm.cpr), 2 * Hour))
          p = rtl::Trunc(p) + static_cast<long double>(sm.cpr) + Sekunda;
        if (Above(sm.cod, Minuta) && Below(std::fabs(rtl::Frac(Q) - sm.cod), 2 * Hour))
          Q = rtl::Trunc(Q) + static_cast<long double>(sm.cod) + CtvrtMinuta;
      }
      // Without a shift the pair still measures its own night and afternoon time.
      PriplatkyNoc(p, Q, sm);
      PriplatkyOdp(p, Q, sm);
      if (F < 0)
        F = p;
      // OmP may move Q forward. With RemKernel the shift's own counted sum replaces the pair's
      // length, and 30 s is added to it.
      long double C = OmP(p, Q);
      if (rtl::Trunc(Q) > rtl::Trunc(S))
        M.OverNight = true;
      OmPMid(p, Q, M);
      M.Prip22 = sm.Noc + 2 * Sekunda;
      M.Prip14 = sm.Odp + 2 * Sekunda;
      if (G().RemKernel() && found)
        C = sm.soucet;
      C += PulMinuta;
      W += C;
      N += sm.Noc + Sekunda;
      D += sm.Odp + Sekunda;

      // Lunch inside the night and afternoon windows.
      const long double P = rtl::Frac(p);
      // Times are taken relative to p's day, so 22:00–06:00 gives P 0.9167 and O 1.25.
      const long double O = rtl::Frac(Q) + (rtl::Trunc(Q) > rtl::Trunc(p) ? 1 : 0);
      const long double obedW = G().ObedG(W);
      const auto window = [&](long double Z, long double K, long double extra) {
        long double prunik, mimo;
        TCase c;
        UrciPrunik(Z, K, P, O, prunik, mimo, c);
        // A pair after midnight meets a window across midnight a day later.
        if (c == TCase::BezPruniku && O <= 1 && K > 1)
          UrciPrunik(Z, K, P + 1, O + 1, prunik, mimo, c);
        long double x = Zero;
        switch (c) {
        case TCase::BezPruniku:
          break;
        case TCase::A:
          // Worked time rounded below the time before the window leaves no lunch inside it.
          if (const long double before = W - mimo + extra; before >= 0)
            x = G().ObedG(before);
          break;
        case TCase::B:
        case TCase::C:
          x = G().ObedG(prunik);
          break;
        case TCase::D:
          x = obedW;
          break;
        }
        return Above(obedW, Minuta) && Above(prunik, Minuta) ? x : 0.0L;
      };
      // Without a defined window, night is 22:00 to 06:00 next day and afternoon is 14:00 to
      // 22:00. Only the night lunch allows 5 extra minutes.
      M.Obed22 += sm.DefNoc ? window(sm.NocStart, sm.NocKonec, PetMinut)
                            : window(Priplatek22, 1 + Priplatek06, PetMinut);
      M.Obed14 +=
          sm.defOdp ? window(sm.OdpStart, sm.OdpKonec, 0) : window(14.0 / 24, Priplatek22, 0);

      // When the shift differs from flast_sm, it is redetermined over the whole span F to Q. If
      // none fits, the shift is 0.
      if (flast_sm != sm.sm && !LocateSm(F, Q, sm))
        sm.sm = 0;
      ADateChunk.Sm_key = -sm.sm;
      SavePartial(p, Q, C, M);
      // Marker 2 records the saved departure for ScoreTev, and A = -1 closes the pair.
      lastSaveTev = {static_cast<double>(Q), 2, static_cast<double>(W)};
      tev.soucet = static_cast<double>(W);
      A = -1;
    }

    fkm.Next();
    // The last kTb row gets the day's running ord, which restarts at 0 when the next punch falls
    // on another day.
    t.Last();
    t.Edit();
    t.FieldByName("ord").SetAsInteger(ord);
    t.Post();
    ++ord;
    if (!fkm.Eof() && rtl::Trunc(Float(fkm, "DT")) != rtl::Trunc(R))
      ord = 0;
  }

  // After the last punch, an open shift is closed when its arrival, departure and worked time each
  // exceed a minute.
  if (Above(F, Minuta) && Above(Q, Minuta) && Above(W, Minuta)) {
    t.Last();
    t.Edit();
    t.FieldByName("vliv").SetAsInteger(vMarkEndShift);
    if (!t.FieldByName("MarkStart").AsBoolean())
      t.FieldByName("markStop").SetAsBoolean(true);
    t.Post();
    SaveShift(F, Q, W, N, M.Obed22, D, M.Obed14);
  }
  bmP = {};
  t.SetIndexName(DiIdx);
  return true;
}

} // namespace engine
