// The per-day summary: its tables, the rows it takes from the day rows, the closing rows and the
// meal-voucher table with its digest.
#include "engine/aMoRe.h"

#include <cmath>
#include <fstream>

#include "core/aFdt.h"
#include "core/oc.h"
#include "platform/log/log.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace engine {

namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;

// Times are fractions of a day, so one minute is 1/1440. It is the threshold for "more than
// nothing" worked time, overtime and plan halves.
constexpr double Minute = 1.0 / 1440;
// Tolerance for treating a float as positive. The running total fSoucet_celkem also starts from
// this value rather than from 0.
constexpr double Zero = 1e-11;

int IntOf(TkbmMemTable &t, std::string_view field) {
  return static_cast<int>(t.FieldByName(field).AsInteger());
}

double FloatOf(TkbmMemTable &t, std::string_view field) { return t.FieldByName(field).AsFloat(); }

// Formats a fraction of a day as hours and minutes, e.g. 0.375 gives "09:00".
std::string HoursMinutes(double t) { return core::formatDateTime2("HH:mm", t); }

// The first three UTF-8 characters of the field, matching the size-3 foZkratka field of fkFond.
std::string Zkratka(TkbmMemTable &t, std::string_view field) {
  return rtl::Utf8Left(t.FieldByName(field).AsString(), 3);
}

// A fund's STRAVENKY value: 1 entitles its day to a voucher, 2 excludes it.
OTyp StravOf(int fondStravenka) {
  // Any other value, e.g. 0, maps to VYPNUTO, which neither grants nor excludes a voucher.
  return fondStravenka == 1 ? OTyp::NAROK : fondStravenka == 2 ? OTyp::VYLOUCIT : OTyp::VYPNUTO;
}

// A value as a currency field keeps it: four decimals.
double Currency(double x) { return std::nearbyint(x * 10000) / 10000; }

// Writes the row count only when logging is enabled, so the count is not computed otherwise.
void LogTable(std::string_view name, TkbmMemTable &t) {
  if (si::Enabled())
    si::LogMessage(rtl::Format("%s: %d", {name, t.RecordCount()}));
}

} // namespace

