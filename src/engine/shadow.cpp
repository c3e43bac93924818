// The month evaluator: the selects of a person's punches and fund entries, the pairing of each
// day into rows of kTb, the driver of one evaluation and its second pass.
#include "engine/shadow.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ProgramKind.h"
#include "core/aFdt.h"
#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "core/oc.h"
#include "engine/aFinal.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace engine {

namespace {

constexpr long double Zero = 1e-11L;
constexpr long double Minute = 1.0L / 1440;
constexpr long double Second = 1.0L / 86400;
constexpr long double TenHours = 10.0L / 24;
// A paid-out entry carries its amount in its time of day, so an amount of a day or more is
// written as several entries of at most this much.
constexpr long double PayoutPiece = 0.5L;
// The fund key of paid-out overtime, and its probe in REGISTER (fund key - 20).
constexpr int PaidOutFund = 19;
constexpr int PaidOutProbe = PaidOutFund - 20;
constexpr int CarryOverFund = 18;
// Monthly balances are kept from this month on; a paid-out entry only after it.
constexpr int FirstPayoutYM = 201601;

const char *const Holiday = "Svátek";
const char *const Computer = "COMPUTER";

bool RavkMode() { return core::ProgramKind() == core::TProgramKind::ravk; }

int YearMonth(rtl::TDateTime d) {
  int y = 0, m = 0, day = 0;
  rtl::DecodeDate(d, y, m, day);
  return y * 100 + m;
}

bool Blank(const std::string &text) { return rtl::Trim(text).empty(); }

void Warn(rtl::TObject *sender, const std::string &text) {
  if (core::jStartApplication != nullptr)
    core::jStartApplication->SendMessage(sender, core::TMessageKind::mWarning, text);
}

// The rows of the current evaluation are written through this: one table, many fields by name.
class Row {
public:
  explicit Row(memtable::TkbmMemTable &table) : table_(table) {}
  void Set(std::string_view field, const memtable::Value &value) {
    table_.FieldByName(field).SetValue(value);
  }
  void Set(std::string_view field, int64_t value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, int value) { Set(field, memtable::Value(int64_t{value})); }
  void Set(std::string_view field, double value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, long double value) { Set(field, static_cast<double>(value)); }
  void Set(std::string_view field, bool value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, const std::string &value) { Set(field, memtable::Value(value)); }
  void Set(std::string_view field, const char *value) { Set(field, std::string(value)); }
  int64_t Int(std::string_view field) const { return table_.FieldByName(field).AsInteger(); }
  double Float(std::string_view field) const { return table_.FieldByName(field).AsFloat(); }
  std::string Text(std::string_view field) const { return table_.FieldByName(field).AsString(); }
  bool IsNull(std::string_view field) const { return table_.FieldByName(field).IsNull(); }

private:
  memtable::TkbmMemTable &table_;
};

// The SQL bounds of the days odI..doI: every time of those days and none of the day after,
// whatever times of day the caller gave.
std::string DayBounds(const char *column, const char *gap, int odI, int doI) {
  return rtl::Format("%s%s>=%s and %s%s<%s", {column, gap, core::dtp(odI), column, gap,
                                              core::dtp(static_cast<double>(doI) + 1)});
}

} // namespace

// Frees the temporaries of an evaluation and enables kTb's controls again on every way out.
class TEvaluationScope {
public:
  TEvaluationScope(TWorkaday &w, memtable::TkbmMemTable &k) : w_(w), k_(k) { k_.DisableControls(); }
  ~TEvaluationScope() {
    if (std::uncaught_exceptions() > 0 && (k_.State() == memtable::TDataSetState::dsInsert ||
                                           k_.State() == memtable::TDataSetState::dsEdit))
      k_.Cancel();
    w_.fTemp.reset();
    w_.fkRegister.reset();
    w_.foVyp.reset();
    k_.EnableControls();
  }
  TEvaluationScope(const TEvaluationScope &) = delete;
  TEvaluationScope &operator=(const TEvaluationScope &) = delete;

private:
  TWorkaday &w_;
  memtable::TkbmMemTable &k_;
};

