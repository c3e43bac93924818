// The fund settings, the per-day fund sums, the registration of punch rows and the insertion pass
// with its row writers. The fund logics themselves are in aFondyInsertLogic.cpp.
#include "engine/aFondyInsert.h"

#include <algorithm>

#include "core/aFdt.h"
#include "core/aMsgCentral.h"
#include "core/joMsgs.h"
#include "core/oc.h"
#include "engine/aTableTypes.h"
#include "platform/log/log.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace engine {

namespace {

// Used as the starting value of the running result, as the tolerance when comparing days, and as
// the floor below which no fund row is written.
constexpr long double Zero = 1e-11L;
// Ten seconds as a day fraction, about 0.000116; it is added to every fund amount.
constexpr long double TenSeconds = 10.0L / 86400;

// Gives one row per terminal probe that has a fund setting, joined with the terminal's probe lists
// and the fund's definition.
const char *const SettingsSql =
    "select tld.tid,tld.\"Tlds\",tld.t1,tld.t1d,tld.t2,tld.t2d,fondycross.*,fondyres.* from "
    "tld,fondycross,fondyres where tld.tid=fondycross.tid and fondyres.pkey=fondycross.fondkey";

int IntOf(memtable::TkbmMemTable &table, const char *field) {
  return static_cast<int>(table.FieldByName(field).AsInteger());
}

// The setting of the settings row at the cursor.
FondLogic logicToHash(memtable::TkbmMemTable &row) {
  // The lambda narrows each 64-bit field to int.
  auto n = [&row](const char *field) { return IntOf(row, field); };
  auto f = [&row](const char *field) {
    return static_cast<long double>(row.FieldByName(field).AsFloat());
  };
  FondLogic fl;
  // cToEv works as bits: for example, 5 sets bBtw (positive), DopocitejDen (5 & 3 = 1) and
  // DopocitejDoPrichodu (5 & 4).
  fl.bBtw = n("cToEv") > 0;
  fl.DopocitejDen = (n("cToEv") & 3) != 0;
  fl.DopocitejDoPrichodu = (n("cToEv") & 4) != 0;
  fl.bFin = n("cToEndDay") > 0;
  // A cToEndDay of 3 sets both bFin and ObedKFondu.
  fl.ObedKFondu = n("cToEndDay") == 3;
  fl.bAdd = n("adTime") > 0;
  fl.vAdd = f("cTime");
  fl.bBotm = n("cToEndTime") > 0;
  fl.vBotm = f("cOdchod");
  fl.bTop = n("iPrichod") > 0;
  fl.vTop = f("cPrichod");
  fl.bObed = n("obed") > 0;
  fl.ObedNarok = n("obed_narok") > 0;
  // Only the value 1 marks meal vouchers; StravenkyInt keeps the raw number for the fund rows.
  fl.Stravenky = n("stravenky") == 1;
  fl.StravenkyInt = n("stravenky");
  fl.bPlov = n("iPlovouci") > 0;
  fl.vPlovPR1 = f("plovPR1");
  fl.vPlovPR2 = f("plovPR2");
  fl.vPlovOdchod = f("plovOdchod");
  fl.FondIndex = n("fondkey");
  fl.JmenoSondy = row.FieldByName("NAZEV").AsString();
  fl.PricitejKFondu = n("PRICITEJ_K_FONDU");
  fl.PlusDen = n("PLUS_DNY") > 0;
  fl.MinusPlan = n("MINUS_NORMA") > 0;
  fl.Sluzba = n("SLUZBA") > 0;
  // The cToVliv column is optional; without it the default stays.
  if (memtable::TField *cToVliv = row.FindField("cToVliv"))
    fl.cToVliv = cToVliv->AsInteger() > 0;
  fl.bSluzba = fl.bBtw && fl.Sluzba;
  // The first flag set in this order wins: for example, bTop together with bAdd gives bTop, and
  // bBtw with Sluzba gives bSluzba. No flag gives bNull, which PrepareData rejects.
  fl.finTyp = fl.bBtw    ? (fl.Sluzba ? lOf::bSluzba : lOf::bBtw)
              : fl.bTop  ? lOf::bTop
              : fl.bAdd  ? lOf::bAdd
              : fl.bBotm ? lOf::bBotm
              : fl.bFin  ? lOf::bFin
              : fl.bObed ? lOf::bObed
              : fl.bPlov ? lOf::bPlov
                         : lOf::bNull;
  return fl;
}

// The name of probe `so` of the settings row's terminal, for the message about a setting without
// a logic; empty when the terminal does not describe its probes. An influence that cannot be read
// is reported as well.
std::string influenceToHash(memtable::TkbmMemTable &row, int so) {
  // Probes 11 to 15 are read at position so-10 of t2/t2d, so 13 reads the third entry of t2/t2d.
  // Probes 6 to 10 and above 15 raise, and every other number is read from t1/t1d at position so.
  int n = so;
  const char *names = "t1";
  const char *influences = "t1d";
  if (so > 10 && so <= 15) {
    n = so - 10;
    names = "t2";
    influences = "t2d";
  } else if (so > 5) {
    throw EFondException(rtl::Format(core::SetupMessages[21], {so}));
  }
  const std::string namesText = row.FieldByName(names).AsString();
  const std::string influencesText = row.FieldByName(influences).AsString();
  if (namesText.empty() || influencesText.empty())
    return "";
  const std::string name = core::Cp(rtl::SplitDelimited(namesText, ':'), n - 1);
  if (name == "111")
    throw EFondException(rtl::Format("Cannot assign name of probe %s", {namesText}));
  const std::string influence = core::Cp(rtl::SplitDelimited(influencesText, ':'), n - 1);
  if (influence == "111")
    throw EFondException(rtl::Format("Cannot get influence to attend %d %s", {n, name}));
  // The influence is only checked to parse as an integer.
  int value = 0;
  if (!rtl::TryStrToInt(influence, value))
    throw EFondException(rtl::Format("Cannot read influence of probe %d from %s / %s",
                                     {n, namesText, influencesText}));
  return name;
}

} // namespace

