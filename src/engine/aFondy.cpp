// The fund sums: the sum table with its display texts, the kind of a fund from its definition and
// the split of each entry by the type of its day.
#include "engine/aFondy.h"

#include <cmath>

#include "core/oc.h"
#include "engine/global.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"

namespace engine {

namespace {

using memtable::TFieldType;

// Starting value of sum, so an empty sum table gives 1e-11 rather than 0.
constexpr double Zero = 1e-11;
// One minute as a day fraction, 1/1440, about 0.000694; shorter times are shown as empty text.
constexpr double Minute = 1.0 / 1440;
constexpr std::string_view FondIdx = "fond_idx";

// One column of the sum table; visible and tag are copied onto its field definition.
struct Column {
  const char *name;
  TFieldType type;
  int size = 0;
  bool visible = true;
  int tag = 0;
};

constexpr TFieldType Float = TFieldType::ftFloat;
constexpr TFieldType Small = TFieldType::ftSmallint;

// Columns ending in i count entries per day type, and columns ending in f hold the amounts divided
// by the context's PrD.
const Column Fields[] = {
    {"Pit", TFieldType::ftAutoInc, 0, true, 1},
    {"FONDINDEX", Small, 0, true, 1},
    {"FONDNAME", TFieldType::ftString, 12},
    {"GID", TFieldType::ftInteger, 0, false, 1},
    {"So", Float},
    {"Ne", Float},
    {"SoNe", Float},
    {"PoPa", Float},
    {"Sv", Float},
    {"Soi", Small},
    {"Nei", Small},
    {"Svi", Small},
    {"SoNei", Small},
    {"PoPai", Small},
    {"Sof", Float},
    {"Nef", Float},
    {"SoNef", Float},
    {"PoPaf", Float},
    {"Svf", Float},
    {"foDen", Float},
    {"foPlan", Float},
    {"foNic", Float, 0, true, 1},
    {"addType", Small, 0, true, 1},
};

// Fields shown as hours and minutes, and fields shown as counts.
const char *const TimeFields[] = {"foDen", "foPlan", "foNic", "PoPa", "SoNe", "So", "Ne", "Sv"};
const char *const CountFields[] = {"PoPai", "Soi", "Nei", "Svi"};

// Maps a stored addType to the total it feeds; a value outside the three kinds falls back to
// foNic.
const char *KindTotal(TFondKind kind) {
  switch (kind) {
  case TFondKind::Nic:
    return "foNic";
  case TFondKind::Den:
    return "foDen";
  case TFondKind::Plan:
    return "foPlan";
  }
  return "foNic";
}

// Works on the current row, so the table must already be in edit.
void AddTo(memtable::TkbmMemTable &table, std::string_view field, double value) {
  memtable::TField &f = table.FieldByName(field);
  f.SetAsFloat(f.AsFloat() + value);
}

void Count(memtable::TkbmMemTable &table, std::string_view field) {
  memtable::TField &f = table.FieldByName(field);
  f.SetAsInteger(f.AsInteger() + 1);
}

} // namespace

// The sum table is built first, then the fund definitions are loaded into a table of their own.
TFondy::TFondy(memtable::TkbmMemTable &Fondy)
    : fFondy(std::make_unique<memtable::TkbmMemTable>("fFondy")) {
  CreateMeta();
  fFondy->LoadFromDataSet(Fondy, memtable::mtcpoStructure | memtable::mtcpoProperties);
  // Without a PrevodSalda column, FondPrevoduSalda keeps its defaults, so JePrevodSalda stays
  // false.
  if (fFondy->FindField("PrevodSalda"))
    GetFondPrevoduSalda();
}

void TFondy::CreateMeta() {
  for (const Column &column : Fields) {
    memtable::TFieldDef &def = fkm->AddFieldDef(column.name, column.type, column.size);
    def.Visible = column.visible;
    def.Tag = column.tag;
  }
  fkm->CreateTable();
  for (const char *name : TimeFields)
    fkm->FieldByName(name).OnGetText = [this](memtable::TField &Sender, std::string &Text,
                                              bool DisplayText) {
      getPartTime(Sender, Text, DisplayText);
    };
  for (const char *name : CountFields)
    fkm->FieldByName(name).OnGetText = [this](memtable::TField &Sender, std::string &Text,
                                              bool DisplayText) {
      getDay(Sender, Text, DisplayText);
    };
  // The descending GID;FONDINDEX index is made current, so that Locate and AddFond use it.
  fkm->AddIndex(FondIdx, "GID;FONDINDEX", memtable::ixDescending);
  fkm->SetIndexName(FondIdx);
}

void TFondy::getPartTime(memtable::TField &Sender, std::string &Text, bool) {
  const double value = Sender.AsFloat();
  // An absolute value under a minute shows nothing; for example 0.0005 (about 43 s) gives "",
  // while 0.25 gives a time.
  Text = rtl::CompareDateTime(std::fabs(value), Minute) < 0 ? "" : core::FloatToTime(value);
}

void TFondy::getDay(memtable::TField &Sender, std::string &Text, bool) {
  const int64_t count = Sender.AsInteger();
  // Zero or negative counts show empty.
  Text = count <= 0 ? "" : std::to_string(count);
}

TFondKind TFondy::DefinitionKind(int fondIndex) {
  if (!fFondy->Locate("PKEY", {int64_t{fondIndex}}))
    throw rtl::Exception(
        rtl::Format("Fond s indexem %d neexistuje. Fond byl vymazan ?", {fondIndex}));
  // Checks run in order: a PRICITEJ_K_FONDU of zero or less gives Nic whatever the other flags
  // say, and a fund with both PLUS_DNY and MINUS_NORMA is Den. fFondy is left on the fund's row,
  // where FillLine reads it.
  if (fFondy->FieldByName("PRICITEJ_K_FONDU").AsInteger() <= 0)
    return TFondKind::Nic;
  if (fFondy->FieldByName("PLUS_DNY").AsInteger() > 0)
    return TFondKind::Den;
  if (fFondy->FieldByName("MINUS_NORMA").AsInteger() > 0)
    return TFondKind::Plan;
  return TFondKind::Nic;
}

void TFondy::FillLine(int gid, int fondIndex) {
  // The kind is looked up before the existing row is sought, so a fund without a definition raises
  // even when its sum row exists.
  const TFondKind kind = DefinitionKind(fondIndex);
  if (fkm->Locate("GID;FONDINDEX", {int64_t{gid}, int64_t{fondIndex}}))
    return;
  fkm->Append();
  fkm->FieldByName("FONDINDEX").SetValue(fFondy->FieldByName("PKEY").AsValue());
  fkm->FieldByName("FONDNAME").SetValue(fFondy->FieldByName("NAZEV").AsValue());
  fkm->FieldByName("GID").SetAsInteger(gid);
  // The kind is stored on the row, so AddFond chooses the total without reading the definitions
  // again.
  fkm->FieldByName("addType").SetAsInteger(static_cast<int>(kind));
  fkm->Post();
}

void TFondy::AddFond(int gid, int fondIndex, int di, double Value) {
  // Funds 19 and below return before the context is checked, so they never raise.
  if (fondIndex <= 19)
    return;
  if (!fGlobal)
    throw rtl::Exception("Global je nil");
  fkm->SetIndexName(FondIdx);
  if (!fkm->Locate("GID;FONDINDEX", {int64_t{gid}, int64_t{fondIndex}}))
    FillLine(gid, fondIndex);
  memtable::TkbmMemTable &t = *fkm;
  t.Edit();
  // For example, a Den fund with Value 0.25 adds 0.25 to foDen and nothing to foPlan or foNic.
  AddTo(t, KindTotal(static_cast<TFondKind>(t.FieldByName("addType").AsInteger())), Value);
  // For example, with PrD at 1/3 (8 h), an entry of 0.25 (6 h) gives 0.75.
  const double f = static_cast<double>(Value / fGlobal->PrD());
  // Saturdays and Sundays go into their own column and also into SoNe; Vikend, Dovol and
  // Kalendarni days add only to the kind total.
  switch (fGlobal->DayType2(di)) {
  case TypDne::Pracovni:
    AddTo(t, "PoPa", Value);
    Count(t, "PoPai");
    AddTo(t, "PoPaf", f);
    break;
  case TypDne::Svatek:
    AddTo(t, "Sv", Value);
    Count(t, "Svi");
    AddTo(t, "Svf", f);
    break;
  case TypDne::Sobota:
    AddTo(t, "SoNe", Value);
    AddTo(t, "So", Value);
    Count(t, "Soi");
    Count(t, "SoNei");
    AddTo(t, "Sof", f);
    AddTo(t, "SoNef", f);
    break;
  case TypDne::Nedele:
    AddTo(t, "SoNe", Value);
    AddTo(t, "Ne", Value);
    Count(t, "Nei");
    Count(t, "SoNei");
    AddTo(t, "Nef", f);
    AddTo(t, "SoNef", f);
    break;
  case TypDne::Vikend:
  case TypDne::Dovol:
  case TypDne::Kalendarni:
    break;
  }
  t.Post();
}

// Covers every row of every person, not just the current one; the bookmark puts the cursor back
// afterwards.
double TFondy::sum(std::string_view FieldName) {
  const memtable::TBookmark here = fkm->GetBookmark();
  memtable::TField &field = fkm->FieldByName(FieldName);
  double total = Zero;
  for (fkm->First(); !fkm->Eof(); fkm->Next())
    total += field.AsFloat();
  fkm->GotoBookmark(here);
  return total;
}

void TFondy::Clear() { fkm->EmptyTable(); }

bool TFondy::IsPlusDen(int fondIndex) { return DefinitionKind(fondIndex) == TFondKind::Den; }

bool TFondy::IsMinusPlan(int fondIndex) { return DefinitionKind(fondIndex) == TFondKind::Plan; }

// Reads the first definition whose PrevodSalda is 1; when there is none, only JePrevodSalda is
// reset.
void TFondy::GetFondPrevoduSalda() {
  frFond.JePrevodSalda = false;
  if (!fFondy->Locate("PrevodSalda", {int64_t{1}}))
    return;
  auto flag = [this](std::string_view name) { return fFondy->FieldByName(name).AsInteger() != 0; };
  frFond.plus_dny = flag("plus_dny");
  frFond.minus_norma = flag("minus_norma");
  frFond.obed_narok = flag("obed_narok");
  frFond.stravenky = flag("stravenky");
  frFond.JePrevodSalda = true;
}

} // namespace engine