// Defines the fields of the day, fund and voucher tables, creates them, then adds indexes.
// AddBasic writes Gid, DI, dei, Ym, Gids, Prijmeni and Jmeno into both fkDen and fkFond, so both
// lists must carry those names.
TMore::TMore() {
  const struct {
    const char *name;
    TFieldType type;
    int size;
  } den[] = {{"Pit", TFieldType::ftAutoInc, 0},         {"Gid", TFieldType::ftInteger, 0},
             {"Psid", TFieldType::ftInteger, 0},        {"Gids", TFieldType::ftString, 40},
             {"Prijmeni", TFieldType::ftString, 40},    {"Jmeno", TFieldType::ftString, 40},
             {"di", TFieldType::ftInteger, 0},          {"dei", TFieldType::ftSmallint, 0},
             {"Pr", TFieldType::ftString, 6},           {"Od", TFieldType::ftString, 6},
             {"Obed", TFieldType::ftString, 7},         {"DenSuma", TFieldType::ftString, 6},
             {"Puldny", TFieldType::ftInteger, 0},      {"ym", TFieldType::ftInteger, 0},
             {"soucet_celkem", TFieldType::ftFloat, 0}, {"Saldo", TFieldType::ftFloat, 0},
             {"foKey", TFieldType::ftInteger, 0},       {"Stravenky", TFieldType::ftBoolean, 0},
             {"foZkratka", TFieldType::ftString, 9},    {"foVal", TFieldType::ftString, 9},
             {"Val", TFieldType::ftString, 9},          {"Smena", TFieldType::ftInteger, 0},
             {"Smenas", TFieldType::ftString, 20}},
    fond[] = {{"Pit", TFieldType::ftAutoInc, 0},      {"Gid", TFieldType::ftInteger, 0},
              {"Psid", TFieldType::ftInteger, 0},     {"Gids", TFieldType::ftString, 40},
              {"PRIJMENI", TFieldType::ftString, 40}, {"JMENO", TFieldType::ftString, 40},
              {"di", TFieldType::ftInteger, 0},       {"dei", TFieldType::ftSmallint, 0},
              {"foKey", TFieldType::ftInteger, 0},    {"fondPricitani", TFieldType::ftSmallint, 0},
              {"foZkratka", TFieldType::ftString, 3}, {"Fond", TFieldType::ftFloat, 0},
              {"Ym", TFieldType::ftInteger, 0},       {"Stravenky", TFieldType::ftBoolean, 0}},
    strav[] = {{"Pit", TFieldType::ftAutoInc, 0},     {"Gid", TFieldType::ftInteger, 0},
               {"PSID", TFieldType::ftInteger, 0},    {"PID", TFieldType::ftString, 10},
               {"Gids", TFieldType::ftString, 40},    {"Skupina", TFieldType::ftString, 40},
               {"Odpocet", TFieldType::ftInteger, 0}, {"Narok", TFieldType::ftFloat, 0},
               {"Hodnota", TFieldType::ftFloat, 0},   {"Srazeno", TFieldType::ftFloat, 0}};
  for (const auto &f : den)
    fkDen.AddFieldDef(f.name, f.type, f.size);
  for (const auto &f : fond)
    fkFond.AddFieldDef(f.name, f.type, f.size);
  for (const auto &f : strav)
    fkStravenky.AddFieldDef(f.name, f.type, f.size);
  fkDen.CreateTable();
  fkFond.CreateTable();
  fkStravenky.CreateTable();
  fkDen.AddIndex("diGid_idx", "DI;GID");
  fkDen.AddIndex("Gid_idx", "GID;DI");
  fkDen.AddIndex("Gids_idx", "GIDS");
  fkDen.AddIndex("prjm_idx", "Prijmeni;di");
  fkDen.AddIndex("ymprjm_idx", "ym;Prijmeni;di");
  // diGid_idx is the default order. Clear restores it, and PripravStravenky switches away and
  // back.
  fkDen.SetIndexName("diGid_idx");
  fkStravenky.AddIndex("Gid_idx", "GID");
  fkStravenky.AddIndex("Gids_idx", "GIDS");
  fkStravenky.SetIndexName("Gid_idx");
}

// Reopens the three tables and resets the voucher state. diold 0 can match no day, because
// AddbUcet ignores rows with DI <= 0, so the first day row after Clear never sees an earlier fund.
void TMore::Clear() {
  for (TkbmMemTable *t : {&fkDen, &fkFond, &fkStravenky}) {
    t->Close();
    t->Open();
  }
  fStravenkyLog.clear();
  fkDen.SetIndexName("diGid_idx");
  fkFinal = nullptr;
  fStravPer.diold = 0;
  fStravPer.strav = OTyp::VYPNUTO;
  fStravPer.FondZapsan = false;
}

// false clears the index name, leaving fkDen without a named index.
void TMore::SetPrIndex(bool ASet) { fkDen.SetIndexName(ASet ? "Gids_idx" : ""); }

void TMore::SetGid(int Value) {
  fGid = Value;
  // Each person's running total in soucet_celkem restarts here, from Zero.
  fSoucet_celkem = Zero;
}

TkbmMemTable &TMore::Ktb() {
  // Every AddbUcet call goes through Ktb, so the source table must be set before any day is added.
  if (fkt == nullptr)
    throw rtl::Exception("TMore.Ktb neni nastaven");
  return *fkt;
}

TkbmMemTable &TMore::Osoba(int AGid) {
  // Besides checking that the person exists, this leaves fkBazen positioned on the person's row,
  // which callers then read through the returned table.
  if (fkBazen == nullptr || !fkBazen->Locate("GID", {int64_t{AGid}}))
    throw rtl::Exception(
        rtl::Format("Neznama osoba gid=%d v souhrnne tabulce. Restartujte software", {AGid}));
  return *fkBazen;
}