// --- Settings ----------------------------------------------------------------------------------

void TFondNastaveni::PrepareData() {
  // Everything is cleared first, so a repeated call rebuilds the settings instead of adding to
  // them.
  fHash2.Clear();
  fList.clear();
  fJmenoSondyObed.clear();
  if (!OnDataSet)
    throw rtl::Exception("OnDataSet not assigned");
  memtable::TkbmMemTable fkTemp("fkTemp");
  OnDataSet(this, SettingsSql, fkTemp);
  for (fkTemp.First(); !fkTemp.Eof(); fkTemp.Next()) {
    const int tid = IntOf(fkTemp, "TID");
    const int so = IntOf(fkTemp, "SO");
    FondLogic fLog = logicToHash(fkTemp);
    // A setting without any logic stops the whole load; the message names the terminal and the
    // probe.
    if (fLog.finTyp == lOf::bNull)
      throw EInsertException(
          rtl::Format(core::SetupMessages[22],
                      {fkTemp.FieldByName("Tlds").AsString(), influenceToHash(fkTemp, so)}));
    fList.push_back(std::move(fLog));
    // Stores the position plus one, and Value treats an index of zero or less as no setting.
    fHash2.SetValue(tid, so, static_cast<int32_t>(fList.size()));
    // The first lunch setting's probe name is kept.
    if (fList.back().bObed && fJmenoSondyObed.empty())
      fJmenoSondyObed = fList.back().JmenoSondy;
  }
}

// On success, copies the setting into Fl; otherwise Fl is left as it was.
bool TFondNastaveni::Value(int tid, int so, FondLogic &Fl) const {
  const int index = getIndex(tid, so);
  if (index <= 0)
    return false;
  Fl = fList[static_cast<size_t>(index - 1)];
  return true;
}

int TFondNastaveni::getIndex(int tid, int so) const { return fHash2.GetValue(tid, so); }

