// THer drives the serial adapter through which the PC reaches attendance terminals and 1-Wire
// transfer chips. The adapter is powered from the port's RTS and DTR lines and talks in packets:
// a count byte and that many bytes, answered by a status byte (0 = success) and a reply of known
// length. On that exchange rest the adapter's own commands, the connection to one terminal with
// the reads and writes of its memory, and the pages of transfer chips.
//
// Every operation reports failure by its result; exceptions carry the faults of the port itself.
// A value that does not fit what it addresses (a person number outside the table, a text that is
// no identifier, a relay time beyond one byte) is refused before anything is sent, because the
// packet would otherwise write somewhere else.
//
// One thread: every wait blocks the caller, through the injectable clocks and sleep of the hooks.
// Waits and the durations reported to OnChangeState run on the monotonic clock; the date and time
// serves only the dates read from and written to the devices.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/object.h"
#include "platform/serial/serialport.h"
#include "terminal/aCommTypes.h"

namespace terminal {

// A state reached, the failure count at that moment, milliseconds since the previous report.
using TNotifyState = std::function<void(Tstates State, int i, int tim)>;
using TNotifyCommand = std::function<void(rtl::TObject *Sender, int i, int tim)>;
using TOnMsg = std::function<void(const std::string &AMessage)>;

// The local status codes of a failed exchange.
constexpr uint8_t StatusNoReply = 50;
constexpr uint8_t StatusShortReply = 60;

// The largest person number of a terminal's table, with 8-byte and with 16-byte records.
constexpr int MaxPersons = 7168;
constexpr int MaxPersonsCasom = 3584;

// The byte with its two nibbles exchanged.
uint8_t SwapByte(uint8_t b);

// The parts of a date-time, with the day of the week as the caller counts it.
core::TSystemTime SystemTimeOf(rtl::TDateTime time, int dayOfWeek);

// The relay time tm (seconds) in tenths of a second, cut toward zero; false when that does not
// fit the one byte that carries it.
bool RelayTenths(double tm, int &tenths);

// The state's text for the log.
std::string StateToString(Tstates state);

class THer : public rtl::TObject {
public:
  // A port of the machine (the termios port with its default device names) unless one is given.
  explicit THer(std::unique_ptr<serial::TSerialPort> port = nullptr,
                serial::TSerialHooks hooks = {});
  ~THer() override;
  THer(const THer &) = delete;
  THer &operator=(const THer &) = delete;

  // --- The port and the adapter ---

  // 1 openable, 2 no such port, 0 any other failure; the object's own port is left as it is.
  uint8_t GetPortState(uint8_t PortNumber);
  // False when no port is open or its settings cannot be read; raises "Chyba pri SetCommState"
  // when the settings cannot be applied.
  bool setBaud(int Value);
  void CloseApiPort();
  // Open the configured port and power-cycle the adapter (Start), power-cycle on the open port
  // (Start2), or purge, power off and close (Stop). Any exception inside gives false.
  bool Start();
  bool Start2();
  bool Stop();
  bool PowerOff();
  bool PowerOn();
  bool CisloAdapteru();
  bool ReadHwFw(uint8_t &Hw, uint8_t &Fw);
  bool ReadHw(uint8_t &Hw);
  bool ReadEEPROM(uint8_t addr, uint8_t &data);
  bool WriteEEPROM(uint8_t addr, uint8_t data);
  // A raw 8-byte frame without count byte, answered by one byte.
  bool SendCode(uint8_t order, uint16_t addr, uint16_t data, bool useRandom);
  // True when the adapter, after the command, shows exactly DSR on within a second.
  bool EnterProgrammMode();

  // The steps the operations are built of.
  bool SetApiPort(uint8_t n);
  void RtsDtr(bool on);
  bool PurgeRxTx();
  size_t GetInCount();
  uint8_t ReadChar();
  bool ReadData(uint8_t *buf, size_t n);
  bool WriteBuf(const TBuf &buf, size_t count);
  // Items separated by ";", decimal or "$" and hex digits, each stored as its low 8 bits; n is
  // the count of items after the first. False, with nothing usable in buf, for more than 46
  // items or an item that is no number (the items are then saved to err.txt).
  bool StrToBuf(const std::string &text, TBuf &buf, int &n);
  // One packet out, the status and ExpectedLen - 1 reply bytes back into fBuf.
  bool CommandApi(const std::string &cmd, int ExpectedLen);
  bool Command(const std::string &cmd, int ExpectedLen);

  // --- A terminal ---