double TMore::MinimalDen() const {
  return fStravenky != nullptr ? fStravenky->MinimalDen() : TStravenky::DefaultMinimalDen;
}

// Example: month 7 of year Y stores Ym as Y*100+7, and dei as the day of the month. GIDS becomes
// surname, first letter of the first name with a dot, then PID.
void TMore::AddBasic(TkbmMemTable &t, int AGid, int ADi) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(ADi, year, month, day);
  t.FieldByName("Gid").SetAsInteger(AGid);
  t.FieldByName("DI").SetAsInteger(ADi);
  t.FieldByName("dei").SetAsInteger(day);
  t.FieldByName("Ym").SetAsInteger(year * 100 + month);
  TkbmMemTable &o = Osoba(AGid);
  const std::string pr = o.FieldByName("PR").AsString();
  const std::string jm = o.FieldByName("JM").AsString();
  t.FieldByName("GIDS").SetAsString(
      rtl::Format("%s %s. %s", {pr, rtl::Utf8Left(jm, 1), o.FieldByName("PID").AsString()}));
  t.FieldByName("Prijmeni").SetAsString(pr);
  t.FieldByName("Jmeno").SetAsString(jm);
}

void TMore::NastavObdobi(int AGid, int odI, int doI) {
  // A reversed period throws. odI equal to doI gives exactly one day row.
  if (doI < odI)
    throw rtl::Exception(rtl::Format("Pravy interval %s <levy interval %s",
                                     {rtl::DateToStr(doI), rtl::DateToStr(odI)}));
  for (int di = odI; di <= doI; ++di) {
    fkDen.Append();
    AddBasic(fkDen, AGid, di);
    fkDen.Post();
  }
}

void TMore::DeletebUcet(int Gid, int DI) {
  if (fkDen.Locate("DI;GID", {int64_t{DI}, int64_t{Gid}}))
    fkDen.Delete();
}

// A person with no rows yet first gets one row for every day of fOdI..fDoI. A day outside that
// period then throws, with the tables logged only when asked.
void TMore::FindDen(int g, int di, bool logTables) {
  if (!fkDen.Locate("GID", {int64_t{g}}))
    NastavObdobi(g, fOdI, fDoI);
  if (fkDen.Locate("DI;GID", {int64_t{di}, int64_t{g}}))
    return;
  if (logTables) {
    LogTable("AddbUcet.KT", Ktb());
    LogTable("AddbUcet.fkDen", fkDen);
  }
  throw rtl::Exception(
      rtl::Format("Pro konstrukci obdobi <%s,%s> gid[%d] nebyl nalezen pozadovany den %s",
                  {rtl::DateToStr(fOdI), rtl::DateToStr(fDoI), g, rtl::DateToStr(di)}));
}

void TMore::AddFondRow(int g, int di, int foKey, int fondPricitani, const std::string &foZkratka,
                       double fond, bool stravenky) {
  fkFond.Append();
  AddBasic(fkFond, g, di);
  fkFond.FieldByName("foKey").SetAsInteger(foKey);
  fkFond.FieldByName("fondPricitani").SetAsInteger(fondPricitani);
  fkFond.FieldByName("foZkratka").SetAsString(foZkratka);
  fkFond.FieldByName("Fond").SetAsFloat(fond);
  fkFond.FieldByName("Stravenky").SetAsBoolean(stravenky);
  fkFond.Post();
}