// --- Day sums ----------------------------------------------------------------------------------

TFondSuma::TFondSuma(int odI, int doI) {
  // Allows a span of at most MaxDnu days, from odI to odI+MaxDnu-1; the 64-bit difference cannot
  // overflow.
  if (int64_t{doI} - odI > MaxDnu - 1)
    throw rtl::Exception(rtl::Format(core::SetupMessages[20], {odI, doI}));
  i_Prvni_den = odI;
  i_Posledni_den = doI;
  ClearFondSuma();
}

void TFondSuma::ClearFondSuma() {
  f_suma_dny.fill(0);
  f_obed.fill(0);
  f_den.fill(0);
  f_plan.fill(0);
  ia_fond.fill(false);
  ia_den.fill(false);
  ia_plan.fill(false);
  // -1 marks a day without a lunch entry.
  ia_obed.fill(-1);
}

// For example, with a first day of 45000, day 45003 gives slot 3; days outside the range give -1.
int TFondSuma::Entry(int i) const {
  const int64_t d = int64_t{i} - i_Prvni_den;
  return d >= 0 && i <= i_Posledni_den ? static_cast<int>(d) : -1;
}

// Days outside the range are ignored. Lunch entries keep their influence and feed only the lunch
// sums. Other entries count only when PricitejKFondu is positive, and PlusDen takes precedence
// over MinusPlan.
void TFondSuma::Add(int i, const FondLogic &fl, long double suma) {
  const int d = Entry(i);
  if (d < 0)
    return;
  if (fl.finTyp == lOf::bObed) {
    ia_obed[d] = fl.iv;
    f_obed[d] += suma;
    return;
  }
  if (fl.PricitejKFondu <= 0)
    return;
  f_suma_dny[d] += suma;
  ia_fond[d] = true;
  if (fl.PlusDen) {
    f_den[d] += suma;
    ia_den[d] = true;
  } else if (fl.MinusPlan) {
    f_plan[d] += suma;
    ia_plan[d] = true;
  }
}

long double TFondSuma::Read(const Sums &sums, int i) const {
  // A day before the first one raises SetupMessages[20]; a day after the last one reads as 0.
  if (i < i_Prvni_den)
    throw rtl::Exception(rtl::Format(core::SetupMessages[20], {i, i_Prvni_den, i_Posledni_den}));
  const int d = Entry(i);
  return d < 0 ? 0 : sums[d];
}

bool TFondSuma::Read(const Flags &flags, int i) const {
  const int d = Entry(i);
  return d >= 0 && flags[d];
}

long double TFondSuma::Pocitane(int i) const { return Read(f_suma_dny, i); }
long double TFondSuma::PlusDen(int i) const { return Read(f_den, i); }
long double TFondSuma::MinusPlan(int i) const { return Read(f_plan, i); }
long double TFondSuma::Obed(int i) const { return Read(f_obed, i); }
bool TFondSuma::isFond(int i) const { return Read(ia_fond, i); }
bool TFondSuma::isDen(int i) const { return Read(ia_den, i); }
bool TFondSuma::isPlan(int i) const { return Read(ia_plan, i); }

// Gives -1 outside the range, or for a day without a lunch entry.
int TFondSuma::isObed(int i) const {
  const int d = Entry(i);
  return d < 0 ? -1 : ia_obed[d];
}

// For example, with a = 0.0208 (30 min) and b = 0.0139 (20 min), iv 0 gives 0.0208, iv 1 gives
// 0.0139, and a negative iv gives b.
long double UpravFondObed(const FondLogic &fl, long double a, long double b) {
  if (fl.iv < 0)
    return b;
  return fl.iv == 0 ? std::max(a, b) : std::min(a, b);
}

long double TFondVypocty::_upravFondObed(long double x) const {
  // Applies only when the context subtracts lunch, using its pause length as the other bound.
  return G().OdectiObed() ? UpravFondObed(fl, G().dPause(), x) : x;
}

// --- Construction and registration -------------------------------------------------------------

