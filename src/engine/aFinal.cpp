// The monthly results: the running sums of the day rows, the result rows with their labels and
// formulas, and the readers that nothing in the system calls.
#include "engine/aFinal.h"

#include <array>

#include "core/joMsgs.h"
#include "core/oc.h"
#include "engine/aTableTypes.h"
#include "engine/global.h"
#include "platform/log/log.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace engine {

// Empty until something assigns it; nothing in this file does.
std::unique_ptr<TVysledky> fVys;

namespace {

using memtable::TFieldType;

// Sums start at this tiny value rather than 0; the comparisons with Minute treat it as nothing.
constexpr double Zero = 1e-11;
// Thresholds are compared at the millisecond: an amount of exactly one minute made from a date
// (DT - Trunc(DT)), or summed from the 1e-11 that stands for zero, is not above one minute.
constexpr double Minute = 1.0 / 1440;
// A net overtime transfer above this is listed line by line in the results.
constexpr double FiveMinutes = 5.0 / 1440;

// Hides the table from display updates while it is walked.
class ControlsDisabled {
public:
  // The destructor enables the controls again, also when the walk ends in an exception, because
  // the object lives on the stack.
  explicit ControlsDisabled(memtable::TkbmMemTable &table) : table_(table) {
    table_.DisableControls();
  }
  ~ControlsDisabled() { table_.EnableControls(); }
  ControlsDisabled(const ControlsDisabled &) = delete;
  ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
  memtable::TkbmMemTable &table_;
};

} // namespace

// CreateMeta runs first so that the result table exists, and ClearVysledky gives every running sum
// its starting value before the first feed.
TVysledky::TVysledky(memtable::TkbmMemTable &kTb, memtable::TkbmMemTable &dsFondy) : fkTb(&kTb) {
  CreateMeta();
  faFondy = std::make_unique<TFondy>(dsFondy);
  faFondy->getTranslate("FONDNAME=Name;foDen=+den;foPlan=-plan");
  ClearVysledky();
}

void TVysledky::CreateMeta() {
  fkm->AddFieldDef("Pit", TFieldType::ftAutoInc);
  fkm->AddFieldDef("GID", TFieldType::ftInteger);
  fkm->AddFieldDef("Pkey", TFieldType::ftSmallint);
  fkm->AddFieldDef("Name", TFieldType::ftString, 40);
  fkm->AddFieldDef("Value", TFieldType::ftFloat);
  // ShowValue holds no data of its own; it shows the row's Value through doGetTime.
  fkm->AddFieldDef("ShowValue", TFieldType::ftString, 20).Kind = memtable::TFieldKind::fkCalculated;
  fkm->AddFieldDef("Visible", TFieldType::ftBoolean);
  fkm->AddFieldDef("Count", TFieldType::ftInteger);
  fkm->AddFieldDef("PrJm", TFieldType::ftString, 40);
  fkm->AddFieldDef("Bold", TFieldType::ftBoolean);
  fkm->CreateTable();
  fkm->FieldByName("ShowValue").OnGetText = [this](memtable::TField &Sender, std::string &Text,
                                                   bool DisplayText) {
    doGetTime(Sender, Text, DisplayText);
  };
  fkm->AddIndex(PkeyIdx, "GID;PKEY");
  fkm->SetIndexName(PkeyIdx);
}

void TVysledky::doGetTime(memtable::TField &Sender, std::string &Text, bool) {
  Text = core::FloatToTime(Sender.DataSet().FieldByName("Value").AsFloat());
}

void TVysledky::Setglobal(TGlobal *Value) {
  fGlobal = Value;
  faFondy->SetGlobal(Value);
}

TGlobal &TVysledky::Global() {
  // Every feed and write that needs the context goes through here, so a missing context raises
  // EVysledky "Global je nil".
  if (!fGlobal)
    throw EVysledky("Global je nil");
  return *fGlobal;
}

memtable::TkbmMemTable &TVysledky::Cro() {
  // The same text goes to the log, when logging is on, and to the exception.
  if (!fkCro) {
    if (si::Enabled())
      si::LogError("TVysledky.fkCro: TVysledky.kCro neni pripojen");
    throw rtl::Exception("TVysledky.kCro neni pripojen");
  }
  return *fkCro;
}

double TVysledky::GetPlan() { return Global().Obdobi().TotalPlan(); }

int TVysledky::getPracDnu() { return Global().Obdobi().PracDnu(); }

// --- Feeding ---------------------------------------------------------------------------------

