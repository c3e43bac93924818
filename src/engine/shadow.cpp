// The month evaluator's driver: one evaluation of a person over a period (a fresh context, the
// selects, in ravk the balance carried in and the paid-out overtime, the day loop, the automatic
// funds, the second pass, the monthly results and the storing of the month's balance), and the
// bulk evaluation of a list of persons.
#include "engine/shadow.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ProgramKind.h"
#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "core/oc.h"
#include "engine/aFinal.h"
#include "engine/shadowCommon.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace engine {

using namespace shadowcommon;

namespace {

// A time of day in days: ten hours is 10/24 of a day. Saldo_MinMesic carries a negative balance
// only up to this size unless the context allows a negative balance.
constexpr long double TenHours = 10.0L / 24;
// A paid-out entry carries its amount in its time of day, so an amount of a day or more is
// written as several entries of at most this much.
constexpr long double PayoutPiece = 0.5L;
// The probe of paid-out overtime in REGISTER (fund key - 20).
constexpr int PaidOutProbe = PaidOutFund - 20;
// Monthly balances are kept from this month on; a paid-out entry only after it.
constexpr int FirstPayoutYM = 201601;

// True only when the program runs as ravk. The balance carry-over and the paid-out overtime in
// both drivers depend on it.
bool RavkMode() { return core::ProgramKind() == core::TProgramKind::ravk; }

int YearMonth(rtl::TDateTime d) {
  int y = 0, m = 0, day = 0;
  rtl::DecodeDate(d, y, m, day);
  return y * 100 + m;
}

// Sends the warning only when a start application exists; without one the text is dropped and
// evaluation goes on.
void Warn(rtl::TObject *sender, const std::string &text) {
  if (core::jStartApplication != nullptr)
    core::jStartApplication->SendMessage(sender, core::TMessageKind::mWarning, text);
}

} // namespace

