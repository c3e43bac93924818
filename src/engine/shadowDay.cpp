// The month evaluator's rows of a day: the selects of a person's punches and fund entries, the
// fund entries as fund rows, the punches paired into arrivals and departures with their error
// rows and the day total, and the rows of holidays and empty days.
#include <cmath>
#include <string_view>

#include "core/aFdt.h"
#include "core/joMsgs.h"
#include "core/oc.h"
#include "engine/shadow.h"
#include "engine/shadowCommon.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/strutils.h"

namespace engine {

using namespace shadowcommon;

namespace {

// A text made only of whitespace counts as blank, so a note or probe name of spaces is treated as
// missing.
bool Blank(const std::string &text) { return rtl::Trim(text).empty(); }

// The SQL bounds of the days odI..doI: every time of those days and none of the day after,
// whatever times of day the caller gave.
std::string DayBounds(const char *column, const char *gap, int odI, int doI) {
  // The column and the gap are joined before each bound. For example, odI=doI=45000 gives
  // DT>=dtp(45000) and DT<dtp(45001): the one whole day, even when the caller's times of day
  // pointed into it.
  return rtl::Format("%s%s>=%s and %s%s<%s", {column, gap, core::dtp(odI), column, gap,
                                              core::dtp(static_cast<double>(doI) + 1)});
}

} // namespace

// --- Selects ------------------------------------------------------------------------------------

void TWorkaday::RequireOnDataSet() const {
  // Every select goes through the OnDataSet callback, so each public select checks for it first
  // and fails before any table is closed.
  if (!OnDataSet)
    throw rtl::Exception("shadow.workday.selectRegisterGid OnDataSet not assigned");
}

// The callback gets this evaluator, the SQL text and the table to fill.
void TWorkaday::Select(const std::string &sql, memtable::TkbmMemTable &table) {
  OnDataSet(this, sql, table);
}

// The filter is dropped and the table is closed before it is refilled, so no earlier filter or
// rows survive. The cursor is left on the first fund entry, which is where InsertSpecial starts
// reading.
void TWorkaday::SelectFondy() {
  fTemp->SetFiltered(false);
  fTemp->Close();
  Select(fFondySql, *fTemp);
  fTemp->First();
}

void TWorkaday::SelectRegisterGid(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid) {
  RequireOnDataSet();
  // The 1e-11 lifts a date that sits a hair below midnight through floating error onto its own day
  // before Trunc drops the time.
  const int odI = static_cast<int>(rtl::Trunc(dtOd + 1e-11));
  const int doI = static_cast<int>(rtl::Trunc(dtDo + 1e-11));
  TGlobal &g = G();
  std::string sql = "select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,"
                    "T2,T1d,T2d,REGISTER.PKEY,TLD.\"Tlds\" AS TLDNAME from REGISTER inner join "
                    "TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID ";
  // With SpeedSelect, only punches whose probe has an effect (vliv>0) join, so plain passes never
  // reach the day rows.
  if (g.SpeedSelect())
    sql += " and tsondy.vliv>0 ";
  sql += " inner join TLD on TLD.TID=REGISTER.TID ";
  sql += " where ";
  // Unless struck rows are to be shown, rows with REZ of 30000 or more are left out.
  if (!g.ZobrazujSkrty())
    sql += "REGISTER.REZ<30000 and ";
  sql += DayBounds("REGISTER.DT", "", odI, doI) +
         rtl::Format(" and REGISTER.GID=%d order by REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY",
                     {gid});
  // The punch table is reopened on the new result and positioned on its first row, which
  // VlozUdalosti reads next.
  fkRegister->Close();
  Select(sql, *fkRegister);
  fkRegister->First();

  // Fund entries are the REGISTER rows with TID 0, and each is joined to the FONDYRES definition
  // whose PKEY is 20 above its SO. The definition key is returned as FRESKEY, which InsertSpecial
  // writes to fondindex.
  fFondySql = "select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES  "
              "where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and ";
  if (!g.ZobrazujSkrty())
    fFondySql += "  register.rez<30000 and ";
  fFondySql += " (" + DayBounds("REGISTER.DT", " ", odI, doI) + ") and " +
               "  REGISTER.GID=" + std::to_string(gid) + "  order by REGISTER.DT, REGISTER.PKEY ";
  // The fund SQL is kept in fFondySql, so SelectFondy can run the same select again later.
  SelectFondy();
}

void TWorkaday::SGidTid(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid,
                        const std::string &tids) {
  RequireOnDataSet();
  const int odI = static_cast<int>(rtl::Trunc(dtOd + 1e-11));
  const int doI = static_cast<int>(rtl::Trunc(dtDo + 1e-11));
  // Only the listed terminals are read. `tids` is pasted into the IN list as given, so it must be
  // a ready comma-separated list. Rows come ordered by terminal first, then time, for
  // VlozUdalosti's per-terminal loop.
  const std::string sql =
      "select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,"
      "REGISTER.PKEY,TLD.\"Tlds\" AS TLDNAME from REGISTER inner join TSONDY on "
      "TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID inner join TLD on TLD.TID=REGISTER.TID "
      "where " +
      DayBounds("REGISTER.DT", "", odI, doI) +
      rtl::Format(" and REGISTER.REZ<30000 and REGISTER.GID=%d and REGISTER.TID in (", {gid}) +
      tids + ") " + "order by REGISTER.TID,REGISTER.DT,REGISTER.PKEY";
  fkRegister->Close();
  Select(sql, *fkRegister);
  fkRegister->First();

  // The fund entries use the same day bounds and terminal list, and the same ordering by terminal.
  fFondySql = "select * from REGISTER,FONDYRES   where FONDYRES.PKEY-20=REGISTER.SO and   "
              "REGISTER.TID=0 and  (" +
              DayBounds("REGISTER.DT", " ", odI, doI) + ") and " +
              "  REGISTER.GID=" + std::to_string(gid) + " and " + "  REGISTER.TID in (" + tids +
              ") " + "  order by REGISTER.TID, REGISTER.DT, REGISTER.PKEY ";
  SelectFondy();
}

void TWorkaday::SGidHr(rtl::TDateTime dtOd, rtl::TDateTime dtDo, const std::string &gids) {
  RequireOnDataSet();
  // Several persons are read at once, ordered by GID first. InsertSpecial relies on that order
  // when it skips forward past the entries of lower GIDs.
  const std::string sql =
      "select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,"
      "REGISTER.PKEY,TLD.\"Tlds\" AS TLDNAME from REGISTER inner join TSONDY on "
      "TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID inner join TLD on TLD.TID=REGISTER.TID "
      "where " +
      rtl::Format("REGISTER.DT>'%s' and REGISTER.DT<'%s'", {core::dtp(dtOd), core::dtp(dtDo + 1)}) +
      " and REGISTER.REZ<30000 and REGISTER.GID in (" + gids + ") " +
      "order by REGISTER.GID,REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY";
  fkRegister->Close();
  Select(sql, *fkRegister);
  fkRegister->First();

  // The fund entries of all the listed persons are also ordered by GID, then time.
  fFondySql = "select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES   "
              "where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and  (REGISTER.DT > " +
              core::dtp(dtOd) + " and REGISTER.DT<" + core::dtp(dtDo + 1) + ")AND " +
              "  REGISTER.GID in (" + gids + ")" +
              "  order by REGISTER.GID, REGISTER.DT, REGISTER.PKEY ";
  SelectFondy();
}

// --- Fund entries -------------------------------------------------------------------------------

bool TWorkaday::InsertSpecial(int di, SumaLine &Suma, bool bUcetFlag) {
  memtable::TkbmMemTable &t = *fTemp;
  memtable::TkbmMemTable &k = Ktb();
  TGlobal &g = G();
  const int gid = g.Gid();
  const Row e(t);
  Row r(k);
  // The fund cursor may still sit on another person. Entries of lower GIDs are skipped, and if the
  // cursor then lands on a different GID, this person has no entries left.
  if (e.Int("GID") != gid) {
    while (!t.Eof() && e.Int("GID") < gid)
      t.Next();
    if (e.Int("GID") != gid)
      return false;
  }
  long double d = e.Float("DT");
  // With a single fund record, the cursor stays on that record after Next. So fKonecSpecial, which
  // an earlier call sets once the entries ran out, decides instead of Eof.
  bool stop = t.RecordCount() == 1 ? fKonecSpecial : t.Eof();
  bool appended = false;
  // One Ktb row is appended for each entry of this person dated before the end of day di. Entries
  // of later days stay under the cursor for a later call.
  while (d < di + 1 && e.Int("GID") == gid && !stop) {
    appended = true;
    k.Append();
    // This is the new row's own PKEY as read right after Append. POMKEY is built from it, while
    // FKEY points back to the register entry.
    const int64_t pkey = r.Int("PKEY");
    r.Set("FKEY", e.Int("PKEY"));
    r.Set("POMKEY", PomKey(TPomKey::AfterPunch, pkey));
    r.Set("DT", d);
    r.Set("GID", gid);
    r.Set("TID", 0);
    r.Set("SO", e.Int("SO"));
    r.Set("SP", e.Int("SP"));
    r.Set("REZ", e.Int("REZ"));
    if (e.Int("SP") > 0)
      r.Set("editoval", g.Editoval(static_cast<int>(e.Int("SP"))));
    const std::string note = e.Text("POZNAMKA");
    if (!Blank(note)) {
      r.Set("POZNAMKA", note);
      r.Set("JePoznamka", 1);
    }
    // The same 1e-11 lift as in the selects keeps DI on the intended day.
    const int day = static_cast<int>(rtl::Trunc(d + 1e-11));
    r.Set("DENVTYDNU", core::namDay(static_cast<double>(d), fConvertToASCII));
    r.Set("TLD", Ascii(e.Text("NAZEV")));
    r.Set("eTIME", core::hrDay(static_cast<double>(d)));
    r.Set("TYPDNE", Ord(g.DayType(static_cast<double>(d))));
    r.Set("CISLOVTYDNU", core::numDay(static_cast<double>(d)));
    r.Set("DI", day);
    r.Set("fondindex", e.Int("FRESKEY"));
    if (e.Int("PLUS_DNY") > 0)
      r.Set("fondPricitani", 1);
    if (e.Int("MINUS_NORMA") > 0)
      r.Set("fondPricitani", 2);
    r.Set("FondStravenka", e.Int("STRAVENKY"));
    // The time-of-day part of DT carries the entry's amount. For example, DT 45000.25 gives
    // fondSuma 0.25, a quarter of a day (6 hours).
    r.Set("fondSuma", d - static_cast<long double>(day));
    r.Set("obed_narok", e.Int("OBED_NAROK"));

    // Struck entries still get a row, but nothing is counted for them.
    if (e.Int("REZ") < RezStruck) {
      // An entry that does not add to the fund shows setup message 24 and moves no total.
      if (e.Int("PRICITEJ_K_FONDU") != 1) {
        r.Set("SOUCETS", core::SetupMessages[24]);
      } else {
        const long double a = d - static_cast<long double>(rtl::Trunc(d));
        const int nhVolno = static_cast<int>(e.Int("NHVOLNO"));
        r.Set("NhVolno", nhVolno);
        r.Set("NhRezI", e.Int("REZI"));
        // nhVolno picks which nhRegistruj/nhOdecti sums the amount `a` feeds. Mode 2 also marks
        // the row as a negative fund.
        if (nhVolno == 1)
          Suma.nhRegistruj += a;
        if (nhVolno == 2) {
          Suma.nhRezi = static_cast<int32_t>(e.Int("REZI"));
          if (Suma.nhRezi > 0)
            Suma.nhOdecti += a;
          r.Set("REZ", RezNegativeFund);
        }
        if (nhVolno == 3 && fIniCom != nullptr && fIniCom->RecalcNPP()) {
          Suma.nhOdecti += a;
          Suma.nhRegistruj += a;
        }
        // Paid-out overtime is always booked as a negative fund, whatever its other flags are.
        if (e.Int("FRESKEY") == PaidOutFund)
          r.Set("REZ", RezNegativeFund);
        if (nhVolno == 4) {
          Suma.npp150 += a;
          ++Suma.npp150i;
        }
        // `negative` is read before PREVODSALDA can set REZ. Case 1 below negates the amount on
        // its own.
        const bool negative = r.Int("REZ") == RezNegativeFund;
        auto counted = [&r](long double v) {
          r.Set("SOUCET", v);
          r.Set("SOUCETS", core::FloatToTime(static_cast<double>(v)));
        };
        r.Set("PlacenyPrescas", false);
        const int64_t prevod = e.Int("PREVODSALDA");
        // PREVODSALDA 1 books the amount as negative paid overtime, and 2 books it as positive.
        // Both take precedence over the MINUS_NORMA and PLUS_DNY flags.
        if (prevod == 1) {
          counted(-a);
          r.Set("REZ", RezNegativeFund);
          r.Set("PlacenyPrescas", true);
        } else if (prevod == 2) {
          counted(a);
          r.Set("PlacenyPrescas", true);
        } else if (e.Int("MINUS_NORMA") == 1) {
          counted(negative ? -a : a);
        } else if (e.Int("PLUS_DNY") == 1) {
          // A Dden of 0 would be no rounding step, so 1 is used instead. Only this branch adds the
          // amount into the day's running Soucet_ke_Dnu.
          const int step = g.Dden() == 0 ? 1 : g.Dden();
          long double v = core::ZCas(static_cast<double>(a), static_cast<uint16_t>(step), false);
          if (negative)
            v = -v;
          Suma.Soucet_ke_Dnu += static_cast<double>(v);
          counted(v);
        } else {
          r.Set("SOUCETS",
                nhVolno == 4 ? core::FloatToTime(static_cast<double>(a)) : core::SetupMessages[24]);
        }
        Suma.Plan_ke_dnu = g.Obdobi().Plan_Tento_Den(di);
        // The running columns are written only when the caller asks. A negative fund row shows a
        // zero plan and repeats the last saldo without recomputing it.
        if (bUcetFlag) {
          r.Set("SOUCET_KE_DNU", Suma.Soucet_ke_Dnu);
          if (r.Int("REZ") == RezNegativeFund) {
            r.Set("PLAN_KE_DNU", Zero);
            r.Set("SALDO_KE_DNU", Suma.Saldo);
          } else {
            Suma.Saldo = Suma.Soucet_ke_Dnu - Suma.Plan_ke_dnu;
            r.Set("PLAN_KE_DNU", Suma.Plan_ke_dnu);
            r.Set("SALDO_KE_DNU", Suma.Saldo);
          }
          r.Set("bUcet", Ord(TUcet::CountedFund));
        }
      }
    }
    // Each row is posted before the cursor moves, and the next entry's DT is read for the loop
    // test.
    k.Post();
    t.Next();
    d = e.Float("DT");
    stop = t.Eof();
  }
  // Running out of entries is remembered, so the single-record case above stops on the next call.
  if (stop)
    fKonecSpecial = true;
  return appended;
}

// --- Punches ------------------------------------------------------------------------------------

void TWorkaday::JS2(std::string &sonda, int &vliv) {
  // SOS and VLIV come from the TSONDY join of the current punch row.
  const Row p(*fkRegister);
  sonda = p.Text("SOS");
  vliv = static_cast<int>(p.Int("VLIV"));
}

void TWorkaday::Basic(rLine &Res) {
  memtable::TkbmMemTable &k = Ktb();
  TGlobal &g = G();
  const Row p(*fkRegister);
  Row r(k);
  Res.so = static_cast<int32_t>(p.Int("SO"));
  std::string sonda;
  int vliv = 0;
  JS2(sonda, vliv);
  Res.vliv = vliv;
  // A probe with no description still gets a visible name that carries its SO number.
  if (Blank(sonda))
    sonda = rtl::Format("!Nepopsaná sonda c. %d", {Res.so});
  const std::string tld = p.Text("TLDNAME");
  const double d = p.Float("DT");
  // This is the Ktb row's own PKEY (the caller has just appended it). The punch's key goes to
  // FKEY.
  const int64_t pkey = r.Int("PKEY");
  const int64_t punch = p.Int("PKEY");
  r.Set("POMKEY", PomKey(TPomKey::Punch, pkey));
  r.Set("FKEY", punch);
  r.Set("DT", d);
  r.Set("GID", p.Int("GID"));
  r.Set("TID", p.Int("TID"));
  r.Set("SO", p.Int("SO"));
  r.Set("SP", p.Int("SP"));
  r.Set("REZ", p.Int("REZ"));
  const std::string note = p.Text("POZNAMKA");
  r.Set("poznamka", note);
  if (!Blank(note))
    r.Set("JePoznamka", 1);
  // An arrival records its key in PPKEY and a departure in POKEY, so the row links back to the
  // punch it shows.
  if (vliv == Ord(TAkce::Prichod))
    r.Set("PPKEY", punch);
  if (vliv == Ord(TAkce::Odchod))
    r.Set("POKEY", punch);
  if (p.Int("SP") > 0)
    r.Set("editoval", g.Editoval(static_cast<int>(p.Int("SP"))));
  // For struck punches, the part of REZ above RezStruck is passed to Editoval as the editor.
  if (p.Int("REZ") > RezStruck)
    r.Set("editoval", g.Editoval(static_cast<int>(p.Int("REZ") - RezStruck)));
  r.Set("vliv", Res.vliv);
  r.Set("eTIME", core::hrDay(d));
  r.Set("SONDA", rtl::RemoveCzechDiacritics(sonda));
  r.Set("TLD", rtl::RemoveCzechDiacritics(tld));
  r.Set("TYPDNE", Ord(g.DayType(d)));
  r.Set("CISLOVTYDNU", core::numDay(d));
  r.Set("DENVTYDNU", core::namDay(d, fConvertToASCII));
  r.Set("DI", rtl::Trunc(d + 1e-11));
  Res.Tid = static_cast<int32_t>(p.Int("TID"));
  Res.Rezerva = static_cast<int32_t>(p.Int("REZ"));
  Res.sp = static_cast<int32_t>(p.Int("SP"));
  // The punch row is posted, so foVyp's point counts a stored row.
  k.Post();
  // Struck punches never trigger a fund; the bound has always been 3000.
  if (Res.Rezerva < 3000 && foVyp)
    foVyp->AddPoint();
  // The row is then reopened for editing, so VlozUdalosti's pair columns land on the same punch
  // row before its own Post.
  k.Edit();
}

void TWorkaday::Vloz_Chybu(double dt, TAkce akce) {
  memtable::TkbmMemTable &k = Ktb();
  TGlobal &g = G();
  const Row p(*fkRegister);
  Row r(k);
  // The error row is appended and filled but not posted here.
  k.Append();
  const int64_t pkey = r.Int("PKEY");
  // A missing arrival is tied to the departure punch through pokey and the O* columns. A missing
  // departure is tied to the arrival through ppkey and the P* columns.
  if (akce == TAkce::Chybi_Prichod) {
    r.Set("SONDA", core::SetupMessages[26]);
    r.Set("bEdit", Ord(TEditKind::MissingArrival));
    r.Set("POMKEY", PomKey(TPomKey::BeforeCloser, pkey));
    r.Set("pokey", p.Int("PKEY"));
    r.Set("OTID", p.Int("TID"));
    r.Set("OSO", p.Int("SO"));
    r.Set("OSP", p.Int("SP"));
    r.Set("ODCHOD", dt);
  } else if (akce == TAkce::Chybi_Odchod) {
    r.Set("SONDA", core::SetupMessages[27]);
    r.Set("bEdit", Ord(TEditKind::MissingDeparture));
    r.Set("POMKEY", PomKey(TPomKey::AfterPunch, pkey));
    r.Set("ppkey", p.Int("PKEY"));
    r.Set("PTID", p.Int("TID"));
    r.Set("PSO", p.Int("SO"));
    r.Set("PSP", p.Int("SP"));
    r.Set("PRICHOD", dt);
  } else if (akce == TAkce::Vsechno_bez_vlivu) {
    r.Set("SONDA", core::SetupMessages[28]);
    r.Set("bEdit", Ord(TEditKind::OnlyPasses));
  } else if (akce == TAkce::Zadny_Par) {
    r.Set("SONDA", core::SetupMessages[29]);
    r.Set("bEdit", Ord(TEditKind::NoPair));
    r.Set("POMKEY", PomKey(TPomKey::AfterPunch, pkey));
  }
  // DI is truncated without the 1e-11 lift used elsewhere.
  r.Set("DI", rtl::Trunc(dt));
  r.Set("DT", dt);
  r.Set("GID", g.Gid());
  r.Set("GIDS", g.GidS());
  r.Set("PRIZNAK", Ord(akce));
  r.Set("CISLOVTYDNU", core::formatDateTime2("dd", dt));
  r.Set("DENVTYDNU", core::formatDateTime2("ddd", dt));
}

long double TWorkaday::OmP(long double &prichod, long double &odchod) {
  const long double diff = odchod - prichod;
  // A pair spanning ten days or more raises an assertion with message 25.
  if (diff >= 10)
    rtl::Assert(false, rtl::Format(core::SetupMessages[25], {prichod, odchod}), "shadow", 203);
  // A departure before its arrival is moved just after it, and the pair counts only 5e-12. That is
  // below Minute, so callers treat it as too short.
  if (diff < Zero) {
    odchod = prichod + Zero;
    return 5e-12L;
  }
  TGlobal &g = G();
  // The pair length is rounded either by the period rule ZDen or to whole minutes, depending on
  // RoundSubTotal.
  return g.RoundSubTotal() ? g.ZDen(diff, fGroundRec) : ZMinuty(diff);
}

long double TWorkaday::DenUrizniPrescas(int di, double den, double &cut) {
  cut = static_cast<double>(Zero);
  const double over = den - G().Obdobi().PracovniDoba(di);
  if (rtl::CompareDateTime(over, 0) < 0)
    return den;
  if (rtl::CompareDateTime(over, G().UrizniPrescasVal()) > 0)
    return den;
  cut = over;
  return static_cast<long double>(den) - over;
}

void TWorkaday::Vloz_Total(int di, SumaLine &Suma) {
  TGlobal &g = G();
  // Day numbers below 30000 are refused with an EInsertException that names the date.
  if (di < 30000)
    throw EInsertException(
        rtl::Format(core::SetupMessages[30], {di, core::formatDateTime2("yy:mm:dd", di)}));
  // The lunch deduction is computed from the day's raw pair sum Sc.
  long double den = Suma.Sc - g.Obed(Suma.Sc);
  double cut = 0;
  // The overtime cut applies to the day after lunch, and its amount is stored on the total row.
  if (g.UrizniPrescas())
    den = DenUrizniPrescas(di, static_cast<double>(den), cut);
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  k.Append();
  r.Set("URIZNUTY_PRESCAS", cut);
  // `pres` is computed after the cut. It is written only when positive, so days under plan show no
  // overtime columns.
  const long double pres = den - g.Obdobi().PracovniDoba(di);
  Suma.Soucet_ke_Dnu += static_cast<double>(den);
  Suma.Plan_ke_dnu = g.Obdobi().Plan_Tento_Den(di);
  Suma.Saldo = Suma.Soucet_ke_Dnu - Suma.Plan_ke_dnu;
  r.Set("POMKEY", PomKey(TPomKey::DayTotal, r.Int("PKEY")));
  r.Set("poznamka", Suma.Poznamka);
  if (!Suma.Poznamka.empty())
    r.Set("JePoznamka", 1);
  if (rtl::CompareDateTime(pres, 0) > 0) {
    r.Set("PRESCAS", pres);
    r.Set("PRESCASS", core::FloatToTime(static_cast<double>(pres)));
  }
  r.Set("CISLOVTYDNU", core::numDay(Suma.Pr));
  r.Set("DENVTYDNU", core::namDay(Suma.Pr, fConvertToASCII));
  r.Set("DI", rtl::Trunc(Suma.Pr));
  r.Set("PRICHOD", Suma.Pr);
  r.Set("PRICHODS", core::hrDay(Suma.Pr));
  r.Set("ODCHOD", Suma.Od);
  r.Set("ODCHODS", core::hrDay(Suma.Od));
  r.Set("SOUCET", Suma.Sc);
  r.Set("SOUCETS", core::hrDay(Suma.Sc));
  r.Set("DEN", den);
  r.Set("DENS", core::hrDay(static_cast<double>(den)));
  r.Set("TYPDNE", Ord(g.DayType(Suma.Od)));
  r.Set("plan_den", g.Obdobi().PracovniDoba(di));
  r.Set("SOUCET_KE_DNU", Suma.Soucet_ke_Dnu);
  r.Set("PLAN_KE_DNU", Suma.Plan_ke_dnu);
  r.Set("SALDO_KE_DNU", Suma.Saldo);
  r.Set("GID", g.Gid());
  r.Set("GIDS", g.GidS());
  r.Set("DT", di);
  r.Set("bUcet", Ord(TUcet::DayTotal));
}

bool TWorkaday::VlozUdalosti(int di, SumaLine &Suma, int tid) {
  TGlobal &g = G();
  memtable::TkbmMemTable &reg = *fkRegister;
  memtable::TkbmMemTable &k = Ktb();
  const Row p(reg);
  Row r(k);
  // Missing-arrival and missing-departure warnings are held back when shifts are evaluated. The
  // only-passes and no-pair warnings below depend only on the warning setting.
  const bool warnings = g.Zobrazuj_Varovna_hlaseni() && !g.Pocitej_Smeny();
  bool open = false;
  long double A = 0;
  bool firstSet = false;
  // S starts at Zero rather than 0, so a day whose pairs add nothing still carries a tiny positive
  // sum.
  long double F = 0, D = 0, S = Zero;
  int start = 1;
  bool onlyPasses = true;
  bool pair = false;
  int64_t aPkey = -1, aTid = -1, aSo = -1, aSp = -1;
  bool pSet = false;
  long double prev = 0;
  Suma.Poznamka.clear();

  // The day's fund entries are written before its punches, so their running totals come first in
  // the rows.
  InsertSpecial(di, Suma, true);

  // Each punch time is taken rounded to whole minutes through ZCas with step 1.
  auto minutes = [&p] { return core::ZCas(p.Float("DT"), 1, false); };
  long double q = minutes();
  // The loop reads this person's punches of day di. A tid of 0 or less takes every terminal,
  // otherwise only that one.
  while (q < di + 1 && !reg.Eof() && p.Int("GID") == g.Gid() && (tid <= 0 || p.Int("TID") == tid)) {
    k.Append();
    rLine res;
    // Each punch gets its own Ktb row. Basic leaves it in edit, so the pairing below writes onto
    // it.
    Basic(res);
    Suma.Poznamka = p.Text("POZNAMKA");
    fGroundRec.tid = res.Tid;
    fGroundRec.so = res.so;
    fGroundRec.sp = res.sp;
    // Struck punches never open or close a pair.
    const bool struck = res.Rezerva >= RezStruck;
    if (res.vliv == Ord(TAkce::Prichod) && !struck) {
      onlyPasses = false;
      // A second arrival while a pair is open is either demoted to a pass (when several arrivals
      // are allowed) or flagged as a missing departure.
      if (open) {
        if (g.VicPrichoduOK())
          res.vliv = -1;
        else if (warnings)
          Vloz_Chybu(static_cast<double>(q), TAkce::Chybi_Odchod);
      } else {
        // The opening row stores the arrival rounded by Zpr. The arrival's keys are kept to be
        // written on the closing row.
        const long double a = g.Zpr(q, fGroundRec);
        r.Set("PRICHOD", a);
        r.Set("PRICHODS", core::hrDay(static_cast<double>(a)));
        r.Set("ZACDNE", start);
        r.Set("VLIV", res.vliv);
        open = true;
        A = a;
        aPkey = p.Int("PKEY");
        aTid = res.Tid;
        aSo = res.so;
        aSp = res.sp;
      }
      start = 0;
      // F keeps the first arrival of the day for the total row's PRICHOD.
      if (!firstSet) {
        F = g.Zpr(q, fGroundRec);
        firstSet = true;
      }
    } else if (res.vliv == Ord(TAkce::Odchod) && !struck) {
      onlyPasses = false;
      if (open) {
        long double a = A;
        pair = true;
        long double qq = q;
        // The raw departure is measured first. A pair over a minute closes even if the rounded
        // departure would shorten it.
        long double t = OmP(a, qq);
        if (rtl::CompareDateTime(t, Minute) > 0)
          open = false;
        // The departure is then rounded by ZOd, and the pair length `t` is the rounded one.
        long double d = g.ZOd(q, fGroundRec);
        const bool cut = g.Cut();
        t = OmP(a, d);
        if (rtl::CompareDateTime(t, Minute) >= 0) {
          open = false;
        } else {
          if (cut)
            open = false;
          // A pair shorter than a minute that stays open (no Cut) can be closed by a later
          // departure with the same arrival. If the row triggers a fund, its vliv becomes 4.
          if (fRejFondy && r.Int("IsFondTrigger") > 0)
            res.vliv = 4;
        }
        // Every closing departure adds its length to S, including a short pair that stays open.
        S += t;
        r.Set("PRICHOD", a);
        r.Set("PRICHODS", core::hrDay(static_cast<double>(a)));
        r.Set("ODCHOD", d);
        r.Set("ODCHODS", core::hrDay(static_cast<double>(d)));
        r.Set("SOUCET", t);
        r.Set("SOUCETS", core::hrDay(static_cast<double>(t)));
        r.Set("ZACDNE", start);
        r.Set("VLIV", res.vliv);
        // KSOUCET is the running sum rounded to four decimals.
        r.Set("KSOUCET", std::round(static_cast<double>(S) * 10000) / 10000);
        r.Set("PDT", a);
        r.Set("ODT", d);
        r.Set("ppkey", aPkey);
        r.Set("ptid", aTid);
        r.Set("pso", aSo);
        r.Set("PSP", aSp);
        r.Set("pokey", p.Int("PKEY"));
        r.Set("otid", res.Tid);
        r.Set("oso", res.so);
        r.Set("OSP", res.sp);
        r.Set("bEdit", Ord(TEditKind::ClosesPair));
        D = d;
      } else if (warnings) {
        Vloz_Chybu(static_cast<double>(q), TAkce::Chybi_Prichod);
      }
      start = 0;
    }
    // Passes, demoted arrivals and struck punches keep their effect in VLIV, since they skipped
    // the branches above.
    if (res.vliv <= 0 || struck)
      r.Set("VLIV", res.vliv);
    // Rows of terminal 0 show their clock time in SOUCETS instead of a sum.
    if (res.Tid == 0) {
      r.Set("VLIV", res.vliv);
      start = 0;
      r.Set("SOUCETS", rtl::FormatDateTime("hh:nn", static_cast<double>(q)));
    }
    k.Post();
    prev = q;
    pSet = true;
    reg.Next();
    // The time is read only while rows remain, so `q` never reads past the end.
    if (!reg.Eof())
      q = minutes();
  }
  // The warnings after the loop are dated at the last punch read, or at the first time if none was
  // read.
  const double at = static_cast<double>(pSet ? prev : q);
  // An arrival still open at the end of the day is flagged at the arrival's own time.
  if (open && warnings)
    Vloz_Chybu(static_cast<double>(A), TAkce::Chybi_Odchod);
  if (onlyPasses && g.Zobrazuj_Varovna_hlaseni())
    Vloz_Chybu(at, TAkce::Vsechno_bez_vlivu);
  if (!onlyPasses && !pair && g.Zobrazuj_Varovna_hlaseni())
    Vloz_Chybu(at, TAkce::Zadny_Par);
  // The day total is written only when at least one pair closed. The return value tells the caller
  // that the day had a pair.
  if (pair) {
    Suma.Pr = static_cast<double>(F);
    Suma.Od = static_cast<double>(D);
    Suma.Sc = static_cast<double>(S);
    Vloz_Total(di, Suma);
  }
  return pair;
}

// --- Holidays and empty days --------------------------------------------------------------------

bool TWorkaday::VlozSvatek(bool append, int di, SumaLine &Suma) {
  TGlobal &g = G();
  // Only holidays that fall on DayOfTheWeek 1 to 5 get a holiday row.
  if (g.DayType2(di) != TypDne::Svatek || rtl::DayOfTheWeek(di) >= 6)
    return false;
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  // The row is either appended or written over the current Ktb row.
  if (append)
    k.Append();
  else
    k.Edit();
  r.Set("DT", di);
  r.Set("DI", di);
  r.Set("SONDA", Holiday);
  r.Set("TLD", Holiday);
  r.Set("TYPDNE", Ord(g.DayType(di)));
  r.Set("POMKEY", PomKey(TPomKey::OwnKey, r.Int("PKEY")));
  r.Set("CISLOVTYDNU", core::numDay(di));
  r.Set("GID", g.Gid());
  r.Set("DENVTYDNU", core::namDay(di, fConvertToASCII));
  // Unless holidays are erased, the plan working time is credited to both the worked total and the
  // plan. For example, with Sc at 0 and a totals and plan of 40 h each, an 8 h credit gives 48 h
  // and 48 h, so the saldo stays unchanged.
  if (!g.VymazSvatky()) {
    Suma.Sc += g.Obdobi().PracovniDoba(di);
    Suma.Soucet_ke_Dnu += Suma.Sc;
    Suma.Plan_ke_dnu += Suma.Sc;
    Suma.Saldo = Suma.Soucet_ke_Dnu - Suma.Plan_ke_dnu;
    r.Set("soucet_ke_dnu", Suma.Soucet_ke_Dnu);
    r.Set("plan_ke_dnu", Suma.Plan_ke_dnu);
    r.Set("saldo_ke_dnu", Suma.Saldo);
    r.Set("soucet", Suma.Sc);
    r.Set("PRAZDNYDEN", 0);
    r.Set("bUcet", Ord(TUcet::CreditedHoliday));
    r.Set("editoval", Computer);
  }
  k.Post();
  return false;
}

bool TWorkaday::VlozPrazdnyDenRespFond(int di, SumaLine &Suma) {
  // A day that has fund entries gets those rows instead of an empty-day row.
  if (InsertSpecial(di, Suma, true))
    return false;
  TGlobal &g = G();
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  k.Append();
  // An empty holiday is still named as a holiday, whatever weekday it falls on.
  if (g.DayType2(di) == TypDne::Svatek) {
    r.Set("SONDA", Holiday);
    r.Set("TLD", Holiday);
  }
  r.Set("POMKEY", PomKey(TPomKey::Punch, r.Int("PKEY")));
  r.Set("DT", rtl::Trunc(di + 1e-11));
  r.Set("TYPDNE", Ord(g.DayType(di)));
  r.Set("CISLOVTYDNU", core::numDay(di));
  r.Set("DENVTYDNU", core::namDay(di, fConvertToASCII));
  r.Set("DI", di);
  r.Set("GID", g.Gid());
  r.Set("ZACDNE", 1);
  // The row is marked as an empty day and starts the day (ZACDNE 1), with no times or sums.
  r.Set("PRAZDNYDEN", Ord(TPrazdnyDen::EmptyDay));
  k.Post();
  return true;
}

} // namespace engine