// The writes of one evaluation as one transaction: the month's balance row is updated by several
// statements (and the paid-out entry goes with it), and a failure between them (the database
// server lost, a conflict with another program) must not leave a row that is half old, half new.
class TSaveTransaction {
public:
  TSaveTransaction(rtl::TObject *sender, const core::TOnTransaction &step)
      : sender_(sender), step_(step) {
    if (step_)
      step_(sender_, core::TTransactionStep::Start);
  }
  ~TSaveTransaction() {
    if (done_ || !step_)
      return;
    try {
      step_(sender_, core::TTransactionStep::Rollback);
    } catch (const std::exception &) {
      // The connection is gone with the failure; the server drops the transaction with it.
    }
  }
  void Commit() {
    if (step_)
      step_(sender_, core::TTransactionStep::Commit);
    done_ = true;
  }
  TSaveTransaction(const TSaveTransaction &) = delete;
  TSaveTransaction &operator=(const TSaveTransaction &) = delete;

private:
  rtl::TObject *sender_;
  const core::TOnTransaction &step_;
  bool done_ = false;
};

TWorkaday::TWorkaday(rtl::Clock Now) : fNow(std::move(Now)) {}

TWorkaday::~TWorkaday() = default;

memtable::TkbmMemTable &TWorkaday::Ktb() const {
  if (fKtb == nullptr)
    throw rtl::Exception("shadow.workday kTb is not assigned");
  return *fKtb;
}

TGlobal &TWorkaday::G() const {
  if (!fGlobal)
    throw rtl::Exception("shadow.workday has no evaluation context");
  return *fGlobal;
}

std::string TWorkaday::Ascii(const std::string &text) const {
  return fConvertToASCII ? rtl::RemoveCzechDiacritics(text) : text;
}

// --- Selects ------------------------------------------------------------------------------------

void TWorkaday::RequireOnDataSet() const {
  if (!OnDataSet)
    throw rtl::Exception("shadow.workday.selectRegisterGid OnDataSet not assigned");
}

void TWorkaday::Select(const std::string &sql, memtable::TkbmMemTable &table) {
  OnDataSet(this, sql, table);
}

void TWorkaday::SelectFondy() {
  fTemp->SetFiltered(false);
  fTemp->Close();
  Select(fFondySql, *fTemp);
  fTemp->First();
}

void TWorkaday::SelectRegisterGid(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid) {
  RequireOnDataSet();
  const int odI = static_cast<int>(rtl::Trunc(dtOd + 1e-11));
  const int doI = static_cast<int>(rtl::Trunc(dtDo + 1e-11));
  TGlobal &g = G();
  std::string sql = "select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,"
                    "T2,T1d,T2d,REGISTER.PKEY,TLD.\"Tlds\" AS TLDNAME from REGISTER inner join "
                    "TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID ";
  if (g.SpeedSelect())
    sql += " and tsondy.vliv>0 ";
  sql += " inner join TLD on TLD.TID=REGISTER.TID ";
  sql += " where ";
  if (!g.ZobrazujSkrty())
    sql += "REGISTER.REZ<30000 and ";
  sql += DayBounds("REGISTER.DT", "", odI, doI) +
         rtl::Format(" and REGISTER.GID=%d order by REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY",
                     {gid});
  fkRegister->Close();
  Select(sql, *fkRegister);
  fkRegister->First();

  fFondySql = "select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES  "
              "where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and ";
  if (!g.ZobrazujSkrty())
    fFondySql += "  register.rez<30000 and ";
  fFondySql += " (" + DayBounds("REGISTER.DT", " ", odI, doI) + ") and " +
               "  REGISTER.GID=" + std::to_string(gid) + "  order by REGISTER.DT, REGISTER.PKEY ";
  SelectFondy();
}

void TWorkaday::SGidTid(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid,
                        const std::string &tids) {
  RequireOnDataSet();
  const int odI = static_cast<int>(rtl::Trunc(dtOd + 1e-11));
  const int doI = static_cast<int>(rtl::Trunc(dtDo + 1e-11));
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

  fFondySql = "select * from REGISTER,FONDYRES   where FONDYRES.PKEY-20=REGISTER.SO and   "
              "REGISTER.TID=0 and  (" +
              DayBounds("REGISTER.DT", " ", odI, doI) + ") and " +
              "  REGISTER.GID=" + std::to_string(gid) + " and " + "  REGISTER.TID in (" + tids +
              ") " + "  order by REGISTER.TID, REGISTER.DT, REGISTER.PKEY ";
  SelectFondy();
}