TFondVypocty::TFondVypocty(const core::TOnDataSet &AOnDataSet, memtable::TkbmMemTable &ktb, int iOd,
                           int iDo)
    : fKtb(ktb) {
  // The settings load first, then the day sums, then the rows already present are registered. Any
  // std::exception is rethrown as SetupMessages[43] carrying its message.
  try {
    tf.OnDataSet = AOnDataSet;
    tf.PrepareData();
    fSum = std::make_unique<TFondSuma>(iOd, iDo);
    PreparePoint();
  } catch (const std::exception &e) {
    throw EFondException(rtl::Format(core::SetupMessages[43], {e.what()}));
  }
}

TGlobal &TFondVypocty::G() const {
  if (fGl == nullptr)
    throw EFondException("TFondVypocty: chybí kontext výpočtu (Gl)");
  return *fGl;
}

double TFondVypocty::Float(const char *field) { return fKtb.FieldByName(field).AsFloat(); }

int64_t TFondVypocty::Int(const char *field) { return fKtb.FieldByName(field).AsInteger(); }

// PoleDoch holds every registered punch and PolePrOd only the influencing ones. fPrOdUpTo[k]
// counts the influencing punches up to and including k; for example, A(influence), B, C(influence)
// give [1,1,2].
void TFondVypocty::Register(const memtable::TBookmark &bookmark, bool influence) {
  PoleDoch.push_back(bookmark);
  if (influence)
    PolePrOd.push_back(bookmark);
  fPrOdUpTo.push_back(PolePrOd.size());
}

// Rows already in the table when the object is made are registered without trigger marks, so
// they start no fund in the pass. The evaluators make the object over an empty table.
void TFondVypocty::PreparePoint() {
  // An inactive table registers nothing, and fFullDoch stays 0.
  if (!fKtb.Active())
    return;
  FondLogic setting;
  for (fKtb.First(); !fKtb.Eof(); fKtb.Next()) {
    // Only punches with a positive vliv and no bUcet mark are registered.
    if (Int("vliv") <= 0 || Int("bUcet") != 0)
      continue;
    const int index = static_cast<int>(PoleDoch.size());
    Register(fKtb.GetBookmark(), false);
    fKtb.Edit();
    fKtb.FieldByName("BookIndex").SetAsInteger(index);
    fKtb.Post();
    if (tf.Value(static_cast<int>(Int("tid")), static_cast<int>(Int("so")), setting))
      PoleFo.push_back(index);
  }
  // Punches registered later go on from here, so that BookIndex stays the place in PoleDoch.
  fFullDoch = static_cast<int>(PoleDoch.size());
  if (si::Enabled())
    si::LogMessage("TFondyVypocty.PreparePoint-fktb");
}

void TFondVypocty::AddPoint() {
  // Posts a pending edit first, so the bookmark and fields are those of the stored row.
  fKtb.CheckBrowseMode();
  // Rows with a bUcet mark are not registered and do not advance fFullDoch.
  if (Int("bUcet") != 0)
    return;
  const bool influence = Int("vliv") != 0;
  Register(fKtb.GetBookmark(), influence);
  // The lookup overwrites the member fl, which later logic calls read.
  if (tf.Value(static_cast<int>(Int("tid")), static_cast<int>(Int("so")), fl)) {
    PoleFo.push_back(fFullDoch);
    fKtb.Edit();
    fKtb.FieldByName("IsFondTrigger").SetAsInteger(fl.FondIndex);
    fKtb.FieldByName("BookIndex").SetAsInteger(fFullDoch);
    // bixDoch is the punch's place among the influencing punches registered here.
    if (influence)
      fKtb.FieldByName("bixDoch").SetAsInteger(fDochIdx);
    fKtb.Post();
  }
  ++fFullDoch;
  if (influence)
    ++fDochIdx;
}

const memtable::TBookmark *TFondVypocty::Punch(int j) const {
  if (j < 0 || j >= static_cast<int>(PoleDoch.size()))
    return nullptr;
  const memtable::TBookmark &bookmark = PoleDoch[static_cast<size_t>(j)];
  // A bookmark whose row has been removed gives nullptr.
  return fKtb.BookmarkValid(bookmark) ? &bookmark : nullptr;
}

