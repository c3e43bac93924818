/*
 * Keeps a person's SALDO rows (the monthly balance and compensatory-leave hours) in fkSaldo,
 * reading through OnDataSet and writing through fOnSql. GetComplexSaldo sets the person and month
 * and loads a window of four earlier months plus the evaluated one. It deletes duplicate month
 * rows, rebooks the evaluated month's leave withdrawals from REGISTER in RecalcRezi, then fills
 * RComplexSaldo. Radek positions on a month's row and may create it in memory only. SaveResult and
 * the NH writers then update stored rows or insert the new one. fRowsGid/fRowsFrom say whose
 * window is loaded, and fNhCor* say which month the rebooked sum belongs to.
 */
#include "engine/aPrevodSalda.h"

#include <vector>

#include "core/aMsgCentral.h"
#include "core/nc.h"
#include "core/oc.h"
#include "platform/log/log.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace engine {

using memtable::TFieldType;
using memtable::TkbmMemTable;

namespace {

// Written instead of zero for rebooked withdrawals, in memory and in SQL alike; it also starts
// each withdrawal sum.
constexpr double Zero = 1e-11;

// The person's rows from a month on. Of several rows of one month the newest comes first, and is
// the one kept.
const char *const WindowSql =
    "select SALDO.PKEY AS FKEY, SALDO.GID,SALDO.MFROM,SALDO.YEAR_FROM,SALDO.SALDO,SALDO.LCK, "
    "SALDO.NHB150, SALDO.SALBRUT,SALDO.COR,SALDO.SALNET,SALDO.YM,SALDO.NHBRUT,SALDO.NHCOR,"
    "SALDO.NhNet,SALDO.NhSum, PERSON.PR,PERSON.JM,PERSON.PID,GROUPS.PS AS SKUPINA,GROUPS.ID AS "
    "PSID from SALDO left join person ON saldo.gid=person.gid left join GROUPS on "
    "saldo.gid=person.gid and groups.id=person.ps where YM>=%d  and saldo.gid=%d order by YM, "
    "SALDO.PKEY DESC";

// The window's fields of one month before the evaluated one; month 0 has no balance fields.
struct Slot {
  double RComplexSaldo::*p, RComplexSaldo::*cr, RComplexSaldo::*sn;
  double RComplexSaldo::*nhb, RComplexSaldo::*ncr, RComplexSaldo::*net;
};
using C = RComplexSaldo;
// Ordered oldest first: index 0 is four months before the evaluated month, index 3 the month
// before it, and index 4 the evaluated month, which carries only leave fields.
constexpr Slot Slots[] = {
    {&C::p4, &C::cr4, &C::sn4, &C::nhb4, &C::ncr4, &C::net4},
    {&C::p3, &C::cr3, &C::sn3, &C::nhb3, &C::ncr3, &C::net3},
    {&C::p2, &C::cr2, &C::sn2, &C::nhb2, &C::ncr2, &C::net2},
    {&C::p1, &C::cr1, &C::sn1, &C::nhb1, &C::ncr1, &C::net1},
    {nullptr, nullptr, nullptr, &C::nhb0, &C::ncr0, &C::net0},
};
constexpr int EvaluatedMonthSlot = 4;

// Sends the text to the message centre when the application object exists, and to the log when
// logging is on; either, both or neither may happen.
void Warn(rtl::TObject *sender, const std::string &text) {
  if (core::jStartApplication != nullptr)
    core::jStartApplication->SendMessage(sender, core::TMessageKind::mWarning, text);
  if (si::Enabled())
    si::LogWarning(text);
}

} // namespace

// Drops the day. Example: a day in February 2024 minus 4 gives m-4 = -2, so the result is October
// 2023. MinusDelta 12 from January gives the previous January.
RDate OdectiMesice(int ADi, uint8_t MinusDelta) {
  if (MinusDelta > 12)
    throw rtl::Exception(rtl::Format("Parametr MinusDelta %d v OdectiMesice > 12", {MinusDelta}));
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(ADi, y, m, d);
  if (m - MinusDelta > 0)
    return {static_cast<uint16_t>(y), static_cast<uint8_t>(m - MinusDelta)};
  return {static_cast<uint16_t>(y - 1), static_cast<uint8_t>(m + 12 - MinusDelta)};
}

// Example: {2023,12} plus 1 gives 13, so {2024,1}; a single year wrap is handled.
RDate PrictiMesice(RDate AVal, uint8_t PlusDelta) {
  const int m = AVal.Month + PlusDelta;
  if (m > 12)
    return {static_cast<uint16_t>(AVal.Year + 1), static_cast<uint8_t>(m - 12)};
  return {AVal.Year, static_cast<uint8_t>(m)};
}

// Compares year and month only, as year*100+month, returning -1, 0 or 1.
int CompareDat(RDate A, RDate B) {
  const int a = YMOf(A), b = YMOf(B);
  return a < b ? -1 : a > b ? 1 : 0;
}