void TWorkaday::SGidHr(rtl::TDateTime dtOd, rtl::TDateTime dtDo, const std::string &gids) {
  RequireOnDataSet();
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
  if (e.Int("GID") != gid) {
    while (!t.Eof() && e.Int("GID") < gid)
      t.Next();
    if (e.Int("GID") != gid)
      return false;
  }
  long double d = e.Float("DT");
  bool stop = t.RecordCount() == 1 ? fKonecSpecial : t.Eof();
  bool appended = false;
  while (d < di + 1 && e.Int("GID") == gid && !stop) {
    appended = true;
    k.Append();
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
    r.Set("fondSuma", d - static_cast<long double>(day));
    r.Set("obed_narok", e.Int("OBED_NAROK"));

    if (e.Int("REZ") < RezStruck) {
      if (e.Int("PRICITEJ_K_FONDU") != 1) {
        r.Set("SOUCETS", core::SetupMessages[24]);
      } else {
        const long double a = d - static_cast<long double>(rtl::Trunc(d));
        const int nhVolno = static_cast<int>(e.Int("NHVOLNO"));
        r.Set("NhVolno", nhVolno);
        r.Set("NhRezI", e.Int("REZI"));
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
        if (e.Int("FRESKEY") == PaidOutFund)
          r.Set("REZ", RezNegativeFund);
        if (nhVolno == 4) {
          Suma.npp150 += a;
          ++Suma.npp150i;
        }
        const bool negative = r.Int("REZ") == RezNegativeFund;
        auto counted = [&r](long double v) {
          r.Set("SOUCET", v);
          r.Set("SOUCETS", core::FloatToTime(static_cast<double>(v)));
        };
        r.Set("PlacenyPrescas", false);
        const int64_t prevod = e.Int("PREVODSALDA");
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
    k.Post();
    t.Next();
    d = e.Float("DT");
    stop = t.Eof();
  }
  if (stop)
    fKonecSpecial = true;
  return appended;
}

// --- Punches ------------------------------------------------------------------------------------

void TWorkaday::JS2(std::string &sonda, int &vliv) {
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
  if (Blank(sonda))
    sonda = rtl::Format("!Nepopsaná sonda c. %d", {Res.so});
  const std::string tld = p.Text("TLDNAME");
  const double d = p.Float("DT");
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
  if (vliv == Ord(TAkce::Prichod))
    r.Set("PPKEY", punch);
  if (vliv == Ord(TAkce::Odchod))
    r.Set("POKEY", punch);
  if (p.Int("SP") > 0)
    r.Set("editoval", g.Editoval(static_cast<int>(p.Int("SP"))));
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
  k.Post();
  // Struck punches never trigger a fund; the bound has always been 3000.
  if (Res.Rezerva < 3000 && foVyp)
    foVyp->AddPoint();
  k.Edit();
}

void TWorkaday::Vloz_Chybu(double dt, TAkce akce) {
  memtable::TkbmMemTable &k = Ktb();
  TGlobal &g = G();
  const Row p(*fkRegister);
  Row r(k);
  k.Append();
  const int64_t pkey = r.Int("PKEY");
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
  if (diff >= 10)
    rtl::Assert(false, rtl::Format(core::SetupMessages[25], {prichod, odchod}), "shadow", 203);
  if (diff < Zero) {
    odchod = prichod + Zero;
    return 5e-12L;
  }
  TGlobal &g = G();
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
  if (di < 30000)
    throw EInsertException(
        rtl::Format(core::SetupMessages[30], {di, core::formatDateTime2("yy:mm:dd", di)}));
  long double den = Suma.Sc - g.Obed(Suma.Sc);
  double cut = 0;
  if (g.UrizniPrescas())
    den = DenUrizniPrescas(di, static_cast<double>(den), cut);
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  k.Append();
  r.Set("URIZNUTY_PRESCAS", cut);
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
  const bool warnings = g.Zobrazuj_Varovna_hlaseni() && !g.Pocitej_Smeny();
  bool open = false;
  long double A = 0;
  bool firstSet = false;
  long double F = 0, D = 0, S = Zero;
  int start = 1;
  bool onlyPasses = true;
  bool pair = false;
  int64_t aPkey = -1, aTid = -1, aSo = -1, aSp = -1;
  bool pSet = false;
  long double prev = 0;
  Suma.Poznamka.clear();

  InsertSpecial(di, Suma, true);

  auto minutes = [&p] { return core::ZCas(p.Float("DT"), 1, false); };
  long double q = minutes();
  while (q < di + 1 && !reg.Eof() && p.Int("GID") == g.Gid() && (tid <= 0 || p.Int("TID") == tid)) {
    k.Append();
    rLine res;
    Basic(res);
    Suma.Poznamka = p.Text("POZNAMKA");
    fGroundRec.tid = res.Tid;
    fGroundRec.so = res.so;
    fGroundRec.sp = res.sp;
    const bool struck = res.Rezerva >= RezStruck;
    if (res.vliv == Ord(TAkce::Prichod) && !struck) {
      onlyPasses = false;
      if (open) {
        if (g.VicPrichoduOK())
          res.vliv = -1;
        else if (warnings)
          Vloz_Chybu(static_cast<double>(q), TAkce::Chybi_Odchod);
      } else {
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
        long double t = OmP(a, qq);
        if (rtl::CompareDateTime(t, Minute) > 0)
          open = false;
        long double d = g.ZOd(q, fGroundRec);
        const bool cut = g.Cut();
        t = OmP(a, d);
        if (rtl::CompareDateTime(t, Minute) >= 0) {
          open = false;
        } else {
          if (cut)
            open = false;
          if (fRejFondy && r.Int("IsFondTrigger") > 0)
            res.vliv = 4;
        }
        S += t;
        r.Set("PRICHOD", a);
        r.Set("PRICHODS", core::hrDay(static_cast<double>(a)));
        r.Set("ODCHOD", d);
        r.Set("ODCHODS", core::hrDay(static_cast<double>(d)));
        r.Set("SOUCET", t);
        r.Set("SOUCETS", core::hrDay(static_cast<double>(t)));
        r.Set("ZACDNE", start);
        r.Set("VLIV", res.vliv);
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
    if (res.vliv <= 0 || struck)
      r.Set("VLIV", res.vliv);
    if (res.Tid == 0) {
      r.Set("VLIV", res.vliv);
      start = 0;
      r.Set("SOUCETS", rtl::FormatDateTime("hh:nn", static_cast<double>(q)));
    }
    k.Post();
    prev = q;
    pSet = true;
    reg.Next();
    if (!reg.Eof())
      q = minutes();
  }
  const double at = static_cast<double>(pSet ? prev : q);
  if (open && warnings)
    Vloz_Chybu(static_cast<double>(A), TAkce::Chybi_Odchod);
  if (onlyPasses && g.Zobrazuj_Varovna_hlaseni())
    Vloz_Chybu(at, TAkce::Vsechno_bez_vlivu);
  if (!onlyPasses && !pair && g.Zobrazuj_Varovna_hlaseni())
    Vloz_Chybu(at, TAkce::Zadny_Par);
  if (pair) {
    Suma.Pr = static_cast<double>(F);
    Suma.Od = static_cast<double>(D);
    Suma.Sc = static_cast<double>(S);
    Vloz_Total(di, Suma);
  }
  return pair;
}

// --- Holidays, empty days and the carry-over ----------------------------------------------------

bool TWorkaday::VlozSvatek(bool append, int di, SumaLine &Suma) {
  TGlobal &g = G();
  if (g.DayType2(di) != TypDne::Svatek || rtl::DayOfTheWeek(di) >= 6)
    return false;
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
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
  if (InsertSpecial(di, Suma, true))
    return false;
  TGlobal &g = G();
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  k.Append();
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
  r.Set("PRAZDNYDEN", Ord(TPrazdnyDen::EmptyDay));
  k.Post();
  return true;
}

void TWorkaday::Saldo_MinMesic(int di, const SumaLine &Suma) {
  TGlobal &g = G();
  const double S = Suma.Saldo_MinMesic;
  const bool credit = rtl::CompareDateTime(S, Minute) >= 0;
  const bool debit = rtl::CompareDateTime(S, 0) < 0 &&
                     (rtl::CompareDateTime(-S, TenHours) <= 0 || g.MinusoveSaldo());
  if (!credit && !debit)
    return;
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  k.Append();
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(di - 2, y, m, d);
  r.Set("DT", di);
  r.Set("DI", di);
  r.Set("TLD", "Převod salda");
  r.Set("SONDA", rtl::FormatSettings().LongMonthNames[static_cast<size_t>(m - 1)]);
  r.Set("TYPDNE", Ord(g.DayType(di)));
  r.Set("CISLOVTYDNU", core::numDay(di));
  r.Set("GID", g.Gid());
  r.Set("DENVTYDNU", core::namDay(di, fConvertToASCII));
  r.Set("fondSuma", S);
  r.Set("fondPricitani", 1);
  r.Set("fondIndex", CarryOverFund);
  r.Set("PRAZDNYDEN", 0);
  r.Set("bUcet", Ord(TUcet::CountedFund));
  r.Set("editoval", Computer);
  r.Set("pomkey", PomKey(TPomKey::OwnKey, r.Int("PKEY")));
  k.Post();
}

bool TWorkaday::ExistujeProplaceneSaldo() {
  memtable::TkbmMemTable &t = *fTemp;
  if (!t.Locate("tid;so", {int64_t{0}, int64_t{PaidOutProbe}}))
    return false;
  const Row e(t);
  for (; !t.Eof(); t.Next())
    if (e.Int("TID") == 0 && e.Int("SO") == PaidOutProbe && e.Int("REZ") != RezStruck + 1)
      return true;
  return false;
}

void TWorkaday::ProplatSaldo(const RComplexSaldo &cs) {
  if (!OnSql)
    return;
  const std::string note = rtl::Format("Propl. prescas za %d/%d",
                                       {static_cast<int>(cs.proplatitMesic), cs.proplatitRok});
  const int gid = G().Gid();
  const int odI = G().Obdobi().OdI();
  const long double amount = static_cast<long double>(cs.proplatitNh) - odI;
  if (amount < 1) {
    OnSql(this, rtl::Format("insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) values  "
                            "(gen_id(register_gen,1),'%s',%d,%d,%d,%d,%d,'%s')",
                            {core::dtp(cs.proplatitNh), gid, 0, PaidOutProbe, 0, 0, note}));
    return;
  }
  // An amount of a day or more would land on a later day with the whole days lost: the first
  // day gets several entries that add up to it.
  std::string sql = "insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) ";
  long double rest = amount;
  bool first = true;
  while (rest > Zero) {
    const long double piece = std::min(rest, PayoutPiece);
    sql += std::string(first ? "" : " union all ") +
           rtl::Format(
               "select gen_id(register_gen,1),'%s',%d,%d,%d,%d,%d,'%s' from rdb$database",
               {core::dtp(static_cast<double>(odI + piece)), gid, 0, PaidOutProbe, 0, 0, note});
    rest -= piece;
    first = false;
  }
  OnSql(this, sql);
}

void TWorkaday::Filter(bool JenVysledky) {
  memtable::TkbmMemTable &k = Ktb();
  k.SetFilter(PrintFilter);
  k.SetFiltered(JenVysledky);
}

void TWorkaday::FilterGid(bool JenVysledky, int gid) {
  memtable::TkbmMemTable &k = Ktb();
  k.SetFilter(rtl::Format("(gid=%d) and ((vliv>0) or (bUcet>0) or (bUcetAles>0) or (PrazdnyDen=1))",
                          {gid}));
  k.SetFiltered(JenVysledky);
}

// --- The driver ---------------------------------------------------------------------------------

void TWorkaday::EmptyDetailRadek() {
  if (!OnDetailRadek)
    return;
  RFinType line;
  VymazFinType(line);
  line.Gid = -2;
  OnDetailRadek(line);
}

void TWorkaday::VymazFinType(RFinType &line) {
  line.Gid = -1;
  const double zero = static_cast<double>(Zero);
  line.Soucet = line.Obed = line.Den = line.DenSoucet = line.Prescas = zero;
  line.Soucet_Celkem = line.Plan_Celkem = line.Saldo_Celkem = zero;
  line.Soucet_Narok_obed = line.Prevedeny_Prescas = zero;
}

void TWorkaday::ClearUcet(SumaLine &Suma) {
  const double zero = static_cast<double>(Zero);
  Suma.Pr = Suma.Od = Suma.Sc = Suma.Den = Suma.Pres = zero;
  Suma.Soucet_ke_Dnu = Suma.Soucet_Gid = Suma.Soucet_Tid = Suma.Plan_ke_dnu = Suma.Saldo = zero;
  Suma.nhRegistruj = Suma.nhOdecti = Suma.npp150 = zero;
  Suma.nhRezi = 0;
  Suma.npp150i = 0;
}

void TWorkaday::NewContext(int gid, int odI, int doI) {
  fGlobal.reset();
  fGlobal = TGlobal::Create(gid, odI, doI, {fIniPar, fkOsoby, OnDataSet, fkShad, OnDynZao});
}

void TWorkaday::NewFunds(int odI, int doI) {
  foVyp = std::make_unique<TFondVypocty>(OnDataSet, Ktb(), odI, doI);
  foVyp->SetConvertToAscii(fConvertToASCII);
  foVyp->SetGl(fGlobal.get());
}

void TWorkaday::PrepareEvaluation(int gid, int odI, int doI) {
  if (fkFondy == nullptr)
    throw rtl::Exception("shadow.InsertEvents kFondy is not assigned");
  NewContext(gid, odI, doI);
  fCrosTable = std::make_unique<TCrosTable>(fGlobal.get());
  fCrosTable->ClearTable();
  fVys.reset();
  fVys = std::make_unique<TVysledky>(Ktb(), *fkFondy);
  fVys->Setglobal(fGlobal.get());
  NewFunds(odI, doI);
  fTemp = std::make_unique<memtable::TkbmMemTable>("fTemp");
  fkRegister = std::make_unique<memtable::TkbmMemTable>("fkRegister");
}

void TWorkaday::Transfers(int gid, int odI) {
  if (fPrevPrescas == nullptr)
    return;
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(odI, year, month, day);
  fVys->SetPrijatyPrescas(fPrevPrescas->Prijate(gid, year, month));
  fVys->SetOdeslanyPrescas(fPrevPrescas->Odeslane(gid, year, month));
}

void TWorkaday::CarryIn(int gid, int odI, SumaLine &S) {
  TGlobal &g = G();
  const int ym = YearMonth(odI);
  const bool allowed = !g.PrevodyJenProMesic() || ym <= YearMonth(fNow());
  RComplexSaldo cs = fPrevodSalda->GetComplexSaldo(gid, odI);
  S.ComplexSaldo = cs;
  S.Saldo_MinMesic = cs.SaldoFloat;
  if (rtl::CompareDateTime(std::fabs(cs.proplatitNh), Minute) > 0 && ym > FirstPayoutYM &&
      !ExistujeProplaceneSaldo()) {
    cs.proplatitNh = odI + cs.proplatitNh;
    if (allowed) {
      if (fkFondy->Locate("PKEY", {int64_t{PaidOutFund}})) {
        ProplatSaldo(cs);
        // Read the fund entries again, so that this evaluation counts the entry it wrote.
        SelectFondy();
      } else {
        Warn(this, rtl::Format("Fond %d (proplacený přesčas) chybí v tabulce FONDYRES, "
                               "přesčas osoby %d se neproplácí",
                               {PaidOutFund, gid}));
      }
    }
  }
  if (allowed)
    Saldo_MinMesic(odI, S);
}

void TWorkaday::SaveBalance(int gid, const SumaLine &S, int psid) {
  TGlobal &g = G();
  if (!g.PrevodPrescasu())
    return;
  const int odI = g.Obdobi().OdI();
  fPrevodSalda->SetDi(odI);
  if (fAutoSaldo == nullptr || !fAutoSaldo->GetAutoSaldo(psid))
    return;
  fPrevodSalda->SetLockSalda(g.LockSalda());
  if (!g.LockSalda())
    fPrevodSalda->SaveResult(fVys->ResType());
  fPrevodSalda->SaveNhRegistrace(gid, fPrevodSalda->YM(), S.nhRegistruj);
  if (fIniCom != nullptr && fIniCom->RecalcNPP() &&
      rtl::CompareDateTime(S.nhOdecti, 2 * Minute) > 0)
    fPrevodSalda->SaveNhCor(gid, fPrevodSalda->YM(), S.nhOdecti);
}

void TWorkaday::EvaluateDay(int di, SumaLine &S) {
  memtable::TkbmMemTable &reg = *fkRegister;
  const double t = reg.IsEmpty() ? 0 : reg.FieldByName("DT").AsFloat();
  TGlobal &g = G();
  if (di <= t && t < di + 1) {
    VlozSvatek(true, di, S);
    VlozUdalosti(di, S, -1);
  } else if (g.DayType2(di) == TypDne::Svatek && rtl::DayOfTheWeek(di) <= 5) {
    VlozSvatek(true, di, S);
    InsertSpecial(di, S, true);
  } else {
    VlozPrazdnyDenRespFond(di, S);
  }
  S.Sc = 0;
}

bool TWorkaday::InsertEvents(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid, int tid,
                             rLine &Res) {
  (void)Res;
  const int odI = static_cast<int>(rtl::Trunc(dtOd + 1e-11));
  const int doI = static_cast<int>(rtl::Trunc(dtDo + 1e-11));
  if (fkBazen == nullptr || !fkBazen->Locate("GID", {int64_t{gid}}))
    return false;
  const int psid = static_cast<int>(fkBazen->FieldByName("PSID").AsInteger());
  memtable::TkbmMemTable &k = Ktb();
  TEvaluationScope scope(*this, k);
  k.SetIndexName("");
  k.Close();
  k.Open();
  k.SetFiltered(false);
  fGroundRec.psid = psid;

  PrepareEvaluation(gid, odI, doI);
  if (tid > 0)
    SGidTid(dtOd, dtDo, gid, std::to_string(tid));
  else
    SelectRegisterGid(dtOd, dtDo, gid);
  SumaLine S;
  S.Soucet_ke_Dnu = static_cast<double>(Zero);
  ClearUcet(S);

  const bool carryOver = RavkMode() && fPrevodSalda != nullptr;
  std::optional<TSaveTransaction> save;
  if (carryOver)
    save.emplace(this, OnTransaction);
  if (carryOver && G().PrevodPrescasu())
    CarryIn(gid, odI, S);

  fTemp->First();
  fKonecSpecial = false;
  for (int di = odI; di <= doI; ++di)
    EvaluateDay(di, S);
  k.CheckBrowseMode();
  fTemp.reset();
  fkRegister.reset();

  foVyp->InsertFond();
  EmptyDetailRadek();
  PrepisVypocty2(gid, *foVyp, G(), k);
  RafinujTisk(gid, odI, doI);
  fVys->SetKCro(&fCrosTable->kCross());

  Transfers(gid, odI);
  if (carryOver) {
    // The NPP150 figures below are always this person's and month's, in any group.
    fPrevodSalda->SetDi(odI);
    fPrevodSalda->SetGid(gid);
    if (fAutoSaldo != nullptr && fAutoSaldo->GetAutoSaldo(psid))
      fPrevodSalda->SetNPP150(S.npp150);
    fVys->SetRidiciPracovnik(fNpp150 != nullptr && fNpp150->GetAutoSaldo(gid));
    fVys->SetNPP150(fPrevodSalda->GetNPP150());
    fVys->SetSumNhb150(fPrevodSalda->GetSuma150());
    fVys->SetNPPReg(S.nhRegistruj);
    fVys->SetNppVyb(fPrevodSalda->NhCor());
  }
  fVys->ZapisVysledky();
  if (carryOver) {
    SaveBalance(gid, S, psid);
    save->Commit();
  }

  if (!OnFinish)
    throw rtl::Exception("shadow.InsertEvents.OnFinish is not assigned");
  OnFinish(this);
  foVyp.reset();
  k.First();
  return true;
}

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
  // that day closes on what was carried in. A positive balance is erased there; a balance of 0 or
  // below stays, and no later row closes the period.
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
      E = 0;
      if (rtl::CompareDateTime(L.Saldo_Celkem, 0) > 0) {
        fVys->CorFinSaldo(L.Saldo_Celkem);
        T -= L.Saldo_Celkem;
        N = "Konec vyrovnávacího období";
        W = Computer;
        E = -1;
      }
    }
    // A day total or holiday row that ends the period writes the note itself (UpravDen would
    // write an empty one over what UpravFond wrote).
    const bool dayRow = K == Ord(TUcet::DayTotal) || K == Ord(TUcet::CreditedHoliday);
    if ((K == Ord(TUcet::CountedFund) || (E < 0 && !dayRow)) && !fondComp) {
      UpravFond(L, T, N, W, gl, r.Float("fondSuma"));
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

// --- Bulk evaluation ----------------------------------------------------------------------------

namespace {

// The items of a comma-separated list, trimmed.
std::vector<std::string> Items(const std::string &list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (std::string item = rtl::Trim(std::string_view(list).substr(start, comma - start));
        !item.empty())
      items.push_back(item);
    start = comma + 1;
  }
  return items;
}

} // namespace

void TWorkaday::HromadneGID(rtl::TDateTime f, rtl::TDateTime t, const std::string &GIDS,
                            int total) {
  (void)total;
  const int odI = static_cast<int>(rtl::Trunc(f + 1e-11));
  const int doI = static_cast<int>(rtl::Trunc(t + 1e-11));
  if (fkFondy == nullptr || fkBazen == nullptr)
    throw rtl::Exception("Shadow.HromadneGID kFondy or kBazen is not assigned");
  memtable::TkbmMemTable &k = Ktb();
  TEvaluationScope scope(*this, k);
  k.SetIndexName("");
  k.Close();
  k.Open();
  k.SetFiltered(false);
  fTemp = std::make_unique<memtable::TkbmMemTable>("fTemp");
  fkRegister = std::make_unique<memtable::TkbmMemTable>("fkRegister");
  SGidHr(f, t, GIDS);
  memtable::TkbmMemTable &reg = *fkRegister;
  std::string done;
  SumaLine S;
  while (!reg.Eof() && !fTerminated) {
    const int gid = static_cast<int>(reg.FieldByName("GID").AsInteger());
    if (!fkBazen->Locate("GID", {int64_t{gid}}))
      throw EInsertException(rtl::Format(core::SetupMessages[33], {gid}));
    fGroundRec.psid = static_cast<int>(fkBazen->FieldByName("PSID").AsInteger());
    NewContext(gid, odI, doI);
    if (!fCrosTable) {
      fCrosTable = std::make_unique<TCrosTable>(fGlobal.get());
      fCrosTable->ClearTable();
      fVys.reset();
      fVys = std::make_unique<TVysledky>(k, *fkFondy);
    }
    fCrosTable->SetGlobal(fGlobal.get());
    fVys->Setglobal(fGlobal.get());
    NewFunds(odI, doI);
    S = SumaLine();
    S.Soucet_ke_Dnu = static_cast<double>(Zero);
    ClearUcet(S);
    if (RavkMode() && fPrevodSalda != nullptr) {
      S.Saldo_MinMesic = fPrevodSalda->GetComplexSaldo(gid, odI).SaldoFloat;
      Saldo_MinMesic(odI, S);
    }
    fKonecSpecial = false;
    int di = odI;
    for (; di <= doI && !reg.Eof() && reg.FieldByName("GID").AsInteger() == gid; ++di)
      EvaluateDay(di, S);
    for (; di <= doI; ++di)
      VlozPrazdnyDenRespFond(di, S);
    k.CheckBrowseMode();
    foVyp->InsertFond();
    PrepisVypocty2(gid, *foVyp, *fGlobal, k);
    Transfers(gid, odI);
    fVys->ZapisVysledky();
    k.Edit();
    k.FieldByName("bUcetAles").SetAsInteger(4);
    k.Post();
    VlozFinGid(S, gid);
    RafinujTisk(gid, odI, doI);
    done += (done.empty() ? "" : ",") + std::to_string(gid);
    // Whatever punches of this person the day loop left belong to no day of the period.
    while (!reg.Eof() && reg.FieldByName("GID").AsInteger() == gid)
      reg.Next();
  }
  VlozNemocneOsoby(odI, doI, done, GIDS, S);
  if (!OnFinish)
    throw rtl::Exception("Shadow.HromadneGID is not assigned");
  OnFinish(this);
}

bool TWorkaday::VlozFinGid(const SumaLine &Suma, int gid) {
  memtable::TkbmMemTable &k = Ktb();
  k.Append();
  k.FieldByName("GID").SetAsInteger(gid);
  k.FieldByName("bUcetAles").SetAsInteger(3);
  k.FieldByName("soucet_ke_dnu").SetAsFloat(Suma.Soucet_ke_Dnu);
  k.Post();
  return false;
}

void TWorkaday::VlozNemocneOsoby(int odI, int doI, const std::string &done, const std::string &all,
                                 const SumaLine &Suma) {
  const std::vector<std::string> evaluated = Items(done);
  for (const std::string &item : Items(all)) {
    if (std::find(evaluated.begin(), evaluated.end(), item) != evaluated.end())
      continue;
    NewContext(static_cast<int>(rtl::StrToInt(item)), odI, doI);
    SumaLine S = Suma;
    for (int di = odI; di <= doI; ++di)
      VlozPrazdnyDenRespFond(di, S);
  }
}

} // namespace engine
