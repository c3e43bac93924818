// THer's connection to a terminal and the reads and writes of the terminal's memory: events,
// the event count, the person table, the clock and the relay.
#include "terminal/uHer2.h"

#include "core/nc.h"
#include "platform/log/log.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace terminal {

namespace {

// sharedSteps gives up once the failure count reaches this value.
constexpr int MaxFailures = 10;

// Events lie in 5-byte cells, six to a 32-byte block, from address 32.
bool EventAddress(int n, uint16_t &addr) {
  if (n < 1)
    return false;
  const long address = 32 + (n - 1) / 6 * 32L + (n - 1) % 6 * 5;
  if (address + 4 > 0xFFFF)
    return false;
  addr = static_cast<uint16_t>(address);
  return true;
}

// The table of persons starts at $2000; beyond the last person the address would leave 16 bits
// and wrap onto the first persons.
bool PersonAddress(int which, int recordSize, uint16_t &addr) {
  const int max = recordSize == 8 ? MaxPersons : MaxPersonsCasom;
  if (which < 1 || which > max)
    return false;
  addr = static_cast<uint16_t>(0x2000 + (which - 1) * recordSize);
  return true;
}

std::string Item(uint8_t b) { return ";$" + core::Hex(b); }

// The high byte goes first.
std::string AddressItems(uint16_t addr) {
  return Item(static_cast<uint8_t>(addr >> 8)) + Item(static_cast<uint8_t>(addr & 0xFF));
}

bool IsBitSet(uint8_t value, int bit) { return (value & (1 << bit)) != 0; }

// The terminal's inputs are active low: each cleared bit of the cell sets one bit of the input
// byte.
int32_t InputByte(const uint8_t cell[5]) {
  static constexpr struct {
    int byte, bit, flag;
  } Inputs[] = {{2, 4, 0x40}, {2, 5, 0x80}, {3, 1, 0x08}, {3, 2, 0x04},
                {3, 3, 0x02}, {4, 0, 0x20}, {4, 1, 0x10}};
  int32_t dip = 0;
  for (const auto &input : Inputs)
    if (!IsBitSet(cell[input.byte], input.bit))
      dip |= input.flag;
  return dip;
}

} // namespace

// Reports the time since the previous report, then restarts the timer, so each state is charged
// only its own time.
void THer::AddToProtocol(Tstates state, int c, std::chrono::milliseconds &timer) {
  if (OnChangeState)
    OnChangeState(state, c, MsSince(timer));
  timer = fHooks.Monotonic();
}

void THer::AddToError(Tstates state, int c) {
  si::LogError(
      rtl::Format(" State : %d %s, rep=%d", {static_cast<int>(state), StateToString(state), c}));
}

// The loop starts at the terminal reset. Reset and connection failures share one count, because
// only a successful connection clears it. Ten failures in total make it return false.
bool THer::sharedSteps() {
  int c = 0;
  std::chrono::milliseconds timer = fHooks.Monotonic();
  Tstates state = Tstates::stResetTLT;
  while (state != Tstates::stEndState && c < MaxFailures) {
    switch (state) {
    case Tstates::stStartState:
      if (Start()) {
        AddToProtocol(state, c, timer);
        c = 0;
        state = Tstates::stAdapterNumber;
      } else
        AddToError(state, ++c);
      break;
    case Tstates::stAdapterNumber:
      if (CisloAdapteru()) {
        AddToProtocol(state, c, timer);
        c = 0;
        state = Tstates::stResetTLT;
      } else
        AddToError(state, ++c);
      break;
    case Tstates::stResetTLT:
      // A reset alone proves nothing about the terminal, so it does not clear the count.
      if (ResetTLT()) {
        AddToProtocol(state, c, timer);
        state = Tstates::stConnectToTld;
      } else
        AddToError(state, ++c);
      break;
    case Tstates::stConnectToTld:
      // A failed connection goes back to the reset.
      if (ConnectTLD(fCislo)) {
        AddToProtocol(state, c, timer);
        c = 0;
        state = Tstates::stEndState;
      } else {
        AddToError(state, ++c);
        state = Tstates::stResetTLT;
      }
      break;
    case Tstates::stError:
    case Tstates::stStopState:
    case Tstates::stEndState:
      throw rtl::Exception("Automat ukoncen neznamym stavem");
    }
    // Lets the host handle its messages between steps, since every wait blocks the caller.
    fHooks.ProcessMessages();
  }
  return state == Tstates::stEndState;
}

bool THer::Ping() { return sharedSteps(); }

bool THer::Ping(const std::string &) { return sharedSteps(); }

bool THer::ResetTLT() { return Command("$01;$00", 1); }

// Sends identifier bytes 3 to 6, the same bytes a chip header carries. The reply is the status
// byte and 4 bytes.
bool THer::ConnectTLD(const std::string &id) {
  ShortID parsed{};
  if (!core::StrWideToID8(id, parsed))
    return false;
  return Command(
      "$06;$03;$01" + Item(parsed[3]) + Item(parsed[4]) + Item(parsed[5]) + Item(parsed[6]), 5);
}