// The month before the day's month: a day in January gives 12.
int ComputeMonth(int Adi) { return OdectiMesice(Adi, 1).Month; }

// Example: {2024,3} gives 202403, the form used by SALDO.YM.
int YMOf(RDate AVal) { return AVal.Year * 100 + AVal.Month; }

TPrevodSalda::TPrevodSalda() {
  // fkNppView gets one row per REGISTER withdrawal that RecalcRezi collects.
  fkNppView.AddFieldDef("Pit", TFieldType::ftAutoInc);
  fkNppView.AddFieldDef("Gid", TFieldType::ftInteger);
  fkNppView.AddFieldDef("TargetYM", TFieldType::ftInteger);
  fkNppView.AddFieldDef("Year", TFieldType::ftInteger);
  fkNppView.AddFieldDef("Month", TFieldType::ftInteger);
  fkNppView.AddFieldDef("Hours", TFieldType::ftFloat);
  fkNppView.AddFieldDef("Flag", TFieldType::ftString, 5);
  fkNppView.AddFieldDef("Source", TFieldType::ftFloat);
  fkNppView.AddFieldDef("Rezi", TFieldType::ftSmallint);
  fkNppView.AddFieldDef("AYm", TFieldType::ftBoolean);
  fkNppView.CreateTable();
  fkNppView.AddIndex("ym_idx", "GID;TargetYM");

  // fkNppGroupView gets one row per SALDO row listed by GetGroupSaldo.
  fkNppGroupView.AddFieldDef("Pit", TFieldType::ftAutoInc);
  fkNppGroupView.AddFieldDef("Gid", TFieldType::ftInteger);
  fkNppGroupView.AddFieldDef("Jm", TFieldType::ftString, 30);
  fkNppGroupView.AddFieldDef("Pr", TFieldType::ftString, 30);
  fkNppGroupView.AddFieldDef("YM", TFieldType::ftInteger);
  for (const char *name : {"nhBrut", "nhCor", "nhNet"})
    fkNppGroupView.AddFieldDef(name, TFieldType::ftFloat);
  for (const char *name : {"snhBrut", "snhCor", "snhNet"})
    fkNppGroupView.AddFieldDef(name, TFieldType::ftString, 12);
  for (const char *name : {"net4", "net3", "net2", "net1"})
    fkNppGroupView.AddFieldDef(name, TFieldType::ftFloat);
  fkNppGroupView.AddFieldDef("Proplatit", TFieldType::ftBoolean);
  fkNppGroupView.CreateTable();
  fkNppGroupView.AddIndex("ym_idx", "GID;YM");
}

// Reads require OnDataSet and raise without it.
void TPrevodSalda::Select(const std::string &sql, TkbmMemTable &table) {
  if (!OnDataSet)
    throw rtl::Exception("K TPrevodSalda neni pripojen callBack OnDataSet");
  OnDataSet(this, sql, table);
}

// Writes are silently skipped when fOnSql is not connected; GetComplexSaldo, AddSaldo and SaveRow
// check for it before writing.
void TPrevodSalda::Exec(const std::string &sql) {
  if (fOnSql)
    fOnSql(this, sql);
}

void TPrevodSalda::SetDi(int Value) {
  fDi = Value;
  int d = 0;
  rtl::DecodeDate(Value, fYearFrom, fMFrom, d);
  // Example: a day in March 2024 gives fYearFrom 2024, fMFrom 3, fYM 202403.
  fYM = fYearFrom * 100 + fMFrom;
}

// --- The window ---------------------------------------------------------------------------------

void TPrevodSalda::LoadRows(const std::string &sql) {
  // fkm serves as a scratch table for every read; its rows are copied into fkSaldo, replacing what
  // fkSaldo held.
  Select(sql, fkm);
  fkSaldo.Reset();
  fkSaldo.LoadFromDataSet(fkm, memtable::mtcpoStructure);
}

void TPrevodSalda::LoadPerson(int gid, int ym0) {
  LoadRows(rtl::Format(WindowSql, {ym0, gid}));
  // Recorded so Radek knows whether the loaded window covers a person and month; duplicates are
  // deleted right after every load.
  fRowsGid = gid;
  fRowsFrom = ym0;
  DuplicitaMesicu(fkSaldo);
}