const memtable::TBookmark *TFondVypocty::InfluenceAfter(int i) const {
  if (i < 0 || i >= static_cast<int>(PoleDoch.size()))
    return nullptr;
  const size_t next = fPrOdUpTo[static_cast<size_t>(i)];
  // In the A, B, C example, both 0 and 1 give C, and 2 gives nullptr.
  return next < PolePrOd.size() ? &PolePrOd[next] : nullptr;
}

bool TFondVypocty::GoTo(const memtable::TBookmark *bookmark) {
  return bookmark != nullptr && fKtb.GotoBookmark(*bookmark);
}

bool TFondVypocty::OnAnotherDay(const memtable::TBookmark *bookmark) {
  const double here = Float("DT");
  const memtable::TBookmark back = fKtb.GetBookmark();
  // A missing row counts as another day. Otherwise the cursor is returned, and Zero keeps a time
  // just under midnight on its own day.
  if (!GoTo(bookmark))
    return true;
  const double there = Float("DT");
  fKtb.GotoBookmark(back);
  return rtl::Trunc(here) != rtl::Trunc(there + Zero);
}

// --- The insertion pass ------------------------------------------------------------------------

bool TFondVypocty::TakeSetting(int tid, int so) {
  // Fills the setting from the row at the cursor, adding its influence, time and helper key.
  if (!tf.Value(tid, so, fl))
    return false;
  fl.iv = static_cast<int>(Int("VLIV"));
  fl.dt = Float("DT");
  fl.pomkey = PomKey(TPomKey::AfterPunch, Int("pkey"));
  return true;
}

void TFondVypocty::ProcessTrigger(long double &r, FondLogic &p, bool withService) {
  const int tid = static_cast<int>(Int("tid"));
  const int so = static_cast<int>(Int("so"));
  if (!TakeSetting(tid, so))
    throw EFondException(
        rtl::Format("Spatne linkovani PoleDochazka, PoleFondu tid=%d so=%d", {tid, so}));
  // The row's place in PoleDoch, which the fund logics take as their start.
  const int i = static_cast<int>(Int("bookIndex"));
  // A second lunch within two hours of the one before it is none.
  if (fl.finTyp == lOf::bObed && p.finTyp == lOf::bObed) {
    // 0.0833333 of a day is two hours. For example, lunches at 12:00 and 13:30 differ by 0.0625,
    // so the second one becomes bNull. r then keeps that difference.
    r = fl.dt - p.dt;
    if (r < 0.0833333L)
      fl.finTyp = lOf::bNull;
  }
  switch (fl.finTyp) {
  case lOf::bBtw:
    r = fBtw(i);
    break;
  case lOf::bFin:
    r = fFinSou(i);
    break;
  case lOf::bAdd:
    r = fAdd(i);
    break;
  case lOf::bBotm:
    r = fBotm(i);
    break;
  case lOf::bTop:
    r = fTop(i);
    break;
  case lOf::bObed:
    r = fObed(i);
    break;
  case lOf::bPlov:
    r = fPlov(i);
    break;
  case lOf::bSluzba:
    // Service funds are computed only in the InsertFond pass.
    if (withService)
      r = fSluzebne(i);
    break;
  case lOf::bNull:
  case lOf::bFinSou:
    break;
  }
  // Trunc rounds toward zero, so -10.5 does not log an error, but -11 or lower does.
  if (rtl::Trunc(r) < -10)
    _vloz_chybu("FOND ERROR");
  // The last setting taken, even one turned to bNull, is what the next lunch is compared with.
  p = fl;
}