// The reply holds a stored address, high byte first. With check bytes, fBuf[3] must equal high +
// low + SwapByte(low) mod 256, and fBuf[4] must equal SwapByte(low) XOR low. For example, low $3A
// swaps to $A3.
bool THer::PocetDatTerminal(bool CrcEnabled, int &Count) {
  if (!sharedSteps() || !Command("$02;$03;$D1", CrcEnabled ? 5 : 3))
    return false;
  const uint8_t high = fBuf[1], low = fBuf[2];
  if (CrcEnabled) {
    const uint8_t swapped = SwapByte(low);
    if (fBuf[3] != static_cast<uint8_t>(high + low + swapped) ||
        fBuf[4] != static_cast<uint8_t>(swapped ^ low))
      return false;
  }
  // A high byte above 200 is taken as 100.
  const uint16_t addr = static_cast<uint16_t>((high > 200 ? 100 : high) * 256 + low);
  // In 16 bits an address below the first block wraps to a large count, which stands for 1.
  uint16_t count = static_cast<uint16_t>((addr & 0x1F) / 5 + ((addr >> 5) - 1) * 6);
  if (count > 0x4000)
    count = 1;
  Count = count;
  return true;
}

bool THer::PocetDatTerminal(int &Count) { return PocetDatTerminal(false, Count); }

bool THer::PocetDatTerminal2(int &Count) {
  return PocetDatTerminal(true, Count) || PocetDatTerminal(false, Count);
}

// The argument is not used; the packet is always the same.
bool THer::NastavPocetDatTerminal(int) {
  return sharedSteps() && Command("$05;$02;$D0;$0;$20;$06", 1);
}

// The 6-byte reply is the status byte and the five cell bytes. The 7-byte reply adds a check byte.
bool THer::VyctiBunku(int n, int ExpectedLen) {
  uint16_t addr = 0;
  return EventAddress(n, addr) && Command("$04;$03;$B1" + AddressItems(addr), ExpectedLen);
}

// fOut gets the buffer even after a failed read.
bool THer::VyctiUdalost(int Which, TBuf &fOut) {
  const bool read = VyctiBunku(Which, 6);
  fOut = fBuf;
  return read;
}

bool THer::VyctiUdalost(int Which, TRRecord &Rec) {
  if (!VyctiBunku(Which, 6))
    return false;
  DoConvertUpdate(Rec);
  return true;
}

// Rec and crc are filled even when the sum, taken mod 256, does not match the check byte.
bool THer::VyctiUdalost2(int Which, TRRecord &Rec) {
  if (!VyctiBunku(Which, 7))
    return false;
  DoConvertUpdate(Rec);
  Rec.crc = fBuf[6];
  const int sum = fBuf[1] + fBuf[2] + fBuf[3] + fBuf[4] + fBuf[5];
  return static_cast<uint8_t>(sum) == fBuf[6];
}

void THer::DoConvertUpdate(TRRecord &Rec) const {
  const uint8_t *cell = fBuf.data() + 1;
  // A cell starting with $FC holds the inputs, not an event. It gets the current date-time and the
  // input byte.
  if (cell[0] != 0xFC) {
    DoConvertUpdate(cell, Rec);
    return;
  }
  Rec = TRRecord{};
  Rec.dt = fHooks.Now();
  Rec.dip = InputByte(cell);
}

void THer::DoConvertUpdate(const uint8_t cell[5], TRRecord &Rec) const {
  Rec = TRRecord{};
  uint8_t f1 = 0, f2 = 0;
  Rec.dt = core::Byte3ToDatum(cell, f1, f2, fHooks.Now);
  // gid is 12 bits. Byte 3 is the low part and the high nibble of byte 4 is on top. The low nibble
  // gives the code: 0 to 7 become 1 to 8, and 8 to 15 become 11 to 18. For example, $5A gives gid
  // high 5 and so = 13.
  Rec.gid = cell[3] | (cell[4] >> 4) << 8;
  const int code = cell[4] & 0x0F;
  Rec.so = code <= 7 ? code + 1 : code + 3;
}

// The identifier lies in two consecutive cells marked $FD and $FE. When the second cell fails,
// bytes 0, 4, 5 and 6 of id8 are already overwritten.
bool THer::TestWiegand(int Which, ShortID &id8) {
  if (!VyctiBunku(Which, 6) || fBuf[1] != 0xFD)
    return false;
  id8[0] = fBuf[2];
  id8[6] = fBuf[3];
  id8[5] = fBuf[4];
  id8[4] = fBuf[5];
  if (!VyctiBunku(Which + 1, 6) || fBuf[1] != 0xFE)
    return false;
  id8[3] = fBuf[2];
  id8[2] = fBuf[3];
  id8[1] = fBuf[4];
  id8[7] = fBuf[5];
  return true;
}