RComplexSaldo TPrevodSalda::GetComplexSaldo(int Gid, int Adi) {
  // Required because loading deletes duplicates and RecalcRezi updates rows.
  if (!fOnSql)
    throw rtl::Exception("K TPrevodSalda neni pripojen callBack OnSql");
  fGid = Gid;
  SetDi(Adi);
  // Example: Adi in June 2024 gives start February 2024 and a window of YM>=202402: February to
  // May fill slots 0–3, June is the evaluated month.
  const RDate start = OdectiMesice(Adi, 4);
  LoadPerson(Gid, YMOf(start));
  // Must run before the fill, because the evaluated month's NHCOR and NHNET are read from fkSaldo
  // after this rebooking; the cursor it moves is reset just below.
  RecalcRezi(Gid, start, fYearFrom, fMFrom);

  RComplexSaldo c;
  RDate m = start;
  // Rows are in YM order. A month without a row leaves its slot as RComplexSaldo starts it.
  fkSaldo.First();
  // A month takes the row at the cursor when the row is of that month; a row of a later month
  // waits for its own.
  auto fill = [&](const Slot &s) {
    // CompareWithDataSet skips malformed rows and returns 0 only when the row at the cursor holds
    // month m.
    if (CompareWithDataSet(m) == 0) {
      if (s.p != nullptr) {
        c.*s.p = fkSaldo.FieldByName("SALDO").AsFloat();
        c.*s.cr = fkSaldo.FieldByName("COR").AsFloat();
        c.*s.sn = fkSaldo.FieldByName("SALNET").AsFloat();
      }
      c.*s.nhb = fkSaldo.FieldByName("NHBRUT").AsFloat();
      c.*s.ncr = fkSaldo.FieldByName("NHCOR").AsFloat();
      // Net leave is registered hours less withdrawn hours.
      c.*s.net = c.*s.nhb - c.*s.ncr;
      fkSaldo.Next();
    }
    m = PrictiMesice(m, 1);
  };
  for (int i = 0; i < EvaluatedMonthSlot; ++i)
    fill(Slots[i]);
  c.SaldoFloat = c.p1;
  // With a positive balance in the month before, negative net balances are clamped to zero, and
  // the payout is that balance less the two latest nets. Example: p1=10, sn1=-2, sn2=3 gives sn1=0
  // and proplatit=7.
  if (c.p1 > 0) {
    for (double C::*sn : {&C::sn4, &C::sn3, &C::sn2, &C::sn1})
      if (c.*sn < 0)
        c.*sn = 0;
    c.proplatit = c.p1 - c.sn1 - c.sn2;
  }
  // The leave registered four months ago and not withdrawn is paid out.
  if (c.net4 > 0) {
    c.proplatitNh = c.net4;
    c.proplatitMesic = start.Month;
    c.proplatitRok = start.Year;
  }
  // Only leave fields are taken for the evaluated month; the cursor continues from where the
  // earlier months left it.
  fill(Slots[EvaluatedMonthSlot]);
  fComplexSaldo = c;
  return c;
}

// Compares ABefDat with the first valid row from the cursor on, leaving the cursor on that row. A
// row is valid when YEAR_FROM and MFROM are set, MFROM is 1–12, and YEAR_FROM*100+MFROM equals YM:
// 2024/3 with YM 202403 counts, with YM 202404 it is skipped.
int TPrevodSalda::CompareWithDataSet(RDate ABefDat) {
  for (; !fkSaldo.Eof(); fkSaldo.Next()) {
    memtable::TField &year = fkSaldo.FieldByName("YEAR_FROM");
    memtable::TField &month = fkSaldo.FieldByName("MFROM");
    const int ym = static_cast<int>(fkSaldo.FieldByName("YM").AsInteger());
    if (!year.IsNull() && !month.IsNull() && month.AsInteger() >= 1 && month.AsInteger() <= 12 &&
        year.AsInteger() * 100 + month.AsInteger() == ym)
      return CompareDat(ABefDat, {static_cast<uint16_t>(year.AsInteger()),
                                  static_cast<uint8_t>(month.AsInteger())});
    // A row that names two months: which of them it holds is unknown, so it counts for neither.
    Warn(this, rtl::Format("Saldo PKEY=%d osoby gid=%d: YEAR_FROM/MFROM nesouhlasi s YM=%d, "
                           "radek vynechan",
                           {fkSaldo.FieldByName("FKEY").AsInteger(), fRowsGid, ym}));
  }
  // -2 marks an exhausted window, distinct from -1, 0 and 1; fill treats it as no row.
  return -2;
}

// The window is ordered by YM, then PKEY descending, so the first row of each month is the newest.
// Example: PKEYs 57 and 41 in 202403 keep 57 and delete 41. Bookmarks are collected first and
// deleted after the walk, so deleting does not disturb the loop.
void TPrevodSalda::DuplicitaMesicu(TkbmMemTable &AKSaldo) {
  std::vector<memtable::TBookmark> later;
  int64_t ym = 0;
  for (AKSaldo.First(); !AKSaldo.Eof(); AKSaldo.Next()) {
    const int64_t rowYm = AKSaldo.FieldByName("YM").AsInteger();
    if (rowYm == ym)
      later.push_back(AKSaldo.GetBookmark());
    ym = rowYm;
  }
  for (const memtable::TBookmark &b : later) {
    AKSaldo.GotoBookmark(b);
    Exec(rtl::Format("delete from SALDO where pkey=%d", {AKSaldo.FieldByName("FKEY").AsInteger()}));
    AKSaldo.Delete();
  }
}