  // Resets the terminal line and connects to TldNumber, up to 10 failures.
  bool sharedSteps();
  bool Ping();
  bool Ping(const std::string &CisloJednotky);
  bool ResetTLT();
  bool ConnectTLD(const std::string &id);
  bool PocetDatTerminal(bool CrcEnabled, int &Count);
  bool PocetDatTerminal(int &Count);
  // With check bytes, and without them when that fails.
  bool PocetDatTerminal2(int &Count);
  bool NastavPocetDatTerminal(int Count);
  bool VyctiUdalost(int Which, TRRecord &Rec);
  bool VyctiUdalost(int Which, TBuf &fOut);
  bool VyctiUdalost2(int Which, TRRecord &Rec);
  bool TestWiegand(int Which, ShortID &id8);
  bool ZapisCip(const ShortID &id, int which);
  bool ZapisCip(const std::string &chip, int which);
  bool ZapisCasOm(const ShortID &id, const ShortID &casom, int which);
  // The time limits written as colon-separated numbers; one that is no number raises
  // rtl::EConvertError before anything is sent.
  bool ZapisCasOm(const std::string &id, const std::string &casom, int which);
  bool VyctiCip(int Which, ShortID &id);
  bool setPocetOsob(int NewValue);
  bool SetTime(rtl::TDateTime time);
  bool SetRele(double tm);
  bool CtiCip();
  bool OffResetChip();

  static void ClrId(ShortID &id);
  // Text order to wire order and back.
  static ShortID PermutID(const ShortID &in);

  // --- Transfer chips ---

  bool OffWritePage(int APageNumber, const ChipPage &Page);
  bool ChipReadPage(int APageNumber, ChipPage &Page);
  bool OffsetRele(double tm);
  bool offSetTime(rtl::TDateTime tm);
  bool offVymazCip();
  bool offSetPrenosovy();
  bool offHeader(int PocetDat, TTldOptions options);
  bool offZapisCip(const ShortID &id, int which);
  bool offZapisCasom(const ShortID &id, const ShortID &casomB, int Which);
  bool OffVyctiCip(int Which, ShortID &id);
  bool OffVyctiCipCasom(int Which, ShortID &id, ShortID &casom);
  bool offVyctiUdalost(int Which, TRRecord &Rec);
  // False when the chip cannot be read; true and ChipInfo untouched for a chip of another kind.
  // Raises for an operation code it does not know.
  bool offInfoChip(TChipInfo &ChipInfo);
  bool OffSharedSPassSteps(const std::string &ATldNumber);

  static std::string PageToStr(const ChipPage &page);

  // --- Properties ---

  uint8_t ComPort() const { return fCisloPortu; }
  void SetComPort(uint8_t value);
  int BaudRate() const { return fBaudRate; }
  void SetBaudRate(int value) { fBaudRate = value; }
  const ShortID &Adapter() const { return fAdapter; }
  std::string AdapterS() const;
  const std::string &TldNumber() const { return fCislo; }
  void SetTldNumber(const std::string &value) { fCislo = value; }
  const std::string &CisloCipu() const { return fCisloCipu; }
  // Raises "Nelze nastavit pozadovany pocet osob %d" when the count cannot be set.
  void SetPocetOsob(int value);
  unsigned RstTimeOut() const { return fRST_TIMEOUT; }
  void setRstTimeOut(unsigned value) { fRST_TIMEOUT = value; }
  // The packet buffer after the last exchange: byte 0 the status.
  const TBuf &Buf() const { return fBuf; }
  // Where err.txt is written; the program's folder unless set.
  void SetErrorFolder(std::filesystem::path folder) { fErrorFolder = std::move(folder); }

  TNotifyState OnChangeState;
  TNotifyCommand OnCommand; // never signalled
  TOnMsg OnMessage;         // never signalled

private:
  // Polls until ready() holds: false once more than timeoutMs have passed without it.
  bool WaitFor(const std::function<bool()> &ready, unsigned timeoutMs);
  // Milliseconds of the monotonic clock since `start`, a reading of it.
  int MsSince(std::chrono::milliseconds start) const;
  void AddToProtocol(Tstates state, int c, std::chrono::milliseconds &timer);
  void AddToError(Tstates state, int c);
  bool PowerCycle(std::chrono::milliseconds started);
  bool VyctiBunku(int n, int ExpectedLen);
  void DoConvertUpdate(TRRecord &Rec) const;
  void DoConvertUpdate(const uint8_t cell[5], TRRecord &Rec) const;
  bool SendPersonRecord(int which, int recordSize, const ShortID &id, const ShortID *casom);
  bool OffSharedSteps();
  bool WriteHeader();
  void ClearPage();
  bool test2Pages(const ChipPage &a, const ChipPage &b) const { return a == b; }
  ShortID OffVyctiZamek(const ChipPage &page) const;
  rtl::TDateTime offVyctiDatum(const ChipPage &page) const;

  std::unique_ptr<serial::TSerialPort> fPort;
  serial::TSerialHooks fHooks;
  uint8_t fCisloPortu = 0;
  bool fActive = false;
  ChipPage fPage{};
  int fLastPage = -1;
  int fPocetDat = 0;
  ShortID fAdapter{};
  TBuf fBuf{};
  std::string fCislo;
  std::string fCisloCipu;
  unsigned fRST_TIMEOUT = 2000;
  int fBaudRate = 57600;
  std::filesystem::path fErrorFolder;
};

} // namespace terminal