// Frees the temporaries of an evaluation and enables kTb's controls again on every way out.
class TEvaluationScope {
public:
  // Controls are disabled for the scope's whole lifetime, so kTb's many appends and posts during
  // one evaluation do not refresh bound controls row by row.
  TEvaluationScope(TWorkaday &w, memtable::TkbmMemTable &k) : w_(w), k_(k) { k_.DisableControls(); }
  ~TEvaluationScope() {
    // Only while unwinding from an exception is a pending insert or edit on kTb cancelled. This
    // runs before EnableControls, so no half-filled row is posted or shown.
    if (std::uncaught_exceptions() > 0 && (k_.State() == memtable::TDataSetState::dsInsert ||
                                           k_.State() == memtable::TDataSetState::dsEdit))
      k_.Cancel();
    // The context-bound temporaries go on every way out, including after an exception.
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
    // A committed transaction, or one without a callback, has nothing to roll back.
    if (done_ || !step_)
      return;
    // The rollback runs in a destructor, usually during unwinding; letting a second exception out
    // would end the program, so a failing rollback is swallowed.
    try {
      step_(sender_, core::TTransactionStep::Rollback);
    } catch (const std::exception &) {
      // The connection is gone with the failure; the server drops the transaction with it.
    }
  }
  void Commit() {
    if (step_)
      step_(sender_, core::TTransactionStep::Commit);
    // Marked done even without a callback, so the destructor then does nothing.
    done_ = true;
  }
  TSaveTransaction(const TSaveTransaction &) = delete;
  TSaveTransaction &operator=(const TSaveTransaction &) = delete;

private:
  rtl::TObject *sender_;
  // Kept by reference to the owner's OnTransaction, so that callback must not be reassigned while
  // a save is open.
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

// --- The carry-over and paid-out overtime --------------------------------------------------------

void TWorkaday::Saldo_MinMesic(int di, const SumaLine &Suma) {
  TGlobal &g = G();
  const double S = Suma.Saldo_MinMesic;
  // With a carried balance S: credit when S is at least one minute. Debit when S is negative and
  // its size is at most ten hours, or when the context allows negative balances. A balance of -0.5
  // (12 hours) is carried only with MinusoveSaldo.
  const bool credit = rtl::CompareDateTime(S, Minute) >= 0;
  const bool debit = rtl::CompareDateTime(S, 0) < 0 &&
                     (rtl::CompareDateTime(-S, TenHours) <= 0 || g.MinusoveSaldo());
  if (!credit && !debit)
    return;
  memtable::TkbmMemTable &k = Ktb();
  Row r(k);
  k.Append();
  int y = 0, m = 0, d = 0;
  // The month is taken from two days before di. For a period starting on the 1st this is the
  // previous month, which SONDA then names.
  rtl::DecodeDate(di - 2, y, m, d);
  r.Set("DT", di);
  r.Set("DI", di);
  r.Set("TLD", "Převod salda");
  // LongMonthNames is indexed from 0, hence m - 1.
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
  // Positions on the first entry with TID 0 and the paid-out probe, then scans from there to the
  // end of fTemp. An entry whose REZ equals RezStruck + 1 does not count as existing.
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
  // cs.proplatitNh arrives as the first day plus the amount (see CarryIn), so subtracting odI
  // leaves the amount itself.
  const long double amount = static_cast<long double>(cs.proplatitNh) - odI;
  // Under one day the single entry's time, odI plus the amount, already lies on the first day.
  if (amount < 1) {
    OnSql(this, rtl::Format("insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) values  "
                            "(gen_id(register_gen,1),'%s',%d,%d,%d,%d,%d,'%s')",
                            {core::dtp(cs.proplatitNh), gid, 0, PaidOutProbe, 0, 0, note}));
    return;
  }
  // An amount of a day or more would land on a later day with the whole days lost: the first
  // day gets several entries that add up to it.
  std::string sql = "insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) ";
  // Example: an amount of 1.25 gives pieces 0.5, 0.5 and 0.25, each written at odI + piece and
  // each on the first day. All are inserted in one statement through union all over rdb$database.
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
  // PrintFilter is always installed; JenVysledky only decides whether it takes effect.
  k.SetFilter(PrintFilter);
  k.SetFiltered(JenVysledky);
}

void TWorkaday::FilterGid(bool JenVysledky, int gid) {
  memtable::TkbmMemTable &k = Ktb();
  // Same as Filter but for one person: result rows (vliv, bUcet, bUcetAles) and empty days of that
  // gid.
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
  // VymazFinType sets Gid to -1; this line is then sent with -2 instead.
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
  // The old context is freed before the new one is built.
  fGlobal.reset();
  fGlobal = TGlobal::Create(gid, odI, doI, {fIniPar, fkOsoby, OnDataSet, fkShad, OnDynZao});
}

void TWorkaday::NewFunds(int odI, int doI) {
  // The automatic funds are bound to kTb and to the current fGlobal, so NewContext must run first.
  foVyp = std::make_unique<TFondVypocty>(OnDataSet, Ktb(), odI, doI);
  foVyp->SetConvertToAscii(fConvertToASCII);
  foVyp->SetGl(fGlobal.get());
}

void TWorkaday::PrepareEvaluation(int gid, int odI, int doI) {
  if (fkFondy == nullptr)
    throw rtl::Exception("shadow.InsertEvents kFondy is not assigned");
  // Order matters: the cross table, the results and the funds all take the fresh context's
  // pointer. They would dangle if the context were replaced after them.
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
  // Without the overtime source, the received and sent overtime of the results are left unset.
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
  // With PrevodyJenProMesic, only a month up to the current one (by the clock) carries a balance
  // or pays out.
  const bool allowed = !g.PrevodyJenProMesic() || ym <= YearMonth(fNow());
  RComplexSaldo cs = fPrevodSalda->GetComplexSaldo(gid, odI);
  // The stored copy keeps proplatitNh as the bare amount; only the local cs is shifted below.
  S.ComplexSaldo = cs;
  S.Saldo_MinMesic = cs.SaldoFloat;
  // Pays out only when the amount exceeds one minute in either sign, the month is after 201601 and
  // no paid-out entry is already there. Evaluating the month again therefore writes no second
  // entry.
  if (rtl::CompareDateTime(std::fabs(cs.proplatitNh), Minute) > 0 && ym > FirstPayoutYM &&
      !ExistujeProplaceneSaldo()) {
    // Example: an amount of 0.25 with odI 45000 becomes 45000.25, the time ProplatSaldo expects.
    cs.proplatitNh = odI + cs.proplatitNh;
    if (allowed) {
      // The paid-out fund must exist in the fund table; otherwise a warning is sent and nothing is
      // written.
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
  // Stores nothing unless the context carries overtime over.
  if (!g.PrevodPrescasu())
    return;
  const int odI = g.Obdobi().OdI();
  // The day is set before the auto-balance check, so it is updated even when nothing is saved.
  fPrevodSalda->SetDi(odI);
  if (fAutoSaldo == nullptr || !fAutoSaldo->GetAutoSaldo(psid))
    return;
  fPrevodSalda->SetLockSalda(g.LockSalda());
  // A locked balance keeps its stored result; the registration figure below is still saved.
  if (!g.LockSalda())
    fPrevodSalda->SaveResult(fVys->ResType());
  fPrevodSalda->SaveNhRegistrace(gid, fPrevodSalda->YM(), S.nhRegistruj);
  // The correction is stored only when NPP recalculation is on and nhOdecti exceeds two minutes.
  if (fIniCom != nullptr && fIniCom->RecalcNPP() &&
      rtl::CompareDateTime(S.nhOdecti, 2 * Minute) > 0)
    fPrevodSalda->SaveNhCor(gid, fPrevodSalda->YM(), S.nhOdecti);
}

void TWorkaday::EvaluateDay(int di, SumaLine &S) {
  memtable::TkbmMemTable &reg = *fkRegister;
  // fkRegister stays positioned on the next punch not yet consumed. Its DT decides whether day di
  // has punches; an empty table gives 0, which matches no real day.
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
  // Sc is per day and starts at zero for the next day.
  S.Sc = 0;
}

bool TWorkaday::InsertEvents(rtl::TDateTime dtOd, rtl::TDateTime dtDo, int gid, int tid,
                             rLine &Res) {
  (void)Res;
  // Adding 1e-11 before truncating counts a date a hair below a whole day number as that day, so
  // stored floating-point dates do not slip to the day before.
  const int odI = static_cast<int>(rtl::Trunc(dtOd + 1e-11));
  const int doI = static_cast<int>(rtl::Trunc(dtDo + 1e-11));
  // Nothing is touched (no scope, no kTb reset) when the person is not in the pool.
  if (fkBazen == nullptr || !fkBazen->Locate("GID", {int64_t{gid}}))
    return false;
  const int psid = static_cast<int>(fkBazen->FieldByName("PSID").AsInteger());
  memtable::TkbmMemTable &k = Ktb();
  // The scope is built before kTb is reopened, so every later exit frees the temporaries and
  // re-enables controls.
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
  // The transaction starts before CarryIn, so the paid-out insert and the balance save commit or
  // roll back together.
  std::optional<TSaveTransaction> save;
  if (carryOver)
    save.emplace(this, OnTransaction);
  if (carryOver && G().PrevodPrescasu())
    CarryIn(gid, odI, S);

  // The fund entries are read from their first row, and fKonecSpecial is reset so the previous
  // person's end state does not carry into this loop.
  fTemp->First();
  fKonecSpecial = false;
  for (int di = odI; di <= doI; ++di)
    EvaluateDay(di, S);
  k.CheckBrowseMode();
  // The punch and fund tables are no longer needed once the days are written; the scope would free
  // them later too.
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
  // Results are written before SaveBalance, which saves fVys->ResType().
  fVys->ZapisVysledky();
  if (carryOver) {
    SaveBalance(gid, S, psid);
    // Committed only after both the results and the balance are written. An exception before this
    // point rolls back through the destructor.
    save->Commit();
  }

  if (!OnFinish)
    throw rtl::Exception("shadow.InsertEvents.OnFinish is not assigned");
  OnFinish(this);
  // The automatic funds are freed only after OnFinish, which can still reach them.
  foVyp.reset();
  k.First();
  return true;
}

// --- Bulk evaluation ----------------------------------------------------------------------------

namespace {

// The items of a comma-separated list, trimmed.
std::vector<std::string> Items(const std::string &list) {
  std::vector<std::string> items;
  size_t start = 0;
  // Using <= lets the last item after the final comma be read. Empty and blank items are dropped,
  // so "" gives none and "1, 2," gives "1" and "2".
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
  // One select loads the punches of all listed persons. The loop below takes a person's rows only
  // while they follow one another, so rows of one gid must be grouped together.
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
    // The cross table and results are built once, for the first person, and then rebound to each
    // new context.
    if (!fCrosTable) {
      fCrosTable = std::make_unique<TCrosTable>(fGlobal.get());
      fCrosTable->ClearTable();
      fVys.reset();
      fVys = std::make_unique<TVysledky>(k, *fkFondy);
    }
    fCrosTable->SetGlobal(fGlobal.get());
    fVys->Setglobal(fGlobal.get());
    NewFunds(odI, doI);
    // Each person starts from cleared totals.
    S = SumaLine();
    S.Soucet_ke_Dnu = static_cast<double>(Zero);
    ClearUcet(S);
    if (RavkMode() && fPrevodSalda != nullptr) {
      // Unlike InsertEvents, there is no month check here and no paid-out entry; the carry-over
      // row is written whenever the balance qualifies.
      S.Saldo_MinMesic = fPrevodSalda->GetComplexSaldo(gid, odI).SaldoFloat;
      Saldo_MinMesic(odI, S);
    }
    fKonecSpecial = false;
    int di = odI;
    // Days are evaluated while the register still has this person's punches. The remaining days of
    // the period get only empty-day or fund rows.
    for (; di <= doI && !reg.Eof() && reg.FieldByName("GID").AsInteger() == gid; ++di)
      EvaluateDay(di, S);
    for (; di <= doI; ++di)
      VlozPrazdnyDenRespFond(di, S);
    k.CheckBrowseMode();
    foVyp->InsertFond();
    PrepisVypocty2(gid, *foVyp, *fGlobal, k);
    Transfers(gid, odI);
    fVys->ZapisVysledky();
    // Edits the row kTb is positioned on after the results are written.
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
  // Persons of the list without punches get empty days, starting from the last person's totals, or
  // cleared ones when none was evaluated.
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
  // Always returns false.
  return false;
}

void TWorkaday::VlozNemocneOsoby(int odI, int doI, const std::string &done, const std::string &all,
                                 const SumaLine &Suma) {
  const std::vector<std::string> evaluated = Items(done);
  for (const std::string &item : Items(all)) {
    // Items are compared as trimmed text against the gids the loop produced.
    if (std::find(evaluated.begin(), evaluated.end(), item) != evaluated.end())
      continue;
    NewContext(static_cast<int>(rtl::StrToInt(item)), odI, doI);
    // Each person gets a fresh copy, so one person's empty days do not change another's starting
    // totals.
    SumaLine S = Suma;
    for (int di = odI; di <= doI; ++di)
      VlozPrazdnyDenRespFond(di, S);
  }
}

} // namespace engine