void TVysledky::AddBUcet2() {
  memtable::TkbmMemTable &t = *fkTb;
  auto num = [&t](std::string_view name) { return t.FieldByName(name).AsFloat(); };
  auto flag = [&t](std::string_view name) { return t.FieldByName(name).AsBoolean(); };
  const int64_t bUcet = t.FieldByName("bUcet").AsInteger();

  if (flag("stravenka"))
    ++fStravenky;
  // Night time counts only on rows with a positive bUcet and more than a minute of it; the
  // counters rise only when JeNoc is set.
  if (rtl::CompareDateTime(num("Noc"), Minute) > 0 && bUcet > 0) {
    fNoc += num("NOC");
    fNocObed += num("NocObed");
    if (flag("JeNoc")) {
      ++fNoci;
      ++fNocObedi;
    }
  }
  if (rtl::CompareDateTime(num("Odp"), Minute) > 0 && bUcet > 0) {
    // Afternoon time is cut to whole minutes (step 1, rounding down) before it is summed.
    fOdp += core::ZCas(num("ODP"), 1, false);
    fOdpObed += num("OdpObed");
    if (flag("JeOdp")) {
      ++fOdpi;
      ++fOdpObedi;
    }
  }
  // Fund 18 sets the value rather than adding to it, so the last such row of the person wins.
  if (t.FieldByName("fondIndex").AsInteger() == 18)
    fPrevedenyPrescas = num("fondSuma");

  // The three row kinds are exclusive: a day total, a fund entry, or a credited holiday, each
  // feeding its own sums.
  if (bUcet == Ord(TUcet::DayTotal)) {
    fSoucet += num("SoucetBF");
    pre += num("PRESCAS");
    fobed += num("bOBED");
    delta_obed += num("DELTA_OBED");
    fobedCelkem += num("obed");
    fOdebrany_prescas += num("URIZNUTY_PRESCAS");
    if (rtl::CompareDateTime(num("bObed"), Minute) > 0)
      ++obi;
    if (rtl::CompareDateTime(num("SoucetBF"), Minute) > 0)
      ++sci;
  } else if (bUcet == Ord(TUcet::CountedFund) || bUcet == Ord(TUcet::ComputedFund)) {
    // Struck-out fund entries count nowhere.
    if (t.FieldByName("rez").AsInteger() < RezStruck)
      PrictiFondy();
  } else if (bUcet == Ord(TUcet::CreditedHoliday)) {
    // A credited holiday adds to the worked sum, and so to key 1, and is also shown alone under
    // key 9.
    fSoucet += num("Den");
    fStatniSvatek += num("Den");
    ++fStatniSvateki;
  }
}

// A simpler feed: day totals from DEN, and fund entries of kind CountedFund only. Unlike
// AddBUcet2, it counts worked days.
void TVysledky::AddBUcet() {
  memtable::TkbmMemTable &t = *fkTb;
  const int64_t bUcet = t.FieldByName("bUcet").AsInteger();
  if (bUcet == Ord(TUcet::DayTotal)) {
    fSoucet += t.FieldByName("DEN").AsFloat();
    pre += t.FieldByName("PRESCAS").AsFloat();
    ++fOdpracovanychDnu;
  } else if (bUcet == Ord(TUcet::CountedFund) && t.FieldByName("rez").AsInteger() < RezStruck) {
    PrictiFondy();
  }
}

void TVysledky::PrictiFondy() {
  memtable::TkbmMemTable &t = *fkTb;
  const int i = static_cast<int>(t.FieldByName("fondIndex").AsInteger());
  const int64_t pricitani = t.FieldByName("fondPricitani").AsInteger();
  const double soucet = t.FieldByName("SOUCET").AsFloat();
  const double fondSuma = t.FieldByName("fondSuma").AsFloat();
  // Only funds from index 20 on with adding mode 1 go to the day sum; mode 2 funds go to the plan
  // reduction.
  if (pricitani == 1 && i >= 20) {
    fondDen += soucet;
    ++foDeni;
  }
  if (pricitani == 2) {
    fondPlan += soucet;
    ++foPlani;
  }
  // Fund 18 sets the carried balance, while fund 19 adds to the paid overtime.
  if (i == 18)
    fPrevedeneSaldo = fondSuma;
  if (i == 19)
    fProplatitPrescas += fondSuma;
  TGlobal &g = Global();
  // Indices below 18 are passed on shifted by 20, so fund 3 reaches the funds object as 23; only
  // the fractional part of fondSuma is passed.
  faFondy->AddFond(g.Gid(), i < 18 ? i + 20 : i, static_cast<int>(t.FieldByName("DI").AsInteger()),
                   static_cast<double>(rtl::Frac(fondSuma)));
}