void TFondVypocty::InsertFond() {
  // Called only to raise before any row is touched when there is no context.
  G();
  long double r = Zero;
  FondLogic p;
  p.dt = Zero;
  if (si::Enabled())
    si::LogMessage("aFondyInsert.VlozFondy.fKtb-start");
  for (fKtb.First(); !fKtb.Eof(); fKtb.Next())
    if (Int("IsFondTrigger") > 0)
      ProcessTrigger(r, p, true);
  // The table is left unfiltered after the pass.
  fKtb.SetFiltered(false);
  if (si::Enabled())
    si::LogMessage("aFondyInsert.VlozFondy.fKtb->konec");
}

void TFondVypocty::VlozFondy() {
  G();
  long double r = Zero;
  FondLogic p;
  p.dt = Zero;
  // Only registered fund punches are visited, in registration order; punches whose rows are gone
  // are skipped.
  for (int index : PoleFo)
    if (GoTo(Punch(index)))
      ProcessTrigger(r, p, false);
  if (si::Enabled())
    si::LogMessage("aFondyInsert.VlozFondy.fKtb");
}

void TFondVypocty::InsertPairFondy() {
  G();
  // Pair rows with a setting at either end, by their running number.
  int pair = 0;
  // Rows with a bUcet mark and computed fund rows are not counted, so the number follows the pair
  // rows alone.
  for (fKtb.First(); !fKtb.Eof(); fKtb.Next()) {
    if (Int("bUcet") != 0 || fKtb.FieldByName("fondComp").AsBoolean())
      continue;
    if (tf.getIndex(static_cast<int>(Int("PTID")), static_cast<int>(Int("PSO"))) > 0)
      PoleFo.push_back(pair);
    if (tf.getIndex(static_cast<int>(Int("OTID")), static_cast<int>(Int("OSO"))) > 0)
      PoleFo.push_back(pair);
    ++pair;
  }
  for (int index : PoleFo) {
    GoTo(Punch(index));
    const int ptid = static_cast<int>(Int("PTID"));
    const int pso = static_cast<int>(Int("PSO"));
    const int otid = static_cast<int>(Int("OTID"));
    const int oso = static_cast<int>(Int("OSO"));
    bool any = false;
    // The arrival end is tried first, then the departure end; a between-punches fund is evaluated
    // only from the departure end.
    for (const bool departure : {false, true}) {
      if (!TakeSetting(departure ? otid : ptid, departure ? oso : pso))
        continue;
      any = true;
      switch (fl.finTyp) {
      case lOf::bBtw:
        if (departure)
          fBtw(index);
        break;
      case lOf::bFin:
        fFin(index);
        break;
      case lOf::bBotm:
        fBotm(index);
        break;
      case lOf::bTop:
        fTop(index);
        break;
      case lOf::bObed:
        fObed(index);
        break;
      case lOf::bNull:
      case lOf::bAdd:
      case lOf::bPlov:
      case lOf::bFinSou:
      case lOf::bSluzba:
        break;
      }
    }
    // A pair row with no setting at either end raises SetupMessages[39].
    if (!any)
      throw EFondException(rtl::Format(core::SetupMessages[39], {ptid, pso}));
  }
}

// Clears registration and day sums but keeps the settings, so the object can take the next person.
void TFondVypocty::Clear() {
  PoleDoch.clear();
  PolePrOd.clear();
  fPrOdUpTo.clear();
  PoleFo.clear();
  fHandlerRows.clear();
  fSum->ClearFondSuma();
  fFullDoch = 0;
  fDochIdx = 0;
}

void TFondVypocty::Next() {
  // Goes back to the first punch after the last one. It shares fFullDoch with AddPoint, so mixing
  // the two moves both.
  if (fFullDoch >= static_cast<int>(PoleDoch.size()))
    fFullDoch = 0;
  GoTo(Punch(fFullDoch));
  ++fFullDoch;
}

// --- Row writers -------------------------------------------------------------------------------

