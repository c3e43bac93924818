// The cross table: its fields and display texts, the kind of a day, and how a day or a shift is
// split over the columns of the kinds of day.
#include "engine/aFinCros.h"

#include "core/oc.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace engine {

namespace {

using memtable::TFieldType;

// A tiny offset added to whole day numbers before they reach the weekday and holiday functions.
constexpr double Zero = 1e-11;
// Compared at the millisecond, so that a minute made in another precision is still a minute.
constexpr double Minute = 1.0 / 1440;
// Added to each part of a shift before ZDen gets it.
constexpr long double TenSeconds = 10.0L / 86400;
// Prepare clears this index while it adds shifts and sets it again at the end for the readers.
constexpr std::string_view SmIdx = "sm_idx";

constexpr TFieldType Float = TFieldType::ftFloat;
constexpr TFieldType Int = TFieldType::ftInteger;

struct Column {
  const char *name;
  TFieldType type;
  int size = 0;
};

const Column Fields[] = {
    {"Pit", TFieldType::ftAutoInc},
    {"GID", Int},
    {"SM_KEY", Int},
    {"SMS", TFieldType::ftString, 20},
    {"PoPa", Float},
    {"So", Float},
    {"Ne", Float},
    {"Sv", Float},
    {"SmCelkem", Float},
    {"PoPai", Int},
    {"Soi", Int},
    {"Nei", Int},
    {"Svi", Int},
    {"DniCelkem", Int},
    {"PPoPa", Float},
    {"PSo", Float},
    {"PNe", Float},
    {"PSv", Float},
    {"PrCelkem", Float},
    {"PPoPaI", Int},
    {"PSoI", Int},
    {"PNeI", Int},
    {"PSvI", Int},
    {"DniPrCelkem", Int},
};

// These columns show as hours and minutes through getText; the counts and keys show as plain
// numbers.
const char *const TimeFields[] = {"PoPa",  "So",  "Ne",  "Sv",  "SmCelkem",
                                  "PPoPa", "PSo", "PNe", "PSv", "PrCelkem"};

// The kinds of day, each with its columns of worked time and of overtime.
enum class TDruhDne { PoPa, So, Ne, Sv };

struct Columns {
  const char *den, *denI, *pres, *presI;
};

// Each kind names four columns: worked time, its count, overtime, its count. The last return is
// reached only for a value outside the four enumerators.
Columns ColumnsOf(TDruhDne kind) {
  switch (kind) {
  case TDruhDne::PoPa:
    return {"PoPa", "PoPai", "PPoPa", "PPoPaI"};
  case TDruhDne::So:
    return {"So", "Soi", "PSo", "PSoI"};
  case TDruhDne::Ne:
    return {"Ne", "Nei", "PNe", "PNeI"};
  case TDruhDne::Sv:
    return {"Sv", "Svi", "PSv", "PSvI"};
  }
  return {"PoPa", "PoPai", "PPoPa", "PPoPaI"};
}

// The ISO weekday of day d: Monday 1 ... Sunday 7.
int Weekday(int d) { return rtl::DayOfTheWeek(d + Zero); }

// Only the weekday is looked at: Monday to Friday fall to PoPa, and holidays are decided by the
// callers.
TDruhDne WeekdayKind(int d) {
  switch (Weekday(d)) {
  case 6:
    return TDruhDne::So;
  case 7:
    return TDruhDne::Ne;
  default:
    return TDruhDne::PoPa;
  }
}

} // namespace

TCrosTable::TCrosTable(TGlobal *AGlobal)
    : fkCross(std::make_unique<memtable::TkbmMemTable>("kCross")), fGlobal(AGlobal) {
  CreateMeta();
}

// The text handlers are attached after CreateTable, once the fields exist.
void TCrosTable::CreateMeta() {
  for (const Column &column : Fields)
    fkCross->AddFieldDef(column.name, column.type, column.size);
  fkCross->CreateTable();
  for (const char *name : TimeFields)
    fkCross->FieldByName(name).OnGetText = [this](memtable::TField &Sender, std::string &Text,
                                                  bool DisplayText) {
      getText(Sender, Text, DisplayText);
    };
  fkCross->AddIndex(SmIdx, "GID;SM_KEY");
}

