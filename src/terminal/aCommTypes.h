// The types that the terminal link hands to its callers: the packet buffer, a transfer-chip page,
// an event read from a terminal or chip, what a transfer chip holds, and the connection states.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/nc.h"
#include "platform/rtl/datetime.h"

namespace terminal {

using ShortID = core::ShortID;

// One page of a transfer chip.
using ChipPage = std::array<uint8_t, 32>;

// The packet buffer. Going out: the count byte and the bytes it announces. Coming back: byte 0
// the status (0 = success, or the local codes 50 and 60) and the reply after it.
using TBuf = std::array<uint8_t, 46>;

// The states of a connection to a terminal, ordinals 0..6.
enum class Tstates {
  stError,
  stStopState,
  stStartState,
  stAdapterNumber,
  stResetTLT,
  stConnectToTld,
  stEndState,
};

// One event: a punch, or the state of a terminal's inputs.
struct TRRecord {
  int32_t gid = 0;       // the person number of a punch (0..4095); 0 for an input state
  rtl::TDateTime dt = 0; // the punch time, or the moment an input state was read; 0 when invalid
  int32_t so = 0;        // the probe: 1..8 or 11..18
  std::array<uint8_t, 38> NId{};
  ShortID id8{};
  uint8_t crc = 0;  // the check byte of a read with check byte
  int32_t dip = -1; // -1 for a punch; the input byte of an input state
};

enum class TChipType {
  chCasovy,                // sets a terminal's clock
  chRele,                  // sets a terminal's relay time
  chNastaveniTabulky,      // a person table
  chNastaveniTabulkyCasom, // a person table with time limits
  chNastaveniTabulkyRele,  // a person table with relay; no chip is ever described so
  chPrenosovyPrazdny,      // an empty transfer chip, ready to collect events
  chPrenosovyZaplneny,     // a transfer chip filled with events
};

// What a transfer chip holds, for the operator. Of the values after typ only the one that belongs
// to typ is filled.
struct TChipInfo {
  std::string Popis;
  std::string eqCisloBrany; // the target terminal, "1111." and eight hex digits
  ShortID id8{};
  TChipType typ = TChipType::chPrenosovyPrazdny;
  rtl::TDateTime NastavenyCas = 0;
  double DobaSepnutiRele = 0; // seconds
  int CipyNaZapis = 0;
  int CipyNaZapisCasom = 0;
  int CipyNaZapisRele = 0;
  uint8_t Nic = 0;
  int Udalosti = 0;
};

// The features of a terminal that decide the layout of a person table in a chip.
struct TTldOptions {
  bool CasoveOmezeni = false; // time limits
  bool Rele = false;
};

} // namespace terminal