void TPrevodSalda::RecalcRezi(int Agid, RDate ABefDat, int CurrYear, int CurrMonth) {
  // REZI names a month of CurrYear; only register rows dated after the first day of ABefDat's
  // month are read.
  Select(rtl::Format("select FONDYRES.NHVOLNO,REGISTER.* from REGISTER inner join FONDYRES on "
                     "FONDYRES.PKEY-20=register.so where GID=%d and Rezi>0 and "
                     "REGISTER.REZ<30000 and DT>'%s' order by REGISTER.REZI,REGISTER.PKEY",
                     {Agid, core::dtp(rtl::EncodeDate(ABefDat.Year, ABefDat.Month, 1))}),
         fkCor);
  fkNppView.EmptyTable();
  // fNhCor, fNhCorGid and fNhCorYM tie the rebooked sum to this person and month; NhCor and Radek
  // check them.
  const int YMc = CurrYear * 100 + CurrMonth;
  fNhCor = Zero;
  fNhCorGid = Agid;
  fNhCorYM = YMc;

  // The month's withdrawals are booked again from nothing: registered and net are equal.
  Exec(rtl::Format("update SALDO set NHCOR='%s',NHNET=NHBRUT where ym=%d and gid=%d",
                   {core::dtp(Zero), YMc, Agid}));
  // create is false here: only an existing row is reset, not made.
  if (Radek(Agid, YMc, false)) {
    fkSaldo.FieldByName("NHCOR").SetAsFloat(Zero);
    fkSaldo.FieldByName("NHNET").SetValue(fkSaldo.FieldByName("NHBRUT").AsValue());
    fkSaldo.Post();
  }

  fkCor.First();
  // Rows are ordered by REZI, so the inner loop consumes one month's group at a time.
  while (!fkCor.Eof()) {
    const int rezi = static_cast<int>(fkCor.FieldByName("REZI").AsInteger());
    const int target = CurrYear * 100 + rezi;
    double sum = Zero;
    for (; !fkCor.Eof() && fkCor.FieldByName("REZI").AsInteger() == rezi; fkCor.Next()) {
      // Rows with another NHVOLNO are consumed but neither listed nor summed.
      if (fkCor.FieldByName("NHVOLNO").AsInteger() != 2)
        continue;
      const double dt = fkCor.FieldByName("DT").AsFloat();
      RViewItem item;
      item.Gid = Agid;
      item.Target = target;
      // Hours take the part of DT after its whole number: DT 45352.25 gives 0.25.
      item.Hours = dt - static_cast<double>(rtl::Trunc(dt));
      item.Flag = "FS602";
      item.Source = dt;
      item.Rezi = rezi;
      item.AYm = target == YMc;
      sum += item.Hours;
      fkNppView.Append();
      fkNppView.FieldByName("Gid").SetAsInteger(item.Gid);
      fkNppView.FieldByName("TargetYM").SetAsInteger(item.Target);
      fkNppView.FieldByName("Year").SetAsInteger(item.Target / 100);
      fkNppView.FieldByName("Month").SetAsInteger(item.Target % 100);
      fkNppView.FieldByName("Hours").SetAsFloat(item.Hours);
      fkNppView.FieldByName("Flag").SetAsString(item.Flag);
      fkNppView.FieldByName("Source").SetAsFloat(item.Source);
      fkNppView.FieldByName("Rezi").SetAsInteger(item.Rezi);
      fkNppView.FieldByName("AYm").SetAsBoolean(item.AYm);
      fkNppView.Post();
    }
    // Groups of other months appear only in the view.
    if (target != YMc)
      continue;
    fNhCor = sum;
    // The month's row is made in memory when the month has none yet: SaveResult stores it.
    Radek(Agid, YMc, true);
    const double net = fkSaldo.FieldByName("NHBRUT").AsFloat() - sum;
    // A memory-only row is not updated here; AddSaldo later writes its NHCOR and NHNET into the
    // insert.
    if (Stored())
      Exec(rtl::Format("update SALDO set NHCOR='%s',NHNET='%s' where pkey=%d",
                       {core::dtp(sum), core::dtp(net), fkSaldo.FieldByName("FKEY").AsInteger()}));
    fkSaldo.FieldByName("NHCOR").SetAsFloat(sum);
    fkSaldo.FieldByName("NHNET").SetAsFloat(net);
    fkSaldo.Post();
  }
  // The view is left ordered by person and target month.
  fkNppView.SetIndexName("ym_idx");
}

// --- Rows of a month ----------------------------------------------------------------------------