long double TFondVypocty::_vloz_fond(TOperation op, long double Pr, long double Od) {
  const memtable::TBookmark S = fKtb.GetBookmark();
  // For arrival punches, the end time goes through the context's Zpr first.
  if (Int("vliv") == Ord(TAkce::Prichod))
    Od = G().Zpr(Od);
  // For example, Pr 0.5 (12:00) and Od 0.520833 (12:30) give 0.020833 + 0.000116 = 0.020949.
  const long double amount = Od - Pr + TenSeconds;
  fl.fkey = static_cast<int>(Int("FKEY"));
  // After a removal the cursor stays on the row before the removed one, so the new row takes its
  // place. Without a removal it goes back to the punch.
  if (fl.fkey > 0 && !RemoveHandlerFund(fl.fkey))
    fKtb.GotoBookmark(S);
  // A negative amount is only returned and writes no row, although a removal above has already
  // happened.
  if (amount < Zero)
    return amount;
  // For append, the new row goes after the current one; at the end of the table it is appended.
  if (op == TOperation::append)
    fKtb.Next();
  if (fKtb.Eof())
    fKtb.Append();
  else
    fKtb.Insert();
  const int d = static_cast<int>(rtl::Trunc(Pr));
  // With a handler, the raw amount goes to the day sums before the handler fills the row. The row
  // is remembered so that a later call at the same point can replace it.
  if (OnVlozFondy) {
    fSum->Add(d, fl, amount);
    OnVlozFondy(Pr, Od, amount, fl);
    // Every fund row carries its own amount, whoever filled it.
    fKtb.Edit();
    fKtb.FieldByName("fondsuma").SetAsFloat(static_cast<double>(amount));
    fKtb.Post();
    fHandlerRows.push_back({fKtb.GetBookmark(), d, fl, amount});
  } else {
    // The 0x80 bit is cleared from the stored day type.
    fKtb.FieldByName("TYPDNE").SetAsInteger(Ord(G().DayType(static_cast<double>(Pr))) & ~0x80);
    fKtb.FieldByName("pomkey").SetAsInteger(fl.pomkey);
    fKtb.FieldByName("CISLOVTYDNU").SetAsInteger(rtl::StrToInt(core::numDay(Pr)));
    fKtb.FieldByName("DENVTYDNU").SetAsString(core::namDay(Pr, fConvertToAscii));
    fKtb.FieldByName("DT").SetAsFloat(static_cast<double>(Pr));
    fKtb.FieldByName("DI").SetAsInteger(d);
    fKtb.FieldByName("GID").SetAsInteger(G().Gid());
    fKtb.FieldByName("PRICHOD").SetAsFloat(static_cast<double>(Pr));
    fKtb.FieldByName("PRICHODS").SetAsString(core::hrDay(static_cast<double>(Pr)));
    fKtb.FieldByName("ODCHOD").SetAsFloat(static_cast<double>(Od));
    fKtb.FieldByName("ODCHODS").SetAsString(core::hrDay(static_cast<double>(Od)));
    FillFundRow(d, amount);
  }
  // The cursor is returned, so callers continue from the punch they started on.
  fKtb.GotoBookmark(S);
  return amount;
}

// A fund row that this pass's handler wrote at the same point of insertion (the handler makes the
// row's PKEY the point's REGISTER key) is replaced: its amount leaves the day sums and the row
// goes. Only such rows: a punch, a day total or a row of another pass whose PKEY happens to equal
// the key is never touched. The cursor is then on the row before the removed one.
bool TFondVypocty::RemoveHandlerFund(int key) {
  for (auto it = fHandlerRows.begin(); it != fHandlerRows.end(); ++it) {
    if (!fKtb.GotoBookmark(it->row))
      continue;
    if (Int("PKEY") != key || Int("GID") != G().Gid() || !fKtb.FieldByName("fondComp").AsBoolean())
      continue;
    // The amount is taken back out of the day sums with the same setting, and only the first
    // matching row is removed.
    fSum->Add(it->day, it->fl, -it->amount);
    fHandlerRows.erase(it);
    fKtb.Delete();
    fKtb.Prior();
    return true;
  }
  return false;
}