bool THer::SendPersonRecord(int which, int recordSize, const ShortID &id, const ShortID *casom) {
  uint16_t addr = 0;
  if (!PersonAddress(which, recordSize, addr))
    return false;
  // The counts are 3 + 2 + 8 = 13 items, or 21 with the 8 time-limit bytes, which are sent as
  // given while the identifier is permuted.
  std::string packet = recordSize == 8 ? "13;$2;$A0;$0" : "21;$2;$A0;$1";
  packet += AddressItems(addr);
  for (const uint8_t b : PermutID(id))
    packet += Item(b);
  if (casom)
    for (const uint8_t b : *casom)
      packet += Item(b);
  // The address is checked before the terminal is connected, so a person number out of range costs
  // no exchange.
  return sharedSteps() && Command(packet, 1);
}

bool THer::ZapisCip(const ShortID &id, int which) {
  return SendPersonRecord(which, 8, id, nullptr);
}

bool THer::ZapisCip(const std::string &chip, int which) {
  ShortID id;
  ClrId(id);
  // The identifier is cleared first. Text that is no identifier gives false and sends nothing.
  return core::StrWideToID8(chip, id) && ZapisCip(id, which);
}

bool THer::ZapisCasOm(const ShortID &id, const ShortID &casom, int which) {
  return SendPersonRecord(which, 16, id, &casom);
}

bool THer::ZapisCasOm(const std::string &id, const std::string &casom, int which) {
  ShortID parsed;
  ClrId(parsed);
  const ShortID limits = core::StrToShortID(casom);
  return core::StrWideToID8(id, parsed) && ZapisCasOm(parsed, limits, which);
}

// Reads the 8-byte record as two 4-byte reads at addr and addr + 4. Each reply is the status byte
// and 4 bytes.
bool THer::VyctiCip(int Which, ShortID &id) {
  uint16_t addr = 0;
  if (!PersonAddress(Which, 8, addr))
    return false;
  ShortID wire{};
  for (int half = 0; half < 2; ++half) {
    if (!Command("$04;$03;$B1" + AddressItems(static_cast<uint16_t>(addr + half * 4)), 5))
      return false;
    std::copy(fBuf.begin() + 1, fBuf.begin() + 5, wire.begin() + half * 4);
  }
  id = PermutID(wire);
  return true;
}

bool THer::setPocetOsob(int NewValue) {
  if (NewValue < 0 || NewValue > MaxPersons)
    return false;
  // The low byte goes first, so 300 is sent as $2C and $01.
  return sharedSteps() && Command("$4;$2;$A1" + Item(static_cast<uint8_t>(NewValue & 0xFF)) +
                                      Item(static_cast<uint8_t>(NewValue >> 8)),
                                  1);
}

void THer::SetPocetOsob(int value) {
  if (!setPocetOsob(value))
    throw rtl::Exception(rtl::Format("Nelze nastavit pozadovany pocet osob %d", {value}));
}

bool THer::SetTime(rtl::TDateTime time) {
  const core::TSystemTime st = SystemTimeOf(time, rtl::DayOfWeek(time) - 1);
  uint8_t clock[5];
  core::SystemTimeTo5Bytes(st, clock);
  std::string packet = "$08;$02;$C0";
  for (const uint8_t b : clock)
    packet += Item(b);
  const int yy = st.wYear % 100;
  // A sixth byte holds the two-digit year rounded down to a multiple of four. For example, 2027
  // gives 27, which becomes 24.
  packet += Item(static_cast<uint8_t>(yy - yy % 4));
  return sharedSteps() && Command(packet, 1);
}

bool THer::SetRele(double tm) {
  int tenths = 0;
  if (!RelayTenths(tm, tenths))
    return false;
  // The tenths go as a decimal item, which StrToBuf accepts alongside "$" hex.
  return sharedSteps() && Command("3;$2;$20;" + std::to_string(tenths), 1);
}

bool THer::CtiCip() {
  // The reply is the status byte and 8 ROM bytes. They are copied even after a failure, and then
  // only the check below decides.
  const bool read = Command("$01;$C1", 9);
  ShortID wire{};
  std::copy(fBuf.begin() + 1, fBuf.begin() + 9, wire.begin());
  // A ROM code whose CRC does not check was garbled on the line: it names no chip.
  if (!read || core::Crc8(wire) != 0) {
    fCisloCipu.clear();
    return false;
  }
  fCisloCipu = core::CodeToStrWide(PermutID(wire));
  return true;
}

bool THer::OffResetChip() { return Command("1;$80", 1); }

void THer::ClrId(ShortID &id) { id.fill(0); }

// Keeps bytes 0 and 7 and reverses bytes 1 to 6, so {a,b,c,d,e,f,g,h} becomes {a,g,f,e,d,c,b,h}.
// Applying it twice gives the input back.
ShortID THer::PermutID(const ShortID &in) {
  return {in[0], in[6], in[5], in[4], in[3], in[2], in[1], in[7]};
}

} // namespace terminal