// Puts the cursor on the row of person gid and month ym, first loading the person's rows when
// those held are another's or begin later. The row of the person and month last set is made in
// memory when `create` asks for it, at its place by month; it is stored by SaveResult.
bool TPrevodSalda::Radek(int gid, int ym, bool create) {
  // Reloads when another person's rows are held or the window starts after ym.
  if (fRowsGid != gid || fRowsFrom > ym)
    LoadPerson(gid, ym);
  // Drops the group link and filter, so Locate sees every loaded row.
  SetPsid(1);
  if (fkSaldo.Locate("GID;YM", {int64_t{gid}, int64_t{ym}}))
    return true;
  // Only the current person and month (fGid, fYM) may be created.
  if (!create || gid != fGid || ym != fYM)
    return false;
  fkSaldo.First();
  // The new row goes in at its place by YM, keeping the month order that fill and
  // CompareWithDataSet rely on. Its FKEY stays null, so Stored reports it as not in the database.
  while (!fkSaldo.Eof() && fkSaldo.FieldByName("YM").AsInteger() < ym)
    fkSaldo.Next();
  if (fkSaldo.Eof())
    fkSaldo.Append();
  else
    fkSaldo.Insert();
  fkSaldo.FieldByName("GID").SetAsInteger(gid);
  fkSaldo.FieldByName("MFROM").SetAsInteger(fMFrom);
  fkSaldo.FieldByName("YEAR_FROM").SetAsInteger(fYearFrom);
  fkSaldo.FieldByName("YM").SetAsInteger(ym);
  // A month whose withdrawals were just booked again from nothing starts from that reset, so that
  // its first save stores what a later evaluation leaves.
  if (fNhCorGid == gid && fNhCorYM == ym)
    fkSaldo.FieldByName("NHCOR").SetAsFloat(Zero);
  fkSaldo.Post();
  return true;
}

// Whether the current row is in the database, not only in memory.
bool TPrevodSalda::Stored() { return !fkSaldo.FieldByName("FKEY").IsNull(); }

// Values above 40000 raise before any leave figure is written.
void TPrevodSalda::CheckAmount(double value) {
  if (value > 40000)
    throw rtl::Exception(rtl::Format(
        "Nahradni volno odecet nema korektne odebranou datovou cast %s", {core::fToS(value)}));
}

// 0 unless the rebooked sum belongs to the current person and month.
double TPrevodSalda::NhCor() const { return fNhCorGid == fGid && fNhCorYM == fYM ? fNhCor : 0; }

// --- Saving the month ---------------------------------------------------------------------------

void TPrevodSalda::SaveResult(const RResultType &Value) {
  // An existing row gets two updates, and a locked balance keeps its SALDO. A row made in memory
  // is inserted whole.
  PrepareToSave(Value);
  if (Stored()) {
    SaveFloatSaldo(Value.SaldoCiste, Value.ProplatitPrescas);
    if (!fLockSalda)
      ModifySaldo(Value.Saldo);
  } else {
    AddSaldo(fMFrom, Value);
  }
}

// fYM must already be set (by SetDi through GetComplexSaldo); the row of that month is made in
// memory when missing.
void TPrevodSalda::PrepareToSave(const RResultType &Value) {
  fResultType = Value;
  fGid = Value.Gid;
  Radek(fGid, fYM, true);
}

void TPrevodSalda::SaveFloatSaldo(double ASaldo, double ACor) {
  // Example: net 5 and correction 2 give SALBRUT 7.
  const double brut = ASaldo + ACor;
  Exec(rtl::Format("update SALDO set SALBRUT='%s', COR='%s', SALNET='%s' where gid=%d and ym=%d",
                   {core::fToS(brut), core::fToS(ACor), core::fToS(ASaldo), fGid, fYM}));
  fkSaldo.FieldByName("SALBRUT").SetAsFloat(brut);
  fkSaldo.FieldByName("COR").SetAsFloat(ACor);
  fkSaldo.FieldByName("SALNET").SetAsFloat(ASaldo);
  fkSaldo.Post();
}

void TPrevodSalda::ModifySaldo(double ASaldo) {
  Exec(rtl::Format("update SALDO set SALDO='%s' where GID=%d and YM=%d",
                   {core::fToS(ASaldo), fGid, fYM}));
  fkSaldo.FieldByName("SALDO").SetAsFloat(ASaldo);
  fkSaldo.Post();
}

