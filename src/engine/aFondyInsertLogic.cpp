// The fund logics of the automatic funds: for one trigger punch, where its fund starts and ends.
// Each starts with the cursor on the trigger, inserts through _vloz_fond and leaves the cursor on
// the row after which the pass goes on: a logic that runs to the next punch leaves it there, so
// that punch is not examined as a trigger itself. They return the amount inserted, the worked span
// of the fund, or a code: -101 when the day has no worked time or the period's first punch is out
// of range (the pass then adds "FOND ERROR"), +101, 1e-11 or -1 when nothing was inserted.
#include "core/ProgramKind.h"
#include "core/aFdt.h"
#include "core/joMsgs.h"
#include "engine/aFondyInsert.h"
#include "engine/aTableTypes.h"
#include "platform/log/log.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"

namespace engine {

namespace {

constexpr long double Zero = 1e-11L;
constexpr long double Minute = 1.0L / 1440;
constexpr long double FifteenSeconds = 15.0L / 86400;
constexpr long double NoWorkedTime = -101;
// The influence of an arrival that the pairing set aside as a repeated arrival.
constexpr int64_t SetAsideArrival = 4;

long double Day(long double t) { return static_cast<long double>(rtl::Trunc(t)); }

} // namespace

long double TFondVypocty::fBtw(int i) {
  if (!KTB_PosledniUdalost(Punch(i + 1)))
    return fBtw(static_cast<long double>(Float("DT")), i);
  long double rest = Zero;
  if (fl.DopocitejDen)
    rest = fFin(i);
  long double r = fBtwLong(i);
  if (fl.DopocitejDoPrichodu && GoTo(Punch(i + 1)))
    r = fPlov(i + 1);
  // A day without worked time is reported, whatever the whole days and the next arrival gave.
  return rtl::Trunc(rest) < -10 ? rest : r;
}

long double TFondVypocty::fBtw(long double from, int i) {
  GoTo(Punch(i + 1));
  return _vloz_fond(from, Float("DT"));
}

bool TFondVypocty::WorkedTime(int d, long double &k) {
  k = Float("KSOUCET");
  return k >= Minute || HledejKSoucet(d, k);
}

long double TFondVypocty::fFin(int i) {
  const long double z = G().Zpr(Float("DT"));
  const int d = static_cast<int>(rtl::Trunc(z));
  const long double p = fSum->Pocitane(d);
  long double k = 0;
  if (!WorkedTime(d, k))
    return NoWorkedTime;
  long double lunch = G().Obed(p + k, fSum->Obed(d));
  if (fSum->isObed(d) >= 0)
    lunch = Zero;
  const long double rest = G().PrD() - G().ZDen(p + k - lunch + FifteenSeconds);
  if (rest <= Zero)
    return Zero;
  if (KTB_PosledniUdalost(Punch(i + 1)))
    return _vloz_fond(TOperation::append, z, z + rest);
  return fBtw(i);
}

long double TFondVypocty::fBtwLong(int i) {
  const memtable::TBookmark *next = Punch(i + 1);
  if (next == nullptr)
    return -1;
  const memtable::TBookmark S = fKtb.GetBookmark();
  GoTo(Punch(i));
  RKum rec;
  HledejUcet(static_cast<int>(Int("DI")), rec);
  long double r0 = rec.Soucet;
  GoTo(next);
  const int64_t last = Int("DI");
  fKtb.GotoBookmark(S);

  long double result = -1;
  for (; !fKtb.Eof() && Int("DI") <= last; fKtb.Next()) {
    const int day = static_cast<int>(Int("DI"));
    if (Int("PRAZDNYDEN") == 1 &&
        (G().DayType2(day) == TypDne::Pracovni || G().VkladejFondyDoVikendu())) {
      const double w = G().Obdobi().PracovniDoba(day);
      fKtb.Edit();
      fKtb.FieldByName("SOUCET").SetAsFloat(static_cast<double>(Zero));
      fKtb.FieldByName("SOUCETS").SetAsString("");
      fKtb.FieldByName("DEN").SetAsFloat(w);
      r0 += w;
      fKtb.FieldByName("SOUCET_KE_DNU").SetAsFloat(static_cast<double>(r0));
      fKtb.FieldByName("SALDO_KE_DNU")
          .SetAsFloat(static_cast<double>(r0 - G().Obdobi().Plan_Tento_Den(day)));
      result = w;
      FillFundRow(day, w);
    }
    if (Int("bUcet") > 0)
      r0 = Float("SOUCET_KE_DNU");
  }
  fKtb.GotoBookmark(S);
  return result;
}

long double TFondVypocty::fFinSou(int i) {
  const long double a = Float("DT");
  long double from = Int("vliv") == Ord(TAkce::Prichod) ? G().Zpr(a) : G().ZOd(a);
  const int d = static_cast<int>(rtl::Trunc(from));
  fl.pomkey = PomKey(TPomKey::AfterPunch, Int("pkey"));
  const long double w = G().Obdobi().PracovniDoba2(d);
  if (w < Minute)
    return KTB_PosledniUdalost(Punch(i + 1)) ? 101 : fBtw(from, i);
  const long double p = fSum->Pocitane(d);
  long double k = 0;
  if (!WorkedTime(d, k))
    return NoWorkedTime;
  long double rest = w - G().ZDen(p + k + FifteenSeconds);
  long double lunch = G().Obed(p + k + rest, fSum->Obed(d));
  if (fSum->isObed(d) == 2 && fSum->Obed(d) < lunch)
    lunch -= fSum->Obed(d);
  if ((fl.ObedNarok || fl.MinusPlan) && G().Obed(k) > Minute)
    rest += lunch;
  if (fl.ObedKFondu) {
    const std::string name = fl.JmenoSondy;
    fl.Obed = fl.bObed = true;
    fl.finTyp = lOf::bObed;
    fl.JmenoSondy = tf.JmenoSondyObed();
    _vloz_fond(TOperation::append, from, from + lunch);
    fl.Obed = fl.bObed = false;
    fl.finTyp = lOf::bFin;
    fl.JmenoSondy = name;
    from += lunch;
    rest -= lunch;
    ++fl.pomkey;
  }
  if (rest <= Zero)
    return Zero;
  if (KTB_PosledniUdalost(Punch(i + 1)))
    return _vloz_fond(TOperation::append, from, from + rest);
  return fBtw(from, i);
}

// The fund from the trigger to `end`, or to the next punch of the same day when there is one,
// however late that is.
long double TFondVypocty::FundToNextPunchOfDay(int i, long double end) {
  long double a = Float("DT");
  const memtable::TBookmark *next = Punch(i + 1);
  long double e = end;
  if (next == nullptr) {
    _vloz_fond(TOperation::insert, a, e);
  } else if (KTB_PosledniUdalost(next)) {
    _vloz_fond(TOperation::append, a, e);
  } else {
    GoTo(next);
    e = Float("DT");
    _vloz_fond(TOperation::insert, a, e);
  }
  return G().OmP(a, e);
}

long double TFondVypocty::fAdd(int i) {
  return FundToNextPunchOfDay(i, G().Zpr(Float("DT")) + fl.vAdd);
}

long double TFondVypocty::fBotm(int i) {
  return FundToNextPunchOfDay(i, Day(Float("DT")) + fl.vBotm);
}

long double TFondVypocty::fTop(int i) {
  const long double a = Float("DT");
  const long double s = Day(a) + fl.vTop;
  if (const memtable::TBookmark *earlier = Punch(i - 1)) {
    const long double r = _vloz_fond(s, a);
    if (KTB_PrvniUdalost(earlier))
      fKtb.Next();
    return r;
  }
  if (!_check_fond(s, a))
    return NoWorkedTime;
  const long double r = _vloz_fond(s, a);
  if (!fKtb.Eof())
    fKtb.Next();
  return r;
}

bool TFondVypocty::_check_fond(long double s, long double e) {
  const long double span = e - s;
  int message = 0;
  // The minute is judged at the millisecond, as every other threshold, so that a span of exactly
  // one minute is too short however its ends round. The longest span stays a plain comparison:
  // its divisor 23.9999999 keeps a span of exactly DMAX hours below it.
  if (rtl::CompareDateTime(span, Minute) <= 0)
    message = 36;
  else if (span >= G().MaxDoba())
    message = 35;
  else if (rtl::Trunc(s) != rtl::Trunc(e))
    message = 34;
  if (message != 0)
    _vloz_chybu(core::SetupMessages[message]);
  return message == 0;
}

long double TFondVypocty::fObed(int i) {
  const memtable::TBookmark *end = fl.cToVliv ? InfluenceAfter(i) : Punch(i + 1);
  if (end == nullptr)
    return Zero;
  if (KTB_PosledniUdalost(end)) {
    _vloz_chybu(core::SetupMessages[41]);
    return Zero;
  }
  const long double s = G().ZOd(Float("DT"));
  GoTo(end);
  const long double e = G().Zpr(Float("DT"));
  _vloz_fond(s, e);
  const bool plausible = s > 0 && s < 50000 && e > 0 && e < 50000;
  const long double result = plausible ? e - s : Zero;
  if (result < 0)
    _vloz_chybu(rtl::Format(core::SetupMessages[42], {rtl::TimeToStr(static_cast<double>(e)),
                                                      rtl::TimeToStr(static_cast<double>(s))}));
  return result;
}

long double TFondVypocty::fPlov(int i) {
  const memtable::TBookmark S = fKtb.GetBookmark();
  const int64_t v = Int("vliv");
  long double a = Float("DT");
  long double r = 0;
  if (v == Ord(TAkce::Prichod) || v == SetAsideArrival) {
    const long double s = Day(a) + fl.vPlovPR1;
    const memtable::TBookmark *earlier = Punch(i - 1);
    if (v == SetAsideArrival)
      GoTo(earlier);
    if (earlier == nullptr) {
      r = _check_fond(s, a) ? _vloz_fond(s, a) : NoWorkedTime;
    } else {
      // Where the day's punches begin decides the point of insertion.
      if (!KTB_PrvniUdalost(earlier) && KTB_PrvniUdalost(Punch(i - 2)))
        GoTo(earlier);
      r = _vloz_fond(s, a);
    }
  } else {
    long double e = 0;
    if (KTB_PosledniUdalost(Punch(i + 1))) {
      e = Day(a) + fl.vPlovOdchod;
      _vloz_fond(TOperation::append, a, e);
    } else {
      GoTo(Punch(i + 1));
      e = Float("DT");
      if (rtl::Frac(e) > fl.vPlovOdchod)
        e = Day(e) + fl.vPlovOdchod;
      _vloz_fond(a, e);
    }
    r = G().OmP(a, e);
  }
  fKtb.GotoBookmark(S);
  return r;
}

long double TFondVypocty::fSluzebne(int i) {
  const long double a = Float("DT");
  GoTo(Punch(i + 1));
  return _vloz_fond(a, Float("DT"));
}

bool TFondVypocty::HledejUcet(int di, RKum &rec) {
  rec = {};
  const memtable::TBookmark back = fKtb.GetBookmark();
  if (!fKtb.Locate("DI", {int64_t{di}})) {
    fKtb.GotoBookmark(back);
    throw rtl::Exception(
        rtl::Format(core::SetupMessages[40], {core::formatDateTime2("DDD.mm.yyyy", di)}));
  }
  bool found = false;
  for (; !fKtb.Eof() && Int("DI") == di; fKtb.Next())
    if (Int("bUcet") == Ord(TUcet::DayTotal)) {
      rec = {Float("soucet_ke_dnu"), Float("plan_ke_dnu"), Float("saldo_ke_dnu")};
      found = true;
    }
  fKtb.GotoBookmark(back);
  return found;
}

bool TFondVypocty::HledejKSoucet(int di, long double &sum) {
  const memtable::TBookmark back = fKtb.GetBookmark();
  const int gid = G().Gid();
  if (!fKtb.Locate("GID;DI", {int64_t{gid}, int64_t{di}})) {
    switch (core::ProgramKind()) {
    case core::TProgramKind::ravk:
      if (si::Enabled())
        si::LogMessage(rtl::Format("fondVypocty.hledejKSoucet gid(%d)/di(%d) [%s]nenalezen",
                                   {gid, di, rtl::DateToStr(di)}));
      break;
    case core::TProgramKind::ravkservice:
      throw rtl::Exception(rtl::Format("HledejKSoucet->fGl.Gid=%d,di[%d]=%s",
                                       {gid, di, core::formatDateTime2("DDD.mm.yyyy", di)}));
    }
  }
  sum = Zero;
  bool added = false;
  for (; !fKtb.Eof() && Int("DI") == di; fKtb.Next()) {
    const long double soucet = Float("soucet");
    if (soucet > Zero && Int("bUcet") != Ord(TUcet::DayTotal)) {
      sum += soucet;
      added = true;
    }
  }
  fKtb.GotoBookmark(back);
  return added;
}

} // namespace engine