// bUcet 1 is a day row and 2 is a fund row. A fund row must be read before its day's day row,
// because it leaves in fStravPer the verdict that the day row then uses. Other positive values
// position fkDen and change nothing.
void TMore::AddbUcet(const std::string &AFieldName) {
  TkbmMemTable &kt = Ktb();
  const int b = IntOf(kt, "bUcet");
  const int di = IntOf(kt, "DI");
  const int g = IntOf(kt, "GID");
  if (di <= 0 || b <= 0)
    return;
  FindDen(g, di, true);
  if (b == 1) {
    fkDen.Edit();
    fkDen.FieldByName("Val").SetAsString(core::FloatToTime(FloatOf(kt, AFieldName)));
    fkDen.FieldByName("smena").SetAsInteger(IntOf(kt, "SMENA"));
    fkDen.FieldByName("smenas").SetAsString(kt.FieldByName("SMShort").AsString());
    fkDen.FieldByName("Pr").SetAsString(HoursMinutes(FloatOf(kt, "PRICHOD")));
    fkDen.FieldByName("Od").SetAsString(HoursMinutes(FloatOf(kt, "ODCHOD")));
    fkDen.FieldByName("obed").SetAsString(core::FloatToTime(FloatOf(kt, "OBED")));
    const double soucet = FloatOf(kt, "SOUCET");
    const double planDen = FloatOf(kt, "plan_den");
    fkDen.FieldByName("DenSuma").SetAsString(HoursMinutes(soucet));
    // Example: a plan of 8 hours is 1/3, so h is 1/6. A day of 6 hours (0.25) gives trunc(1.5+0.5)
    // = 2 half days.
    if (soucet > Minute) {
      // A day without a plan counts its half days against 4 days, so it earns none.
      double h = planDen / 2;
      if (h < Minute)
        h = 4.0;
      fkDen.FieldByName("pulDny").SetAsInteger(rtl::Trunc(soucet / h + 0.5));
      fSoucet_celkem += soucet;
      fkDen.FieldByName("soucet_celkem").SetAsFloat(fSoucet_celkem);
    }

    // The voucher: a fund of the same day decides it, else the worked time; e marks the day row.
    const bool sameDay = fStravPer.diold == di && fStravPer.Gid == g;
    bool stravenky = false;
    bool e = true;
    // A day without a plan gets no voucher; e stays true unless a fund of this same day was
    // already written.
    if (planDen > Zero) {
      // A fund of this day that grants a voucher decides alone; a fund that excludes one goes to
      // the else below.
      if (sameDay && fStravPer.strav == OTyp::NAROK) {
        stravenky = true;
      } else if (!sameDay || fStravPer.strav != OTyp::VYLOUCIT) {
        if (FloatOf(kt, "DEN") > MinimalDen()) {
          stravenky = true;
        } else if (FloatOf(kt, "SOUCET_PLUS_FONDY") > MinimalDen()) {
          // This test does not check the day, so a granting fund of the same person on an earlier
          // day also gives a voucher when time plus funds pass the minimum.
          if (fStravPer.strav == OTyp::NAROK && fStravPer.Gid == g)
            stravenky = true;
          else
            e = false;
        } else {
          e = false;
          fStravenkyLog.push_back(
              rtl::Format("Osoba %s nemá  %s nárok na stravenky",
                          {fkDen.FieldByName("GIDS").AsString(), rtl::DateToStr(di)}));
        }
      } else {
        e = false;
      }
    }
    // A fund of the same day already marked the voucher, so the day row's source line is not
    // marked again.
    if (sameDay && fStravPer.FondZapsan)
      e = false;
    fkDen.FieldByName("Stravenky").SetAsBoolean(stravenky);
    // The verdict e is written back into the source line as field stravenka.
    kt.Edit();
    kt.FieldByName("stravenka").SetAsBoolean(e);
    kt.Post();
    // Reset after every day row, so a second day row of the same day does not treat the fund as
    // already written.
    fStravPer.FondZapsan = false;
    fkDen.Post();
  } else if (b == 2) {
    const int fondStravenka = IntOf(kt, "fondStravenka");
    const bool narok = StravOf(fondStravenka) == OTyp::NAROK;
    const int fondIndex = IntOf(kt, "fondIndex");
    const double soucet = FloatOf(kt, "soucet");
    AddFondRow(g, di, fondIndex, IntOf(kt, "fondPricitani"), Zkratka(kt, "TLD"), soucet, narok);
    fkDen.Edit();
    fkDen.FieldByName("Pr").SetAsString(HoursMinutes(FloatOf(kt, "PRICHOD")));
    fkDen.FieldByName("Od").SetAsString(HoursMinutes(FloatOf(kt, "ODCHOD")));
    fkDen.FieldByName("foZkratka").SetAsString(Zkratka(kt, "TLD"));
    fkDen.FieldByName("foKey").SetAsInteger(fondIndex);
    fkDen.FieldByName("foVal").SetAsString(core::FloatToTime(soucet));
    fkDen.FieldByName("Stravenky").SetAsBoolean(narok);
    fkDen.Post();
    kt.Edit();
    kt.FieldByName("stravenka").SetAsBoolean(narok);
    kt.Post();
    // The fields are set in order: strav, diold, Gid, FondZapsan. FondZapsan is true only for a
    // granting fund.
    fStravPer = {StravOf(fondStravenka), di, g, narok};
  }
}