void TPrevodSalda::AddSaldo(int AMFrom, const RResultType &Value) {
  // fYM is year*100+month, so months before January 2015 are refused.
  if (fYM < 201501)
    throw rtl::Exception(
        rtl::Format("Neplatny parametr YM=%d v rutine TprevodSalda.SaveResult", {fYM}));
  if (!fOnSql)
    throw rtl::Exception("K TPrevodSalda neni pripojen callBack OnSql pro spusteni insertu do DB");
  // The new key comes from generator saldo_gen.
  Select("select gen_id(saldo_gen,1) as FKEY from rdb$database", fkm);
  const int64_t key = fkm.FieldByName("FKEY").AsInteger();
  // Leave fields null in memory are inserted as NULL; otherwise the figures left by RecalcRezi and
  // the NH writers go in.
  auto figure = [this](const char *field) {
    memtable::TField &f = fkSaldo.FieldByName(field);
    return f.IsNull() ? std::string("NULL") : "'" + core::fToS(f.AsFloat()) + "'";
  };
  const double brut = Value.SaldoCiste + Value.ProplatitPrescas;
  // One statement: a row of the month that another program stored meanwhile is replaced, or kept
  // when the insert fails.
  Exec(rtl::Format(
      "execute block as begin delete from SALDO where GID=%d and ym=%d; insert into SALDO "
      "(PKEY,GID,MFROM,SALDO,LCK,YEAR_FROM,YM,NHB150,SALBRUT,COR,SALNET,NHBRUT,NHCOR,NHNET) "
      "VALUES (%d,%d,%d,'%s',1,%d,%d,%s,'%s','%s','%s',%s,%s,%s); end",
      {fGid, fYM, key, fGid, AMFrom, core::fToS(Value.Saldo), fYearFrom, fYM, figure("NHB150"),
       core::fToS(brut), core::fToS(Value.ProplatitPrescas), core::fToS(Value.SaldoCiste),
       figure("NHBRUT"), figure("NHCOR"), figure("NHNET")}));
  // With FKEY set, Stored is true, so later saves of this month update instead of inserting.
  fkSaldo.FieldByName("FKEY").SetAsInteger(key);
  fkSaldo.FieldByName("PSID").SetAsInteger(Value.Psid);
  fkSaldo.FieldByName("SKUPINA").SetAsString(Value.Psids);
  fkSaldo.FieldByName("PR").SetAsString(Value.Pr);
  fkSaldo.FieldByName("JM").SetAsString(Value.Jm);
  fkSaldo.FieldByName("PID").SetAsString(Value.PID);
  fkSaldo.FieldByName("MFROM").SetAsInteger(AMFrom);
  fkSaldo.FieldByName("SALDO").SetAsFloat(Value.Saldo);
  fkSaldo.FieldByName("LCK").SetAsInteger(1);
  fkSaldo.FieldByName("SALBRUT").SetAsFloat(brut);
  fkSaldo.FieldByName("COR").SetAsFloat(Value.ProplatitPrescas);
  fkSaldo.FieldByName("SALNET").SetAsFloat(Value.SaldoCiste);
  fkSaldo.Post();
}

// --- Compensatory leave -------------------------------------------------------------------------

bool TPrevodSalda::NhRow(int AGid, int AYM, double value) {
  // Creation happens only for the current person and month; any other missing row is logged and
  // refused.
  if (!Radek(AGid, AYM, true)) {
    if (si::Enabled())
      si::LogMessage(rtl::Format("CHYBA !!!. Nebyl nalezen zaznam gid=%d, AYm=%d", {AGid, AYM}));
    return false;
  }
  CheckAmount(value);
  return true;
}

bool TPrevodSalda::SaveNhRegistrace(int AGid, int AYM, double ANhRegistrace) {
  if (!NhRow(AGid, AYM, ANhRegistrace))
    return false;
  // Example: 8 registered hours with NHCOR 3 gives NHNET 5; memory is always updated, the database
  // only for a stored row.
  const double net = ANhRegistrace - fkSaldo.FieldByName("NHCOR").AsFloat();
  if (Stored())
    Exec(rtl::Format("update SALDO set NHBRUT='%s',NHNET='%s' where gid=%d and ym=%d",
                     {core::fToS(ANhRegistrace), core::fToS(net), AGid, AYM}));
  fkSaldo.FieldByName("NHBRUT").SetAsFloat(ANhRegistrace);
  fkSaldo.FieldByName("NHNET").SetAsFloat(net);
  fkSaldo.Post();
  return false;
}

bool TPrevodSalda::SaveNhCor(int AGid, int AYM, double ANhOdecet) {
  if (!NhRow(AGid, AYM, ANhOdecet))
    return false;
  // Example: NHBRUT 8 with 3 withdrawn gives NHNET 5.
  const double net = fkSaldo.FieldByName("NHBRUT").AsFloat() - ANhOdecet;
  if (Stored())
    Exec(rtl::Format("update SALDO set NHCOR='%s', NHNET='%s' where gid=%d and ym=%d",
                     {core::fToS(ANhOdecet), core::fToS(net), AGid, AYM}));
  fkSaldo.FieldByName("NHCOR").SetAsFloat(ANhOdecet);
  fkSaldo.FieldByName("NHNET").SetAsFloat(net);
  fkSaldo.Post();
  return false;
}

bool TPrevodSalda::SaveNhRegistrace150(int AGid, int AYM, double ANhB150) {
  if (!NhRow(AGid, AYM, ANhB150))
    return false;
  if (Stored())
    Exec(rtl::Format("update SALDO set NHB150='%s' where gid=%d and ym=%d",
                     {core::fToS(ANhB150), AGid, AYM}));
  fkSaldo.FieldByName("NHB150").SetAsFloat(ANhB150);
  fkSaldo.Post();
  return false;
}