bool TVysledky::PripravSoNeSv() {
  memtable::TkbmMemTable &cro = Cro();
  const int64_t gid = Global().Gid();
  // sm_idx orders the cross table by GID, so after Locate the person's rows follow one another and
  // the loop stops at the first other GID.
  cro.SetIndexName("sm_idx");
  if (!cro.Locate("GID", {gid}))
    return false;
  // The sums restart only when the person has rows; otherwise the old values stay and
  // ZapisVysledky zeroes them.
  fSv = fNe = fSo = Zero;
  fSoi = fNei = fSvi = 0;
  for (; !cro.Eof() && cro.FieldByName("GID").AsInteger() == gid; cro.Next()) {
    fSv += cro.FieldByName("Sv").AsFloat();
    fSo += cro.FieldByName("So").AsFloat();
    fNe += cro.FieldByName("Ne").AsFloat();
    fSoi += static_cast<int>(cro.FieldByName("Soi").AsInteger());
    fNei += static_cast<int>(cro.FieldByName("Nei").AsInteger());
    fSvi += static_cast<int>(cro.FieldByName("Svi").AsInteger());
  }
  return true;
}

// --- Writing ---------------------------------------------------------------------------------

void TVysledky::AddLine(int pkey, std::string_view name, double value, std::optional<int> count,
                        bool visible, bool bold) {
  fkm->Append();
  // fGlobal is used directly here, so callers reach this only after Global() has checked the
  // context, as ZapisVysledky does.
  fkm->FieldByName("GID").SetAsInteger(fGlobal->Gid());
  fkm->FieldByName("Pkey").SetAsInteger(pkey);
  fkm->FieldByName("Name").SetAsString(name);
  fkm->FieldByName("Value").SetAsFloat(value);
  fkm->FieldByName("Visible").SetAsBoolean(visible);
  // Count and Bold are written only when given; otherwise they keep what Append gave the new row.
  if (count)
    fkm->FieldByName("Count").SetAsInteger(*count);
  if (bold)
    fkm->FieldByName("Bold").SetAsBoolean(true);
  fkm->Post();
}

