// Helpers shared by the source files of the shift evaluator: the small durations it measures
// with, reading a number from the current row of a table (a null reads as 0), and marking a step
// in ravk's diagnostic log.
#pragma once

#include <cstdint>

#include "platform/log/log.h"
#include "platform/memtable/memtable.h"

namespace engine::shiftcommon {

inline constexpr double Zero = 1e-11;
inline constexpr double Sekunda = 1.0 / 86400;
inline constexpr double CtvrtMinuta = 15 * Sekunda;
inline constexpr double PulMinuta = 30 * Sekunda;
inline constexpr double Minuta = 60 * Sekunda;
inline constexpr double PetMinut = 5 * Minuta;
inline constexpr double Hour = 1.0 / 24;

inline double Float(memtable::TkbmMemTable &table, const char *field) {
  return table.FieldByName(field).AsFloat();
}
inline int64_t Int(memtable::TkbmMemTable &table, const char *field) {
  return table.FieldByName(field).AsInteger();
}

// Writes the step to the diagnostic log, which only ravk switches on.
inline void Log(const char *text) {
  if (si::Enabled())
    si::LogMessage(text);
}

} // namespace engine::shiftcommon