// Like the bUcet 1 and 2 branches of AddbUcet, but reads the closing table. bUcet is not checked
// for being positive, and the running total, half days and fStravPer are left untouched.
void TMore::AddBUcet2(const std::string &AFieldName, TkbmMemTable &AFinal) {
  const int b = IntOf(AFinal, "bUcet");
  const int di = IntOf(AFinal, "DI");
  const int g = IntOf(AFinal, "GID");
  if (di <= 0)
    return;
  FindDen(g, di, false);
  if (b == 1) {
    fkDen.Edit();
    fkDen.FieldByName("Val").SetAsString(core::FloatToTime(FloatOf(AFinal, AFieldName)));
    fkDen.FieldByName("smena").SetAsInteger(IntOf(AFinal, "SM_KEY"));
    fkDen.FieldByName("smenas").SetAsString(AFinal.FieldByName("SMShort").AsString());
    fkDen.FieldByName("Pr").SetAsString(HoursMinutes(FloatOf(AFinal, "PDT")));
    fkDen.FieldByName("Od").SetAsString(HoursMinutes(FloatOf(AFinal, "ODT")));
    fkDen.FieldByName("obed").SetAsString(core::FloatToTime(FloatOf(AFinal, "OBED")));
    fkDen.FieldByName("foZkratka").SetAsString(Zkratka(AFinal, "foShort"));
    fkDen.FieldByName("foVal").SetAsString(core::FloatToTime(FloatOf(AFinal, "foVal")));
    bool stravenky = false;
    // The voucher here rests only on the plan and on DEN against the minimum; funds of the day do
    // not change it.
    if (FloatOf(AFinal, "plan_ke_dnu") > Zero) {
      if (FloatOf(AFinal, "DEN") > MinimalDen())
        stravenky = true;
      else
        fStravenkyLog.push_back(
            rtl::Format("Osoba %s nemá  %s nárok na stravenky",
                        {fkDen.FieldByName("GIDS").AsString(), rtl::DateToStr(di)}));
    }
    fkDen.FieldByName("Stravenky").SetAsBoolean(stravenky);
    fkDen.Post();
  } else if (b == 2) {
    const int foKey = IntOf(AFinal, "fokey");
    const double soucet = FloatOf(AFinal, "soucet");
    const bool stravenky = AFinal.FieldByName("Stravenky").AsBoolean();
    AddFondRow(g, di, foKey, IntOf(AFinal, "fondPricitani"), Zkratka(AFinal, "foShort"), soucet,
               stravenky);
    fkDen.Edit();
    fkDen.FieldByName("Pr").SetAsString(HoursMinutes(FloatOf(AFinal, "PDT")));
    fkDen.FieldByName("Od").SetAsString(HoursMinutes(FloatOf(AFinal, "ODT")));
    fkDen.FieldByName("foZkratka").SetAsString(Zkratka(AFinal, "foShort"));
    fkDen.FieldByName("foKey").SetAsInteger(foKey);
    fkDen.FieldByName("foVal").SetAsString(core::FloatToTime(soucet));
    fkDen.FieldByName("Stravenky").SetAsBoolean(stravenky);
    fkDen.Post();
  }
}