// The amount, kind and marks of a fund row at the cursor, which is being inserted or edited; adds
// the amount to the sums of day d.
void TFondVypocty::FillFundRow(int d, long double amount) {
  auto field = [this](const char *name) -> memtable::TField & { return fKtb.FieldByName(name); };
  const auto value = static_cast<double>(amount);
  field("SOUCET").SetAsFloat(value);
  if (fl.bObed) {
    // Lunch rows feed the sums with the adjusted value, and only when it is positive.
    const long double x = _upravFondObed(amount);
    field("SOUCETS").SetAsString(core::hrDay(value));
    field("OBED").SetAsFloat(static_cast<double>(x));
    field("OBEDi").SetAsInteger(fl.iv);
    field("bUcet").SetAsInteger(Ord(TUcet::LunchFund));
    // For example, iv 0 gives -10 and iv 1 gives -11. The negative value keeps these rows out of
    // PreparePoint, which skips vliv of zero or less.
    field("vliv").SetAsInteger(-(fl.iv + 10));
    if (x > 0)
      fSum->Add(d, fl, x);
  } else if (fl.bSluzba) {
    field("SOUCETS").SetAsString(core::FloatToTime(value));
    field("SONDA").SetAsString("SLUŽBA !");
    field("bUcet").SetAsInteger(Ord(TUcet::ComputedFund));
    // Service rows add nothing to the day sums.
    field("pomkey").SetAsInteger(fl.pomkey * 10);
  } else {
    field("SOUCETS").SetAsString(core::FloatToTime(value));
    field("bUcet").SetAsInteger(Ord(TUcet::CountedFund));
    if (amount > 0)
      fSum->Add(d, fl, amount);
  }
  field("PLAN_KE_DNU").SetAsFloat(G().Obdobi().Plan_Tento_Den(d));
  field("FKEY").SetAsInteger(fl.fkey);
  field("TLD").SetAsString(fl.JmenoSondy);
  field("fondindex").SetAsInteger(fl.FondIndex);
  field("editoval").SetAsString("COMPUTER");
  field("Stravenka").SetAsBoolean(fl.Stravenky);
  field("fondStravenka").SetAsInteger(fl.StravenkyInt);
  // Every fund row carries its own amount: the fund sums add these up per fund.
  field("fondsuma").SetAsFloat(value);
  field("fondComp").SetAsBoolean(true);
  // Obed is checked before PlusDen and MinusPlan, and day and plan funds also get vliv 11,
  // replacing any value set above.
  if (fl.Obed) {
    field("fondpricitani").SetAsInteger(0);
  } else if (fl.PlusDen) {
    field("fondpricitani").SetAsInteger(1);
    field("vliv").SetAsInteger(11);
  } else if (fl.MinusPlan) {
    field("fondpricitani").SetAsInteger(2);
    field("vliv").SetAsInteger(11);
  }
  fKtb.Post();
}

void TFondVypocty::_vloz_chybu(const std::string &text) {
  const memtable::TBookmark back = fKtb.GetBookmark();
  // The error row gets the time of the row at the cursor; for example, DT 45000.75 gives DI 45000.
  const double dt = Float("DT");
  fKtb.Append();
  fKtb.FieldByName("pomkey").SetAsInteger(fl.pomkey);
  fKtb.FieldByName("DT").SetAsFloat(dt);
  fKtb.FieldByName("DI").SetAsInteger(rtl::Trunc(dt));
  fKtb.FieldByName("GID").SetAsInteger(G().Gid());
  for (const char *name : {"SONDA", "OTIDS"})
    if (memtable::TField *f = fKtb.FindField(name))
      f->SetAsString(text);
  fKtb.FieldByName("CISLOVTYDNU").SetAsInteger(rtl::StrToInt(core::formatDateTime2("dd", dt)));
  fKtb.FieldByName("DENVTYDNU").SetAsString(core::formatDateTime2("ddd", dt));
  fKtb.Post();
  // The cursor goes back before the warning; the warning is sent only when the application object
  // exists.
  fKtb.GotoBookmark(back);
  if (core::jStartApplication != nullptr)
    core::jStartApplication->SendMessage(this, core::TMessageKind::mWarning, text);
}

} // namespace engine
