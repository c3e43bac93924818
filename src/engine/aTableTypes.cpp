// The structure of the day-row table kTb: its fields in their declared order and spelling, and
// its stored indexes.
#include "engine/aTableTypes.h"

namespace engine {

namespace {

using memtable::TFieldType;

// One field definition of kTb. Size matters only for string and byte fields and stays 0 for the
// rest. Required is true only where a row passes it, here PKEY and GID. Initial, label and format
// go to the definition's Default, DisplayLabel and DisplayFormat; left out, they are an empty
// value and empty texts.
struct Column {
  const char *name;
  TFieldType type;
  int size = 0;
  bool required = false;
  memtable::Value initial = {};
  const char *label = "";
  const char *format = "";
};

// Short names for the field types, so each row of Fields fits on one line; PKEY and CAS name their
// types in full.
constexpr TFieldType Int = TFieldType::ftInteger;
constexpr TFieldType Small = TFieldType::ftSmallint;
constexpr TFieldType Word = TFieldType::ftWord;
constexpr TFieldType Bool = TFieldType::ftBoolean;
constexpr TFieldType Float = TFieldType::ftFloat;
constexpr TFieldType Stamp = TFieldType::ftDateTime;
constexpr TFieldType Time = TFieldType::ftTime;
constexpr TFieldType Text = TFieldType::ftString;

// The order of this array is the field order of kTb. Positional rows give name, type, size and
// required. The rows for eTime, fondindex and fondsuma2 use designated initializers to reach
// initial, label or format; fondindex is the only field with a default, -1.
const Column Fields[] = {
    {"PKEY", TFieldType::ftAutoInc, 0, true},
    {"PomKey", Int},
    {"ord", Int},
    {"DI", Int},
    {"bUcet", Small},
    {"CISLOVTYDNU", Small},
    {"PRAZDNYDEN", Small},
    {"bEdit", Word},
    {"MarkStart", Bool},
    {"markStop", Bool},
    {"DENVTYDNU", Text, 3},
    {"GID", Int, 0, true},
    {"PRICHODS", Text, 10},
    {"ODCHODS", Text, 10},
    {"SOUCETS", Text, 20},
    {"DENS", Text, 20},
    {"PRESCASS", Text, 20},
    {"TLD", Text, 50},
    {"SONDA", Text, 50},
    {.name = "eTime", .type = Time, .format = "HH:mm"},
    {"vliv", Small},
    {"TYPDNE", Small},
    {"PRIZNAK", Small},
    {"EDIT", Small},
    {"PRICHOD", Float},
    {"ODCHOD", Float},
    {"ksoucet", Stamp},
    {"OMP", Time},
    {"SOUCET", Float},
    {"SOUCET_PLUS_FONDY", Float},
    {"soucetBF", Float},
    {"DEN", Float},
    {"DT", Float},
    {"CAS", TFieldType::ftBytes, 15},
    {"FKEY", Int},
    {"CHECK", Small},
    {"SMENA", Small},
    {"SMENAS", Text, 20},
    {"SmShort", Text, 10},
    {"TID", Small},
    // Declared a small integer where it was first defined, which cannot hold 30000 plus a user
    // number above 2767, let alone any user number the users table allows.
    {"REZ", TFieldType::ftLargeint},
    {"SP", Small},
    {"ZACDNE", Small},
    {"SO", Small},
    {"soucet_ke_dnu", Float},
    {"plan_ke_dnu", Float},
    {"saldo_ke_dnu", Float},
    {"csaldo_ke_dnu", Float},
    {.name = "fondindex", .type = Small, .initial = int64_t{-1}},
    {.name = "fondsuma2", .type = Time, .label = "fsuma", .format = "HH:mm"},
    {"editoval", Text, 20},
    {"PRESCAS", Float},
    {"poznamka", Text, 100},
    {"JePoznamka", Small},
    {"bUcetAles", Small},
    {"GIDS", Text, 30},
    {"PPKEY", Int},
    {"POKEY", Int},
    {"PTID", Int},
    {"OTID", Int},
    {"PSO", Int},
    {"OSO", Int},
    {"PSP", Int},
    {"OSP", Int},
    {"fondPricitani", Small},
    {"PDT", Stamp},
    {"ODT", Stamp},
    {"fondComp", Bool},
    {"PDTi", Word},
    {"ODTi", Word},
    {"SOUCETi", Word},
    {"DENi", Word},
    {"PRESCASi", Int},
    {"PRESCAS_ORIG", Float},
    {"PRESCAS_ORIGi", Word},
    {"DEN_ORIG", Float},
    {"DEN_ORIGi", Word},
    {"MIMO_SMENU", Float},
    {"MIMO_SMENUi", Int},
    {"OBED", Float},
    {"OBEDi", Int},
    {"bPrint", Small},
    {"foDen", Float},
    {"foPlan", Float},
    {"delta_obed", Float},
    {"URIZNUTY_PRESCAS", Float},
    {"celkem_delta", Float},
    {"bObed", Float},
    {"plan_den", Stamp},
    {"JeNoc", Bool},
    {"Noc", Float},
    {"NocMinObed", Float},
    {"NocObed", Float},
    {"NocObedI", Int},
    {"NocObedMimo", Float},
    {"NocObedMimoI", Int},
    {"JeOdp", Bool},
    {"Odp", Float},
    {"OdpMinObed", Float},
    {"odpObed", Float},
    {"OdpObedI", Small},
    {"odpObedMimo", Small},
    {"obed_narok", Small},
    {"stravenka", Bool},
    {"fondStravenka", Small},
    {"IsFondTrigger", Int},
    {"BookIndex", Int},
    {"bixDoch", Int},
    {"SCBeforeMidnight", Float},
    {"ScAfterMidnight", Float},
    {"ksBeforeMidnight", Float},
    {"ksAfterMidnight", Float},
    {"obBefMid", Float},
    {"obAFtMid", Float},
    {"BefMid", Float},
    {"AftMid", Float},
    {"fondSuma", Float},
    {"PlacenyPrescas", Bool},
    {"nhvolno", Small},
    {"nhRezI", Int},
};

} // namespace

void CreatekTb(memtable::TkbmMemTable &kTb) {
  // Reset comes before the first AddFieldDef, so the field list starts empty and ends up exactly
  // in the order of Fields.
  kTb.Reset();
  for (const Column &field : Fields) {
    // The definition just added is completed through the returned reference before the next field
    // is added.
    memtable::TFieldDef &def = kTb.AddFieldDef(field.name, field.type, field.size, field.required);
    def.Default = field.initial;
    def.DisplayLabel = field.label;
    def.DisplayFormat = field.format;
  }
  // The indexes are added once the table exists, on fields it now has.
  kTb.CreateTable();
  // di_idx orders by person, then day, then POMKEY, then PKEY. Example: for PKEY 7, a punch row
  // has POMKEY 70, a fund row 71 and a day total 79, so on the same day they sort in that order.
  kTb.AddIndex(DiIdx, "GID;DI;POMKEY;PKEY");
  // Looks a row up by its own number.
  kTb.AddIndex(PkeyIdx, "PKEY");
}

} // namespace engine