void TMore::RequireGid(int AGid) {
  if (!fkDen.Locate("GID", {int64_t{AGid}}))
    throw rtl::Exception(rtl::Format("Nelze najit gid=%d", {AGid}));
}

// Leaves fkDen in append state with the basic fields set; the caller fills the rest and posts. The
// DI is the given marker, DayRow or PlanRow, not a calendar day.
void TMore::AppendClosing(int AGid, int den) {
  RequireGid(AGid);
  fkDen.Append();
  AddBasic(fkDen, AGid, den);
}

void TMore::AddCelkemDen(int AGid, const RResultType &ResType) {
  AppendClosing(AGid, DayRow);
  fkDen.FieldByName("PR").SetAsString("*D");
  fkDen.FieldByName("OD").SetAsString("*D");
  fkDen.FieldByName("OBED").SetAsString("*D" + core::FloatToTime(ResType.ObedCelkem));
  fkDen.FieldByName("Val").SetAsString("*D" + core::FloatToTime(ResType.DenPlusFondy));
  fkDen.FieldByName("SmenaS").SetAsString("*D" + rtl::IntToStr(ResType.OdpracDnu));
  // Overtime of one minute or less leaves just "*D"; more shows "*Dp" followed by the time.
  fkDen.FieldByName("foVal").SetAsString(
      "*D" + (ResType.Prescas > Minute ? "p" + core::FloatToTime(ResType.Prescas) : ""));
  fkDen.FieldByName("foZkratka").SetAsString("*D" + core::FloatToTime(ResType.Saldo));
  fkDen.Post();
}

void TMore::AddCelkemPlan(int AGid, const RResultType &ResType) {
  AppendClosing(AGid, PlanRow);
  fkDen.FieldByName("PR").SetAsString("*P<");
  fkDen.FieldByName("OD").SetAsString("*P>");
  fkDen.FieldByName("OBED").SetAsString("*P" + rtl::IntToStr(ResType.ObedDnu));
  fkDen.FieldByName("Val").SetAsString("*P" + core::FloatToTime(ResType.UpravenyPlan));
  fkDen.FieldByName("SmenaS").SetAsString("*P" + rtl::IntToStr(ResType.PracDnu));
  fkDen.FieldByName("foVal").SetAsString("*P" + core::FloatToTime(ResType.FoPlan + ResType.FoDen));
  // Example: 2 fund days and 1 plan fund give "*P2+1"; with neither, just "*P".
  fkDen.FieldByName("foZkratka")
      .SetAsString("*P" + (ResType.FoDeni > 0 || ResType.FoPlani > 0
                               ? rtl::Format("%d+%d", {ResType.FoDeni, ResType.FoPlani})
                               : std::string()));
  fkDen.Post();
}

// The vouchers are counted before the closing rows are appended, so those rows never enter the
// count.
void TMore::AddFinal(int AGid, const RResultType &ResType) {
  if (!fkDen.Locate("GID", {int64_t{AGid}}))
    NastavObdobi(AGid, fOdI, fDoI);
  PripravStravenky(AGid, ResType.PracDnu);
  AddCelkemPlan(AGid, ResType);
  AddCelkemDen(AGid, ResType);
}