void TPrevodSalda::SetNPP150(double Value) {
  // Raises when fGid is not positive or fYM is below 1000.
  if (fGid <= 0 || fYM < 1000)
    throw rtl::Exception("Pred zapsanim NPP150 nastav osobu a den");
  SaveNhRegistrace150(fGid, fYM, Value);
}

double TPrevodSalda::GetNPP150() {
  if (fGid <= 0 || fYM < 1000)
    return 0;
  // The cursor is restored, so a caller walking fkSaldo stays where it was; no row is created.
  const memtable::TBookmark back = fkSaldo.GetBookmark();
  const double value = Radek(fGid, fYM, false) ? fkSaldo.FieldByName("NHB150").AsFloat() : 0;
  fkSaldo.GotoBookmark(back);
  return value;
}

double TPrevodSalda::GetSuma150() {
  // The month's hours held in memory until SaveResult stores the row count as stored.
  double unsaved = 0;
  if (fGid > 0 && fYM >= 1000 && Radek(fGid, fYM, false) && !Stored())
    unsaved = fkSaldo.FieldByName("NHB150").AsFloat();
  // Sums from January of the year through the month: fYM 202406 covers 202401 to 202406.
  Select(rtl::Format(
             "select sum(nhb150) as nhbSum from SALDO where ym>=%d and ym<=%d and  saldo.gid=%d",
             {fYearFrom * 100 + 1, fYM, fGid}),
         fkm);
  fkm.First();
  // An empty result counts as 0.
  return (fkm.Eof() ? 0 : fkm.FieldByName("NHBSUM").AsFloat()) + unsaved;
}

// --- Not called by the programs -----------------------------------------------------------------

void TPrevodSalda::SaveNhOdecet(int AGid, double ANHOdecet, int ARezi) {
  // ARezi is a month of fYearFrom's year; a value of zero or less does nothing.
  if (ARezi <= 0)
    return;
  const int ym = fYearFrom * 100 + ARezi;
  if (!Radek(AGid, ym, false))
    throw rtl::Exception(rtl::Format(
        "SaveNhOdecet. Pro osobu GID=%d a YM=%d neni v tabulce SALDO zaznam", {AGid, ym}));
  CheckAmount(ANHOdecet);
  if (Stored())
    Exec(rtl::Format("update SALDO set NHCOR='%s' where gid=%d and ym=%d",
                     {core::fToS(ANHOdecet), AGid, ym}));
  fkSaldo.FieldByName("NHCOR").SetAsFloat(ANHOdecet);
  fkSaldo.Post();
}

double TPrevodSalda::GetSaldo(int Gid, int MFrom) {
  // -1 when nothing is loaded or no row matches; only GID and MFROM are matched, not the year.
  if (!fkSaldo.Active())
    return -1;
  SetPsid(1);
  return fkSaldo.Locate("GID;MFROM", {int64_t{Gid}, int64_t{MFrom}})
             ? fkSaldo.FieldByName("SALDO").AsFloat()
             : -1;
}

// Uses the month before ADi's month.
double TPrevodSalda::GetSaldo(int ADi) { return GetSaldo(fGid, ComputeMonth(ADi)); }

void TPrevodSalda::LoadTabSaldo() {
  if (!OnDataSet)
    throw rtl::Exception("TprevodSalda.LoadTabSaldo, neni pripojen DataSet");
  LoadRows("select SALDO.GID,SALDO.MFROM,SALDO.SALDO,SALDO.NHBRUT,SALDO.LCK,PERSON.PR,PERSON.JM,"
           "PERSON.PID,GROUPS.PS AS SKUPINA,GROUPS.ID AS PSID from SALDO left join person ON "
           "saldo.gid=person.gid left join GROUPS on saldo.gid=person.gid and "
           "groups.id=person.ps ");
  // No window is now held, so the next Radek loads the person's rows again.
  fRowsGid = -1;
  fkSaldo.AddIndex("gidIdx", "GID;MFROM", memtable::ixCaseInsensitive);
}