void TVysledky::ZapisVysledky() {
  TGlobal &g = Global();
  TObdobi &obdobi = g.Obdobi();
  double Plan = obdobi.OriginalPlan();
  // fVaVePlan replaces the period's plan only when fVaVe is set and the value is above a minute.
  if (fVaVe && rtl::CompareDateTime(fVaVePlan, Minute) > 0)
    Plan = fVaVePlan;
  FPlan = Plan;

  const double S = fSoucet, D = delta_obed, O = fobed, F = fondDen, FP = fondPlan;
  const double P = fProplatitPrescas, R = fOdebrany_prescas, C = fPrevedeneSaldo;
  const double V = fVymazaneSaldo, PR = fPrijatyPrescas, OD = fOdeslanyPrescas;
  // In hours for readability: S 160, D 0, O 10, F 8 and P 0 give B 150 and A 158; with Plan 168,
  // FP 8, and R, M, C and V all 0, Saldo is 158 - 160 = -2.
  double B = S + D - O;
  const double A = B + F - P;
  // Overtime joins B only when fZapPrescas is set, and only after A was taken, so neither A nor
  // the balance includes it.
  if (fZapPrescas)
    B += pre;
  const double M = PR - OD;
  fModerovanyPrescas = M;
  B += M;
  const double Saldo = A - R - (Plan - FP) + M + C - V;
  FSaldo = Saldo;

  const std::array<std::string, core::SetupMessageCount> &msg = core::SetupMessages;
  AddLine(1, msg[3], A, sci);
  // A net transfer above five minutes lists its incoming, outgoing and combined lines under keys 3
  // to 5; otherwise only the carry-over under key 6 is written, so the two groups never appear
  // together.
  if (rtl::CompareDateTime(M, FiveMinutes) > 0) {
    AddLine(3, "Přesčas připsaný ", PR, std::nullopt);
    AddLine(4, "Přesčas převedený ", -OD, std::nullopt);
    // The balance of key 15 plus the net transfer.
    AddLine(5, "Přesčas převody celkem ", M + Saldo, std::nullopt);
  } else {
    AddLine(6, "Převod z min. měsíce ", C, std::nullopt);
  }
  if (rtl::CompareDateTime(P, Minute) > 0)
    AddLine(7, "Proplacený přesčas ", P, std::nullopt);
  AddLine(8, msg[6], A - R + C, std::nullopt, true, true);
  AddLine(9, "Z toho započtené svátky", fStatniSvatek, fStatniSvateki);
  AddLine(10, msg[5], F, foDeni);
  AddLine(11, msg[7], Plan, obdobi.PracDnu());
  AddLine(12, msg[8], FP, foPlani);
  AddLine(13, msg[9], Plan - FP, std::nullopt, true, true);
  AddLine(14, "Ciste saldo", Saldo - C, std::nullopt);
  AddLine(15, msg[10], Saldo, std::nullopt, true, true);
  AddLine(16, "Oběd Celkem", fobedCelkem, obi);
  // A count of meal-voucher days; its value shows nothing.
  AddLine(17, "Nárok na stravenky", Zero, fStravenky);
  // Without cross rows for the person, the weekend and holiday lines show zero.
  if (!PripravSoNeSv()) {
    fSo = fNe = fSv = Zero;
    fSoi = fNei = fSvi = 0;
  }
  // The Saturday and Sunday lines are hidden; key 20 shows their sum.
  AddLine(18, "Práce v sobotu ", fSo, fSoi, false);
  AddLine(19, "Práce v neděli", fNe, fNei, false);
  AddLine(20, "Práce o víkendu", fSo + fNe, fSoi + fNei);
  AddLine(21, "Práce ve svátek", fSv, fSvi);
  AddLine(22, "Práce odpoledne", fOdp, fOdpi);
  AddLine(23, "Práce odp. - obed", fOdp - fOdpObed, fOdpObedi);
  AddLine(24, "Práce v noci", fNoc, fNoci);
  AddLine(25, "Práce v noci - oběd", fNoc - fNocObed, fNocObedi);
  // The NPP150 lines are written only when fRidiciPracovnik is set.
  if (fRidiciPracovnik) {
    AddLine(26, "NPP150   ", fNpp150, std::nullopt);
    AddLine(27, "NPP150 - Celkem", fSumNhb150, std::nullopt);
  }

  RResultType &r = fResType;
  r.Gid = g.Gid();
  r.DenBezfondu = B;
  r.Prescas = pre;
  r.PrevedenyPrescas = M;
  r.FoDen = F;
  r.FoPlan = FP;
  r.DenPlusFondy = B + F;
  r.Plan = Plan;
  r.UpravenyPlan = Plan - FP;
  r.Saldo = Saldo;
  r.ObedCelkem = fobedCelkem;
  r.ObedDnu = obi;
  r.PracDnu = obdobi.PracDnu();
  r.FoDeni = foDeni;
  r.FoPlani = foPlani;
  r.OdpracDnu = fOdpracovanychDnu;
  r.Noc = fNoc;
  r.Noci = fNoci;
  r.Gids = g.GidS();
  r.Pr = g.Pr();
  r.Jm = g.Jm();
  r.PID = g.pid();
  r.Psid = g.Psid();
  r.Psids = g.PsidS();
  r.ProplatitPrescas = fProplatitPrescas;
  // This subtracts fund 18's fondSuma as taken in AddBUcet2, unlike key 14, which subtracts the
  // carried balance C.
  r.SaldoCiste = Saldo - fPrevedenyPrescas;

  // OnVari receives the total of key 1 with its count under 10, and weekend work with its count
  // under 11.
  if (OnVari) {
    OnVari(10, A, sci);
    OnVari(11, fSo + fNe, fSoi + fNei);
  }
  // The sums are reset for the next person once everything is written.
  ClearVysledky();
}

// Runs from the constructor and after each person's lines, so each person's lines sum only that
// person's rows.
void TVysledky::ClearVysledky() {
  fStravenky = 0;
  fNoc = fNocObed = fOdp = fOdpObed = Zero;
  fNoci = fNocObedi = fOdpi = fOdpObedi = 0;
  fPrevedenyPrescas = Zero;
  fSoucet = pre = fobed = delta_obed = fobedCelkem = fOdebrany_prescas = Zero;
  obi = sci = 0;
  fStatniSvatek = Zero;
  fStatniSvateki = 0;
  fOdpracovanychDnu = 0;
  fondDen = fondPlan = Zero;
  foDeni = foPlani = 0;
  FPlan = FSaldo = Zero;
  fPrijatyPrescas = Zero;
  fPrevedeneSaldo = fProplatitPrescas = fVymazaneSaldo = Zero;
}

