// What sits behind the adapter in the tests: an attendance terminal with 64 KiB of memory that
// answers the read and write commands, a 1-Wire memory chip with pages, a scratchpad and the copy
// command, and the adapter that hands packets to one or the other. Each has knobs for the faults
// the protocol code must survive.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "support/fakeserialport.h"
#include "terminal/aCommTypes.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

class TSimTerminal {
public:
  explicit TSimTerminal(const terminal::ShortID &id) : id_(id) {}

  std::array<uint8_t, 65536> Memory{};
  uint16_t WriteAddress = 0x20;
  bool AnswersReset = true;
  int ConnectRefusals = 0; // connects refused before one is accepted; -1: every one
  int Resets = 0, Connects = 0;
  Bytes Clock;          // the bytes of the last clock setting
  int PersonCount = -1; // the last person count set
  int RelayTenths = -1; // the last relay time set

  // The answer to a packet without its count byte; nothing when the terminal keeps silent. Only
  // a connected terminal answers anything but a reset and a connect.
  std::optional<Bytes> Handle(const Bytes &p);
  void Reset() { connected_ = false; }

private:
  terminal::ShortID id_;
  bool connected_ = false;
};

class TSimChip {
public:
  // rom in wire order, CRC included.
  explicit TSimChip(const terminal::ShortID &rom) : Rom(rom) { Pages.resize(64); }

  terminal::ShortID Rom;
  std::vector<terminal::ChipPage> Pages;
  int CorruptScratchpadReads = 0; // read-backs of the scratchpad with one data byte wrong
  int StatusOverrides = 0;        // read-backs that show StatusOverride as the E/S byte
  uint8_t StatusOverride = 0x5F;
  int UnstableReads = 0;         // memory reads with one byte wrong
  std::map<int, int> PageReads;  // memory reads by page
  std::map<int, int> PageCopies; // scratchpad copies by page

  // A reset pulse starts a new transaction.
  void Reset();
  // One byte on the line: the chip sees what the master writes and pulls bits low when it
  // sends, so a byte it sends is read back where the master wrote $FF.
  uint8_t Touch(uint8_t written);

private:
  enum class TPhase { Rom, Function, WriteScratchpad, ReadScratchpad, Copy, ReadMemory, Idle };
  uint8_t Send(uint8_t written, uint8_t value) { return written & value; }

  TPhase phase_ = TPhase::Idle;
  int index_ = 0;
  uint16_t target_ = 0;
  uint8_t ending_ = 0; // E/S: ending offset, bit 7 once copied
  std::array<uint8_t, 32> scratchpad_{};
  bool corrupt_ = false;
};

class TSimAdapter {
public:
  TSimTerminal *Terminal = nullptr;
  TSimChip *Chip = nullptr;
  std::array<uint8_t, 4> Number{0x12, 0x34, 0x56, 0x78};
  uint8_t Hw = 3, Fw = 7;
  std::array<uint8_t, 256> Eeprom{};
  // Consulted first for every packet (count byte included): a status to answer with instead.
  std::function<std::optional<uint8_t>(const Bytes &)> Fault;
  std::vector<Bytes> Packets;

  void Attach(TFakeSerialPort &port) {
    port.Device = [this](const Bytes &written, std::deque<uint8_t> &answer) {
      if (const std::optional<Bytes> reply = Receive(written))
        answer.insert(answer.end(), reply->begin(), reply->end());
    };
  }
  std::optional<Bytes> Receive(const Bytes &packet);
};

} // namespace testsupport