bool TPrevodSalda::GetGroupSaldo(int /*APsid: every group's persons are listed*/, int Adi) {
  SetDi(Adi);
  TkbmMemTable rows("GroupSaldo");
  // Lists rows with a net leave beyond ±0.001 from four months before Adi, for every group.
  Select(rtl::Format(" select GROUPS.ps, PERSON.PR,PERSON.JM, SALDO.* from SALDO  inner join "
                     "PERSON ON PERSON.GID=SALDO.gid  inner join GROUPS ON GROUPS.ID=PERSON.PS  "
                     "where YM>=%d and (nhnet>0.001 or nhNet<-0.001) order by YM,gid ",
                     {YMOf(OdectiMesice(Adi, 4))}),
         rows);
  fkNppGroupView.EmptyTable();
  const int today = static_cast<int>(rtl::Trunc(Now()));
  for (rows.First(); !rows.Eof(); rows.Next()) {
    // Each call replaces fkSaldo, fGid and the month from SetDi with this person and today's
    // month.
    const RComplexSaldo c =
        GetComplexSaldo(static_cast<int>(rows.FieldByName("GID").AsInteger()), today);
    fkNppGroupView.Append();
    for (const char *name : {"Gid", "Jm", "Pr", "YM"})
      fkNppGroupView.FieldByName(name).SetValue(rows.FieldByName(name).AsValue());
    for (const char *name : {"nhBrut", "nhCor", "nhNet"}) {
      const double hours = rows.FieldByName(name).AsFloat();
      fkNppGroupView.FieldByName(name).SetAsFloat(hours);
      fkNppGroupView.FieldByName(std::string("s") + name).SetAsString(core::FloatToTime(hours));
    }
    fkNppGroupView.FieldByName("net4").SetAsFloat(c.net4);
    fkNppGroupView.FieldByName("net3").SetAsFloat(c.net3);
    fkNppGroupView.FieldByName("net2").SetAsFloat(c.net2);
    fkNppGroupView.FieldByName("net1").SetAsFloat(c.net1);
    fkNppGroupView.Post();
  }
  return true;
}

double TPrevodSalda::GetPersonSaldo(int /*Gid*/, int /*Adi*/) { return 0; }

void TPrevodSalda::SaveRow() {
  if (!fOnSql)
    throw rtl::Exception(
        "K TSaldoDeltaHandler neni pripojen callBack OnSql pro spusteni insertu do DB");
  // Writes SALDO and LCK of the current row, matched by its gid and ym.
  Exec(rtl::Format("update SALDO set SALDO='%s', LCK=%d where gid=%d and ym=%d",
                   {core::fToS(fkSaldo.FieldByName("SALDO").AsFloat()),
                    fkSaldo.FieldByName("LCK").AsInteger(), fkSaldo.FieldByName("GID").AsInteger(),
                    fkSaldo.FieldByName("YM").AsInteger()}));
}

void TPrevodSalda::SaveGid() {
  // Takes the first row Locate finds for fGid.
  if (!fkSaldo.Locate("GID", {int64_t{fGid}}))
    throw rtl::Exception(rtl::Format("TPrevodSalda.SaveGid Saldo pro gid=%d neexistuje", {fGid}));
  SaveRow();
}

void TPrevodSalda::SaveChanges() {
  // The filter is switched off so every row is written, then restored.
  const bool filtered = fkSaldo.Filtered();
  fkSaldo.SetFiltered(false);
  for (fkSaldo.First(); !fkSaldo.Eof(); fkSaldo.Next())
    SaveRow();
  fkSaldo.SetFiltered(filtered);
}

void TPrevodSalda::SetPsid(int Value) {
  fkSaldo.SetFiltered(false);
  // Values of 1 or less detach fkSaldo from the group. Larger values need that PSID in fkGroup,
  // and they restrict fkSaldo to the group's rows through the master-detail link. The filter is
  // switched off in every case.
  if (Value <= 1) {
    fkSaldo.SetMasterSource(nullptr);
    return;
  }
  fPsid = Value;
  if (fkGroup == nullptr || !fkGroup->Locate("PSID", {int64_t{Value}}))
    throw rtl::Exception(rtl::Format("požadovaný psid=%d skupiny není k dispozici", {Value}));
  fkSaldo.SetIndexName("");
  fkSaldo.SetMasterSource(fkGroup);
  fkSaldo.SetMasterFields("PSID");
  fkSaldo.SetDetailFields("PSID");
}

void TPrevodSalda::SetPsidMfrom(int APsid, int AFrom) {
  fkSaldo.SetFilter(rtl::Format("MFROM=%d", {AFrom}));
  // Only a positive AFrom replaces fMFrom.
  if (AFrom > 0)
    fMFrom = AFrom;
  SetPsid(APsid);
}

void TPrevodSalda::SetSkupina(bool ShowFullGroup) {
  fSkupina = ShowFullGroup;
  // A full group filters by month only; otherwise the current person is filtered as well.
  SetFullFilter(ShowFullGroup ? -1 : fGid, fMFrom);
}

void TPrevodSalda::SetSkupinaAll(bool Value) {
  SetPsid(Value ? -1 : fPsid);
  SetFullFilter(Value ? -1 : fGid, fMFrom);
}

void TPrevodSalda::SetFullFilter(int AGid, int AFrom) {
  fkSaldo.SetFiltered(false);
  // A month of 0 or less leaves fkSaldo unfiltered; a negative AGid filters by month only. The
  // cursor ends on the first visible row.
  if (AFrom <= 0)
    return;
  fkSaldo.SetFilter(AGid >= 0 ? rtl::Format("(MFROM=%d) and (GID=%d)", {AFrom, AGid})
                              : rtl::Format("MFROM=%d", {AFrom}));
  fkSaldo.SetFiltered(true);
  fkSaldo.First();
}

} // namespace engine
