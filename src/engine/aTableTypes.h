// The day-row table kTb, in which an evaluation leaves its result day by day for one person and
// one period, and the codes its rows carry: the influence and error codes of vliv and PRIZNAK, the
// row kinds in bUcet, bEdit and PrazdnyDen, the order of a day's rows (POMKEY) and the marks of
// REZ. The evaluators write the rows; the monthly results, the attendance grid and the export
// read them.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/memtable/memtable.h"

namespace engine {

// The number a code is stored as in its field.
template <class E>
requires std::is_enum_v<E>
constexpr int Ord(E code) { return static_cast<int>(code); }

// Influences of a probe (vliv) and error codes of error rows (PRIZNAK).
enum class TAkce : int {
  BezVlivu = 0,
  Prichod = 1,
  Odchod = 2,
  Sluzebni = 3,
  Chybi_Odchod = 4,
  Chybi_Prichod = 5,
  Vsechno_bez_vlivu = 6,
  Odchod_Mimo_Rozsah = 7,
  Zadny_Par = 8,
  Smena_mimo_kalendar = 9,
  Smena_neukoncena = 10,
  Vymaz_FinSaldo = 11,
  Balast12 = 12,
  Balast13 = 13,
  Balast14 = 14,
  Balast15 = 15,
  Balast16 = 16,
  Balast17 = 17,
  Balast18 = 18,
  Balast19 = 19,
  FSluzebne = 20,
  FDovolena = 21,
  FNemoc = 22,
  FLekar = 23,
  FJine = 24,
};

// Row kinds in bUcet. Punch rows, error rows, empty-day rows and fund entries that do not count
// leave it empty.
enum class TUcet : int {
  DayTotal = 1,
  CountedFund = 2, // also the carry-over row and the fund rows of the shift evaluator
  LunchFund = 3,
  ComputedFund = 4, // made by the automatic funds; the monthly results count it like 2
  CreditedHoliday = 5,
  Printed = 6, // chosen by the month evaluator to show a day that has no other visible row
};

// bEdit as the month evaluator's pairing writes it: the departure that closes a pair, and the
// error rows. The shift evaluator writes further codes of its own.
enum class TEditKind : int {
  ClosesPair = 1,
  MissingArrival = 2,   // Chybi_Prichod
  MissingDeparture = 3, // Chybi_Odchod
  OnlyPasses = 4,       // Vsechno_bez_vlivu
  NoPair = 5,           // Zadny_Par
};

// PrazdnyDen: any value above 0 puts the row through the print filter. The month evaluator writes
// 0 on holiday rows that credit time and on the carry-over row; other rows leave it empty.
enum class TPrazdnyDen : int {
  EmptyDay = 1,   // a day without punches and without counted funds
  OnlyRow = 2,    // shift evaluator: the only row of its day
  MadeVisible = 4 // shift evaluator: the row its print marks show for a day with no visible row
};

// Where a row stands among the rows of its day under di_idx, by its POMKEY made from its own PKEY.
// Rows with equal POMKEY keep their PKEY order. Vsechno_bez_vlivu error rows get no POMKEY at all
// and so come first in their day.
enum class TPomKey {
  Punch,        // PKEY*10: punch rows and empty-day rows
  AfterPunch,   // PKEY*10+1: fund rows, Chybi_Odchod and Zadny_Par error rows
  DayTotal,     // PKEY*10+9: day totals
  BeforeCloser, // PKEY*10-11: a Chybi_Prichod row lands just before the departure appended
                // right before it
  OwnKey,       // PKEY: holiday and carry-over rows, ahead of every other keyed row of the day
};

constexpr int64_t PomKey(TPomKey kind, int64_t pkey) {
  switch (kind) {
  case TPomKey::Punch:
    return pkey * 10;
  case TPomKey::AfterPunch:
    return pkey * 10 + 1;
  case TPomKey::DayTotal:
    return pkey * 10 + 9;
  case TPomKey::BeforeCloser:
    return pkey * 10 - 11;
  case TPomKey::OwnKey:
    return pkey;
  }
  return pkey;
}

// REZ of a struck-out record is this plus the number of the user who struck it; a user number may
// be any 32-bit value, so REZ is a 64-bit field.
inline constexpr int64_t RezStruck = 30000;
// REZ on fund rows whose amount counts negatively.
inline constexpr int64_t RezNegativeFund = 29999;

// The index of a person's days, each day's rows in their order, and the index by row number.
inline constexpr std::string_view DiIdx = "di_idx";
inline constexpr std::string_view PkeyIdx = "pkey_idx";

// Shows one or more rows of every day: totals, counted funds, holidays, chosen and empty-day rows.
inline constexpr std::string_view PrintFilter =
    "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)";

// Gives the table the fields of kTb, in their order, with the indexes di_idx and pkey_idx, and
// opens it empty in physical order. Whatever structure, indexes, filter and rows the table had are
// dropped. A table attached to kTb takes the structure from it and needs no call of its own.
void CreatekTb(memtable::TkbmMemTable &kTb);

} // namespace engine