void TCrosTable::getText(memtable::TField &Sender, std::string &Text, bool) {
  const double value = Sender.AsFloat();
  // A minute or less shows as empty, in line with AddTo, which ignores such entries.
  Text = rtl::CompareDateTime(value, Minute) <= 0 ? "" : core::FloatToTime(value);
}

void TCrosTable::ClearTable() {
  // Emptying keeps the fields and the index; Open runs only while the table is not yet active, as
  // it is after the constructor.
  fkCross->EmptyTable();
  if (!fkCross->Active())
    fkCross->Open();
}

bool TCrosTable::IsHoliday(int d) { return fGlobal->HolidayTest(d + Zero); }

void TCrosTable::AddTo(std::string_view sumField, std::string_view countField,
                       std::string_view totalField, std::string_view totalCountField,
                       double value) {
  // An entry of a minute or less is dropped whole: neither the sum nor the count changes, so the
  // counts tally only real entries.
  if (rtl::CompareDateTime(value, Minute) <= 0)
    return;
  memtable::TkbmMemTable &t = *fkCross;
  // Both lambdas work on the current row, which the caller must have positioned; one Post at the
  // end stores all four changes.
  auto add = [&t](std::string_view field, double v) {
    memtable::TField &f = t.FieldByName(field);
    f.SetAsFloat(f.AsFloat() + v);
  };
  auto count = [&t](std::string_view field) {
    memtable::TField &f = t.FieldByName(field);
    f.SetAsInteger(f.AsInteger() + 1);
  };
  add(sumField, value);
  count(countField);
  add(totalField, value);
  count(totalCountField);
  t.Post();
}

void TCrosTable::AddToDny(std::string_view sumField, std::string_view countField, double value) {
  AddTo(sumField, countField, "SmCelkem", "DniCelkem", value);
}

void TCrosTable::AddToPrescas(std::string_view sumField, std::string_view countField,
                              double value) {
  AddTo(sumField, countField, "PrCelkem", "DniPrCelkem", value);
}

void TCrosTable::AddDay(int d, double value) {
  const Columns c = ColumnsOf(IsHoliday(d) ? TDruhDne::Sv : WeekdayKind(d));
  AddToDny(c.den, c.denI, value);
}

void TCrosTable::AddWeekday(int d, double value) {
  const Columns c = ColumnsOf(WeekdayKind(d));
  AddToDny(c.den, c.denI, value);
}

void TCrosTable::RozdelDnyPlusPrescas(int AGid, int ADi, double den, double prescas) {
  // The row is found by GID alone, so the month evaluator keeps one row per person whatever its
  // SM_KEY.
  if (!fkCross->Locate("GID", {int64_t{AGid}})) {
    fkCross->Append();
    fkCross->FieldByName("GID").SetAsInteger(AGid);
    fkCross->Post();
  }
  // Both worked time and overtime follow the same kind here, holiday included; AddShiftToTable
  // instead books overtime by weekday even on a holiday.
  const Columns c = ColumnsOf(IsHoliday(ADi) ? TDruhDne::Sv : WeekdayKind(ADi));
  AddToDny(c.den, c.denI, den);
  AddToPrescas(c.pres, c.presI, prescas);
}

void TCrosTable::Prepare(memtable::TkbmMemTable &kVys) {
  kVys.First();
  if (!fkCross->Active())
    fkCross->Open();
  // No index is set while shifts are added; sm_idx is set again after the loop so that readers
  // walk the rows by person and shift.
  fkCross->SetIndexName("");
  // Only the first row's GID is checked against the context; every shift below is booked under the
  // context's GID, not the row's.
  if (!kVys.IsEmpty()) {
    const int gid = static_cast<int>(kVys.FieldByName("GID").AsInteger());
    if (gid != fGlobal->Gid())
      throw rtl::Exception(rtl::Format(
          "Neni spravne nastaven radek kVys fGlobal.gid(%d)<>kVys.gid(%d)", {fGlobal->Gid(), gid}));
  }
  for (; !kVys.Eof(); kVys.Next()) {
    const int sm_key = static_cast<int>(kVys.FieldByName("SM_KEY").AsInteger());
    // A key of 0 or less marks a row without a shift.
    if (sm_key <= 0)
      continue;
    RDen rozpis;
    rozpis.den = kVys.FieldByName("DEN").AsFloat();
    rozpis.prescas = kVys.FieldByName("PRESCAS").AsFloat();
    rozpis.ksBefMid = kVys.FieldByName("KsBeforeMidnight").AsFloat();
    rozpis.ksAftMid = kVys.FieldByName("KsAfterMidnight").AsFloat();
    AddShiftToTable(static_cast<int>(kVys.FieldByName("DI").AsInteger()), sm_key, fGlobal->Gid(),
                    kVys.FieldByName("SMS").AsString(), rozpis);
  }
  fkCross->SetIndexName(SmIdx);
}

