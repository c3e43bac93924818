// The port, the packet exchange and the adapter's own commands of THer.
#include "terminal/uHer2.h"

#include <fstream>
#include <random>
#include <vector>

#include "core/nc.h"
#include "platform/rtl/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/program.h"
#include "platform/rtl/strutils.h"
#include "platform/serial/termiosport.h"

namespace terminal {

namespace {

void SaveItems(const std::filesystem::path &file, const std::vector<std::string> &items) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const std::string &item : items)
    out << item << "\r\n";
}

} // namespace

// Swaps the two nibbles: 0x12 becomes 0x21. The shift works on int, and the cast keeps only the
// low byte, so bits moved above bit 7 are dropped.
uint8_t SwapByte(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

// The day of the week is not worked out from `time`: the caller's value is stored as given.
core::TSystemTime SystemTimeOf(rtl::TDateTime time, int dayOfWeek) {
  int year, month, day, hour, min, sec, msec;
  rtl::DecodeDate(time, year, month, day);
  rtl::DecodeTime(time, hour, min, sec, msec);
  core::TSystemTime st;
  st.wYear = static_cast<uint16_t>(year);
  st.wMonth = static_cast<uint16_t>(month);
  st.wDay = static_cast<uint16_t>(day);
  st.wDayOfWeek = static_cast<uint16_t>(dayOfWeek);
  st.wHour = static_cast<uint16_t>(hour);
  st.wMinute = static_cast<uint16_t>(min);
  st.wSecond = static_cast<uint16_t>(sec);
  st.wMilliseconds = static_cast<uint16_t>(msec);
  return st;
}

// Relay times go as whole tenths of a second that fit in a byte. For 2.57 s, scaled is 25.7 and
// tenths is 25; 25.6 s gives 256 and is refused. The negated test also refuses NaN, for which both
// comparisons are false.
bool RelayTenths(double tm, int &tenths) {
  const long double scaled = static_cast<long double>(tm) * 10;
  if (!(scaled >= 0 && scaled < 256))
    return false;
  tenths = static_cast<int>(rtl::Trunc(scaled));
  return true;
}

// The texts do not all match the enumerators: stStopState gives "stStop" and stResetTLT gives
// "stResetTLD". A value outside the enum gives an empty string.
std::string StateToString(Tstates state) {
  switch (state) {
  case Tstates::stError:
    return "stError";
  case Tstates::stStopState:
    return "stStop";
  case Tstates::stStartState:
    return "stStart";
  case Tstates::stAdapterNumber:
    return "stAdapterNumber";
  case Tstates::stResetTLT:
    return "stResetTLD";
  case Tstates::stConnectToTld:
    return "stConnectToTLD";
  case Tstates::stEndState:
    return "stEnd";
  }
  return "";
}

// Without a port of its own, THer talks through a termios serial port.
THer::THer(std::unique_ptr<serial::TSerialPort> port, serial::TSerialHooks hooks)
    : fPort(port ? std::move(port) : std::make_unique<serial::TTermiosPort>()),
      fHooks(std::move(hooks)) {}

// Stop catches its own exceptions, so the destructor does not throw through it.
THer::~THer() { Stop(); }

// Polls `ready` every millisecond of the hooks' clock, always at least once. It gives up only
// after more than timeoutMs have passed, so a condition met on the last poll still counts.
bool THer::WaitFor(const std::function<bool()> &ready, unsigned timeoutMs) {
  const std::chrono::milliseconds start = fHooks.Monotonic();
  while (!ready()) {
    if (MsSince(start) > static_cast<int>(timeoutMs))
      return false;
    fHooks.Sleep(1);
  }
  return true;
}

int THer::MsSince(std::chrono::milliseconds start) const {
  return static_cast<int>((fHooks.Monotonic() - start).count());
}

uint8_t THer::GetPortState(uint8_t PortNumber) {
  return static_cast<uint8_t>(fPort->Probe(PortNumber));
}

bool THer::SetApiPort(uint8_t n) {
  CloseApiPort();
  return fPort->Open(n);
}

// A port that is not open is left alone; only a close that fails throws.
void THer::CloseApiPort() {
  if (fPort->IsOpen() && !fPort->Close())
    throw rtl::Exception("Nelze uzavrit port");
}

// The number is kept for Start, which reopens it. Whether this open succeeds is not reported.
void THer::SetComPort(uint8_t value) {
  CloseApiPort();
  fCisloPortu = value;
  SetApiPort(fCisloPortu);
}

// Settings that cannot be read give false, while settings that cannot be applied throw.
bool THer::setBaud(int Value) {
  switch (fPort->Configure(Value)) {
  case serial::TConfigureResult::Applied:
    return true;
  case serial::TConfigureResult::SettingsUnreadable:
    return false;
  case serial::TConfigureResult::ApplyFailed:
    throw rtl::Exception("Chyba pri SetCommState");
  }
  return false;
}

// RTS is set before DTR, so a failure on RTS leaves DTR as it was. On a closed port nothing is
// done.
void THer::RtsDtr(bool on) {
  if (!fPort->IsOpen())
    return;
  if (fPort->SetRts(on) != serial::TLineResult::Done)
    throw rtl::Exception(on ? "Chyba RTS_ON " : "Chyba RTS OFF");
  if (fPort->SetDtr(on) != serial::TLineResult::Done)
    throw rtl::Exception(on ? "chyba DTR_ON" : "Chyba DTR OFF");
}

bool THer::PowerOff() {
  RtsDtr(false);
  return true;
}

bool THer::PowerOn() {
  RtsDtr(true);
  return true;
}

bool THer::PurgeRxTx() { return fPort->Purge(); }

size_t THer::GetInCount() { return fPort->InCount(); }

// The adapter needs half a second without power and most of a second with it before it answers.
bool THer::PowerCycle(std::chrono::milliseconds started) {
  // Settings that cannot even be read leave a port nobody can talk through.
  if (!setBaud(fBaudRate))
    return false;
  PowerOff();
  fHooks.Sleep(500);
  if (OnChangeState)
    OnChangeState(Tstates::stStopState, 0, MsSince(started));
  // The purge falls while the lines are off, so whatever came in before the adapter was powered is
  // discarded.
  PurgeRxTx();
  PowerOn();
  fHooks.Sleep(800);
  if (OnChangeState)
    OnChangeState(Tstates::stStartState, 0, MsSince(started));
  return true;
}

// Clears fActive, drops the lines of the old port, then reopens fCisloPortu and runs the power
// cycle. An exception on the way is reported only as false.
bool THer::Start() {
  try {
    fActive = false;
    const std::chrono::milliseconds started = fHooks.Monotonic();
    PowerOff();
    fHooks.Sleep(5);
    CloseApiPort();
    if (!SetApiPort(fCisloPortu))
      return false;
    return PowerCycle(started);
  } catch (const std::exception &) {
    return false;
  }
}

// The same power cycle on the port that is already open, without closing or reopening it.
bool THer::Start2() {
  try {
    if (!fPort->IsOpen())
      return false;
    const std::chrono::milliseconds started = fHooks.Monotonic();
    PowerOff();
    return PowerCycle(started);
  } catch (const std::exception &) {
    return false;
  }
}

bool THer::Stop() {
  try {
    PurgeRxTx();
    PowerOff();
    CloseApiPort();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// Retries while Write puts out nothing, until fRST_TIMEOUT. A partial write throws; nothing
// written in time, or a write error, gives false.
bool THer::WriteBuf(const TBuf &buf, size_t count) {
  int written = 0;
  WaitFor(
      [&] {
        written = fPort->Write(buf.data(), count);
        return written > 0;
      },
      fRST_TIMEOUT);
  if (written <= 0)
    return false;
  if (static_cast<size_t>(written) != count)
    throw rtl::Exception(
        rtl::Format("Pocet zapsanych byte %d <> (length(fBuf)=%d", {written, count}));
  return true;
}

// Retries while Read returns 0. A read error throws, and no byte in time gives 0.
uint8_t THer::ReadChar() {
  uint8_t b = 0;
  int got = 0;
  WaitFor(
      [&] {
        got = fPort->Read(&b, 1);
        return got != 0;
      },
      fRST_TIMEOUT);
  if (got < 0)
    throw rtl::Exception(rtl::Format("Pri vycitani char, vycteno %d bytu (%s)", {0, "False"}));
  return got == 1 ? b : 0;
}

// Collects partial reads into buf until all n bytes are there, a read fails, or fRST_TIMEOUT
// passes. For n of 0 it is true at once.
bool THer::ReadData(uint8_t *buf, size_t n) {
  size_t have = 0;
  bool failed = false;
  WaitFor(
      [&] {
        const int got = fPort->Read(buf + have, n - have);
        failed = got < 0;
        if (got > 0)
          have += static_cast<size_t>(got);
        return failed || have == n;
      },
      fRST_TIMEOUT);
  return !failed && have == n;
}

// Empty items between semicolons are dropped. n is one less than the item count: "$01;$F0" gives
// two items and n of 1, so CommandApi writes n + 1 bytes. Each value keeps only its low byte. More
// than 46 items are refused with a message.
bool THer::StrToBuf(const std::string &text, TBuf &buf, int &n) {
  std::vector<std::string> items = rtl::SplitDelimited(text, ';');
  std::erase(items, std::string());
  n = static_cast<int>(items.size()) - 1;
  if (items.size() > buf.size()) {
    rtl::ShowMessage(
        rtl::Format("pri vycitani z adapteru byl vraceny paket (%d) delsi nez maximum %d",
                    {items.size(), buf.size()}));
    return false;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    int value = 0;
    if (!rtl::TryStrToInt(items[i], value)) {
      // A packet with a hole in it would send other bytes than were meant: it is not sent at all.
      SaveItems((fErrorFolder.empty() ? rtl::ProgramPath().parent_path() : fErrorFolder) /
                    "err.txt",
                items);
      return false;
    }
    buf[i] = static_cast<uint8_t>(value & 0xFF);
  }
  return true;
}

// ExpectedLen counts the status byte. The adapter number asks for 5, which is the status and four
// bytes. A nonzero status is left in fBuf[0] for the caller. Otherwise the rest goes to fBuf[1..].
bool THer::CommandApi(const std::string &cmd, int ExpectedLen) {
  if (!PurgeRxTx())
    return false;
  fBuf.fill(0);
  int n = 0;
  if (!StrToBuf(cmd, fBuf, n))
    return false;
  WriteBuf(fBuf, static_cast<size_t>(n + 1));
  size_t queued = 0;
  if (!WaitFor([&] { return (queued = GetInCount()) > 0; }, fRST_TIMEOUT)) {
    fBuf[0] = StatusNoReply;
    return false;
  }
  fBuf[0] = ReadChar();
  if (fBuf[0] != 0)
    return false;
  const size_t expected = static_cast<size_t>(ExpectedLen);
  // queued was counted before the status byte was read. The later wait adds that byte back,
  // through GetInCount() + 1.
  if (queued < expected && !WaitFor([&] { return GetInCount() + 1 >= expected; }, fRST_TIMEOUT)) {
    fBuf[0] = StatusShortReply;
    return false;
  }
  if (!ReadData(fBuf.data() + 1, expected - 1)) {
    fBuf[0] = StatusShortReply;
    return false;
  }
  return true;
}

// fActive is cleared first, so a failed adapter command leaves the adapter marked inactive. The
// EEPROM calls use CommandApi and keep fActive.
bool THer::Command(const std::string &cmd, int ExpectedLen) {
  fActive = false;
  return CommandApi(cmd, ExpectedLen);
}

bool THer::CisloAdapteru() {
  if (!fPort->IsOpen())
    return false;
  fActive = Command("$01;$F0", 5);
  if (fActive) {
    // The four reply bytes fill positions 3 to 6 of an eight-byte code. The rest are zero, and
    // byte 7 is still zero when core::CalcCRC8 runs over the code.
    fAdapter = {0, 0, 0, fBuf[1], fBuf[2], fBuf[3], fBuf[4], 0};
    fAdapter[7] = core::CalcCRC8(fAdapter);
  }
  return fActive;
}

std::string THer::AdapterS() const { return core::CodeToStrWide(fAdapter); }

// Three bytes are expected: the status, then the hardware byte and the firmware byte.
bool THer::ReadHwFw(uint8_t &Hw, uint8_t &Fw) {
  if (!Command("$01;$F1", 3))
    return false;
  Hw = fBuf[1];
  Fw = fBuf[2];
  return true;
}

bool THer::ReadHw(uint8_t &Hw) {
  if (!Command("$01;$FF", 2))
    return false;
  Hw = fBuf[1];
  return true;
}

bool THer::ReadEEPROM(uint8_t addr, uint8_t &data) {
  if (!CommandApi("$02;$61;$" + core::Hex(addr), 2))
    return false;
  data = fBuf[1];
  return true;
}

// Only the status byte comes back.
bool THer::WriteEEPROM(uint8_t addr, uint8_t data) {
  return CommandApi("$03;$60;$" + core::Hex(addr) + ";$" + core::Hex(data), 1);
}

// After the command, RTS is dropped. The modem status must then show exactly DSR within a second,
// and 50 ms more pass before the caller goes on.
bool THer::EnterProgrammMode() {
  if (!Command("$01;$FA", 1))
    return false;
  if (fPort->IsOpen() && fPort->SetRts(false) != serial::TLineResult::Done)
    throw rtl::Exception("Chyba RTS OFF");
  // Exactly DSR: CTS, ring or carrier on as well means the adapter is not in programming mode.
  const bool seen = WaitFor(
      [&] {
        uint8_t status = 0;
        return fPort->ModemStatus(status) == serial::TLineResult::Done &&
               status == serial::MS_DSR_ON;
      },
      1000);
  if (seen)
    fHooks.Sleep(50);
  return seen;
}

// The eight-byte frame is the order, 0xFF minus the low address byte, the nibble-swapped high
// address byte, and the sum of both address and data bytes mod 256. Then come the swapped high
// data byte, 0xFF minus the low data byte, a filler and a CRC-8 of the first seven. With addr
// 0x1234 and data 0x00AB, bytes 1 to 5 are 0xCB, 0x21, 0xF1, 0x00 and 0x54.
bool THer::SendCode(uint8_t order, uint16_t addr, uint16_t data, bool useRandom) {
  const auto lo = [](uint16_t w) { return static_cast<uint8_t>(w & 0xFF); };
  const auto hi = [](uint16_t w) { return static_cast<uint8_t>(w >> 8); };
  uint8_t filler = 0xF0;
  if (useRandom) {
    // The generator is seeded from the hooks' clock on each call.
    std::mt19937 generator(static_cast<uint32_t>(fHooks.Monotonic().count()));
    filler = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(generator));
  }
  fBuf[0] = order;
  fBuf[1] = static_cast<uint8_t>(0xFF - lo(addr));
  fBuf[2] = SwapByte(hi(addr));
  fBuf[3] = static_cast<uint8_t>(lo(addr) + hi(addr) + lo(data) + hi(data));
  fBuf[4] = SwapByte(hi(data));
  fBuf[5] = static_cast<uint8_t>(0xFF - lo(data));
  fBuf[6] = filler;
  fBuf[7] = core::Crc8(std::span<const uint8_t>(fBuf.data(), 7));
  if (!WriteBuf(fBuf, 8))
    return false;
  if (!WaitFor([&] { return GetInCount() > 0; }, 200))
    return false;
  // The one-byte answer overwrites fBuf[0], if it comes within 200 ms.
  return ReadData(fBuf.data(), 1);
}

} // namespace terminal
