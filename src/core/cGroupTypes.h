// The rounding record of a punch: which group, terminal and probe it came through, and the step
// codes that apply to it. The evaluators fill the punch's side, the rounding-by-probe table the
// step codes.
#pragma once

#include <cstdint>

namespace core {

struct RGroundRec {
  int32_t pkey = 0; // the GROUND row; -1 when no row applies to the punch
  int32_t tid = 0;  // terminal
  int32_t so = 0;   // probe of the terminal
  int32_t sp = 0;   // user who entered the punch by hand, 0 for a terminal punch
  int32_t psid = 0; // group
  int32_t dpr = 0;  // arrival step code, 0..11
  int32_t dod = 0;  // departure step code, 0..11
  int32_t den = 0;  // day-total step code, 0..11
};

} // namespace core