// Resets only some sums; the others rely on ZapisVysledky having cleared them at its end.
void TVysledky::SetZero() {
  fSoucet = pre = fondDen = fondPlan = Zero;
  fStravenky = 0;
}

// Rows must be grouped by GID: each run of equal GIDs is fed and written as one person, and a GID
// that appears again later starts a new run with new lines.
void TVysledky::PrepareGID() {
  memtable::TkbmMemTable &t = *fkTb;
  ControlsDisabled quiet(t);
  t.First();
  if (t.Eof())
    return;
  TGlobal &g = Global();
  auto rowGid = [&t] { return static_cast<int>(t.FieldByName("GID").AsInteger()); };
  g.SetGid(rowGid());
  while (!t.Eof()) {
    for (const int gid = g.Gid(); !t.Eof() && rowGid() == gid; t.Next())
      AddBUcet2();
    ZapisVysledky();
    g.SetGid(rowGid());
  }
  // The table is left on its first row.
  t.First();
}

// The whole table counts as one person: the result lines are emptied first, every row is fed, and
// the cursor returns to where it was.
void TVysledky::Prepare() {
  memtable::TkbmMemTable &t = *fkTb;
  SetZero();
  fkm->EmptyTable();
  const memtable::TBookmark here = t.GetBookmark();
  for (t.First(); !t.Eof(); t.Next())
    AddBUcet2();
  ZapisVysledky();
  t.GotoBookmark(here);
}

// --- Reading back ----------------------------------------------------------------------------

bool TVysledky::FindResult(int gid, int key) {
  return fkm->Locate("GID;Pkey", {int64_t{gid}, int64_t{key}});
}

// Raises EVysledky naming the person and the key when the line is missing.
double TVysledky::MapIdxToDouble(int gid, int key) {
  if (!FindResult(gid, key))
    throw EVysledky(rtl::Format("V tabulce vysledky neni radek Gid=%d, Pkey=%d", {gid, key}));
  return fkm->FieldByName("Value").AsFloat();
}

void TVysledky::GetRestructure(int AGid, RResultType &OResType) {
  if (!fkm->Locate("GID", {int64_t{AGid}}))
    throw rtl::Exception(rtl::Format("Osoba s Gid=%d neexistuje v tabulce vysledky", {AGid}));
  OResType.Gid = AGid;
  double *const figures[] = {
      &OResType.DenBezfondu, &OResType.Prescas,      &OResType.PrevedenyPrescas,
      &OResType.FoDen,       &OResType.FoPlan,       &OResType.DenPlusFondy,
      &OResType.Plan,        &OResType.UpravenyPlan, &OResType.Saldo,
      &OResType.ObedCelkem};
  // Keys 1 to 10 fill the figures in array order; a missing key leaves its figure as it was.
  int key = 1;
  for (double *figure : figures) {
    if (FindResult(AGid, key))
      *figure = fkm->FieldByName("Value").AsFloat();
    ++key;
  }
  TGlobal &g = Global();
  // Working days come from the context, so the context must be on the same person; otherwise this
  // raises after the figures were already filled.
  if (g.Gid() != AGid)
    throw rtl::Exception(rtl::Format(
        "Ze zadanych udaju nelze zjistit poc. pracovnich dnu gid(%d)<>AGid(%d)", {g.Gid(), AGid}));
  OResType.PracDnu = g.Obdobi().PracDnu();
}

// Every row of table is updated and posted; a person not found gets "Nenalezen" and an empty pid,
// and the joined name ends with a space.
void TVysledky::DoplnJmenaOsob(memtable::TkbmMemTable &table, memtable::TkbmMemTable &persons) {
  for (table.First(); !table.Eof(); table.Next()) {
    const int64_t gid = table.FieldByName("GID").AsInteger();
    if (persons.Locate("GID", {gid})) {
      table.FieldByName("gids").SetAsString(rtl::Format(
          "%s %s %s ", {persons.FieldByName("PR").AsString(), persons.FieldByName("JM").AsString(),
                        persons.FieldByName("TI").AsString()}));
      table.FieldByName("pid").SetAsString(persons.FieldByName("PID").AsString());
    } else {
      table.FieldByName("gids").SetAsString("Nenalezen");
      table.FieldByName("pid").SetAsString("");
    }
    table.Post();
  }
}

// Fills names into the cross table; it raises as Cro does when no cross table is connected.
void TVysledky::DoplnJmenaOsob_RozpisSmen(memtable::TkbmMemTable &persons) {
  DoplnJmenaOsob(Cro(), persons);
}

} // namespace engine