// Counts the person's day rows marked Stravenky under Gid_idx, restoring the previous index before
// any throw. Example: PracDnu 21 and v 19 give Odpocet 2, and Srazeno is 19 times the price.
void TMore::PripravStravenky(int AGid, int PracDnu) {
  const std::string previous = fkDen.IndexName();
  fkDen.SetIndexName("Gid_idx");
  const bool found = fkDen.Locate("GID", {int64_t{AGid}});
  int v = 0;
  for (; found && !fkDen.Eof() && IntOf(fkDen, "GID") == AGid; fkDen.Next())
    if (fkDen.FieldByName("Stravenky").AsBoolean())
      ++v;
  fkDen.SetIndexName(previous);
  if (!found)
    throw rtl::Exception(rtl::Format("Nelze najit gid=%d", {AGid}));
  LogTable("PripravStravenky.fkDen", fkDen);

  TkbmMemTable &o = Osoba(AGid);
  const std::string skupina = o.FieldByName("SKUPINA").AsString();
  const std::string pid = o.FieldByName("PID").AsString();
  const std::string name =
      rtl::Format("%s %s", {o.FieldByName("PR").AsString(), o.FieldByName("JM").AsString()});
  // Each person can be added only once between calls to Clear; a second call throws.
  if (fkStravenky.Locate("GID", {int64_t{AGid}}))
    throw rtl::Exception(
        rtl::Format("V tabulce stravenky je jiz tato osoba: %s zpracovana", {name}));
  // An excluded person gets no voucher row, though the day rows were still counted and checked.
  if (fStravenky == nullptr || !fStravenky->IsExcluded(AGid)) {
    fkStravenky.Append();
    fkStravenky.FieldByName("GID").SetAsInteger(AGid);
    fkStravenky.FieldByName("GIDS").SetAsString(name);
    fkStravenky.FieldByName("skupina").SetAsString(skupina);
    fkStravenky.FieldByName("PID").SetAsString(pid);
    fkStravenky.FieldByName("Odpocet").SetAsInteger(PracDnu - v);
    fkStravenky.FieldByName("Narok").SetAsFloat(PracDnu);
    fkStravenky.FieldByName("Hodnota").SetAsFloat(Currency(fCenaStravenky));
    fkStravenky.FieldByName("Srazeno").SetAsFloat(Currency(v * fCenaStravenky));
    fkStravenky.Post();
  }
  // The voucher table is left in GIDS order, the same order the digest uses.
  fkStravenky.SetIndexName("Gids_idx");
}

// Writes a comma-separated digest: a title line, a header and an "all" line, then one line per
// person in GIDS order. Lines end in CR LF, and the text is converted to code page 1250.
void TMore::ExportDigest(const std::string &ASkupina, const std::filesystem::path &APath) {
  fkStravenky.SetIndexName("Gids_idx");
  std::string text =
      "Stravné skupiny \"" + ASkupina + "\" za měsíc " + core::formatDateTime2("mmmm yyyy", fOdI) +
      " \r\n" + "\"Osobní č.\",\"Pracovník\",\"Odpočet\",\"Nárok\",\"Hodnota\",\"Sraženo\"\r\n" +
      "\"Vse\",,,,,\r\n";
  for (fkStravenky.First(); !fkStravenky.Eof(); fkStravenky.Next())
    text += fkStravenky.FieldByName("PID").AsString() + ",\"" +
            fkStravenky.FieldByName("GIDS").AsString() + "\"," +
            rtl::IntToStr(fkStravenky.FieldByName("Odpocet").AsInteger()) + "," +
            core::FloatToStrDigest(FloatOf(fkStravenky, "Narok")) + "," +
            core::FloatToStrDigest(FloatOf(fkStravenky, "Hodnota")) + "," +
            core::FloatToStrDigest(FloatOf(fkStravenky, "Srazeno")) + "\r\n";
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out << rtl::Utf8ToCp1250(text);
  out.flush();
  // Checked after the flush, so this catches both a file that failed to open and a write that
  // failed.
  if (!out)
    throw rtl::EFOpenError(rtl::Format("Cannot create file \"%s\"", {APath.string()}));
}

} // namespace engine