void TCrosTable::SetOrCreate(int sm_key, int gid, std::string_view sms) {
  // An existing row is reused, so its SMS stays as it was first written.
  if (fkCross->Locate("SM_KEY;GID", {int64_t{sm_key}, int64_t{gid}}))
    return;
  fkCross->Insert();
  fkCross->FieldByName("SM_KEY").SetAsInteger(sm_key);
  fkCross->FieldByName("SMS").SetAsString(sms);
  fkCross->FieldByName("GID").SetAsInteger(gid);
  fkCross->Post();
  // The check after Post confirms that the current row is the new one, since the adding that
  // follows writes to whatever row is current.
  if (fkCross->FieldByName("GID").AsInteger() != gid ||
      fkCross->FieldByName("SM_KEY").AsInteger() != sm_key)
    throw rtl::Exception(
        rtl::Format("Neni vybran pozadovany radek GID %d a sm_key %d", {gid, sm_key}));
}

void TCrosTable::AddShiftToTable(int ADi, int sm_key, int gid, std::string_view sms,
                                 const RDen &rozpis) {
  SetOrCreate(sm_key, gid, sms);
  // A shift crosses midnight only when both parts are above a minute; a shift with a tiny part on
  // one side is treated as one day.
  const bool crosses = rtl::CompareDateTime(rozpis.ksBefMid, Minute) > 0 &&
                       rtl::CompareDateTime(rozpis.ksAftMid, Minute) > 0;
  long double b = rozpis.ksBefMid + TenSeconds;
  long double a = rozpis.ksAftMid + TenSeconds;
  // With lunch deduction on for cross splits, the parts come from OdectiObedMid applied to a copy,
  // so rozpis itself stays unchanged.
  if (fGlobal->OdectiObed() && fGlobal->OdectiObedCros()) {
    RDen split = rozpis;
    fGlobal->OdectiObedMid(split);
    b = split.bef + TenSeconds;
    a = split.aft + TenSeconds;
  }
  const double before = static_cast<double>(fGlobal->ZDen(b));
  const double after = static_cast<double>(fGlobal->ZDen(a));
  const double whole = before + after;
  if (fGlobal->NocPrichod()) {
    // Arrival-day mode: Monday to Thursday the whole shift stays on its day; from Friday on the
    // part after midnight goes to the next day.
    if (Weekday(ADi) <= 4) {
      AddDay(ADi, whole);
    } else {
      AddDay(ADi, before);
      AddDay(ADi + 1, after);
    }
  } else if (!crosses) {
    AddDay(ADi, whole);
  } else if (IsHoliday(ADi)) {
    AddWeekday(ADi - 1, before);
    AddToDny("Sv", "Svi", after);
  } else if (IsHoliday(ADi - 1)) {
    AddToDny("Sv", "Svi", before);
    AddWeekday(ADi, after);
  } else {
    // Neither day is a holiday: each part goes by its own weekday, so a shift recorded on Sunday
    // puts Saturday's part in So and Sunday's part in Ne.
    AddWeekday(ADi - 1, before);
    AddWeekday(ADi, after);
  }
  // Overtime goes to the weekday column of ADi, even when ADi is a holiday.
  const Columns c = ColumnsOf(WeekdayKind(ADi));
  AddToPrescas(c.pres, c.presI, rozpis.prescas);
}

} // namespace engine
