// The simulated terminal, chip and adapter.
#include "simulators.h"

namespace testsupport {

namespace {

// The status byte the adapter answers with when no chip is behind it; 0 is success.
constexpr uint8_t NoChip = 1;

// Swaps the two nibbles: 0x2C becomes 0xC2.
uint8_t Swap(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

} // namespace

std::optional<Bytes> TSimTerminal::Handle(const Bytes &p) {
  // Reads past the end of the packet give 0, so a short command is parsed with zero fields rather
  // than failing.
  const auto at = [&p](size_t i) { return i < p.size() ? p[i] : uint8_t(0); };
  // A lone 0x00 is a reset, which drops the connection; when AnswersReset is false, the terminal
  // keeps silent and stays connected.
  if (p.size() == 1 && p[0] == 0x00) {
    if (!AnswersReset)
      return std::nullopt;
    ++Resets;
    connected_ = false;
    return Bytes{0};
  }
  if (p.size() == 6 && p[0] == 0x03 && p[1] == 0x01) {
    ++Connects;
    // A connect names the terminal by bytes 3 to 6 of its identifier. A connect naming another
    // terminal is counted but never answered.
    const bool mine = p[2] == id_[3] && p[3] == id_[4] && p[4] == id_[5] && p[5] == id_[6];
    if (!mine || ConnectRefusals < 0)
      return std::nullopt;
    // A positive ConnectRefusals swallows that many matching connects before one succeeds.
    if (ConnectRefusals > 0) {
      --ConnectRefusals;
      return std::nullopt;
    }
    connected_ = true;
    return Bytes{0, 1, 2, 3, 4};
  }
  if (!connected_)
    return std::nullopt;
  // The address is big-endian in bytes 2 and 3, and the command word is in bytes 0 and 1.
  const uint16_t addr = static_cast<uint16_t>(at(2) << 8 | at(3));
  switch (at(0) << 8 | at(1)) {
  case 0x03D1: {
    // The reply carries WriteAddress with two check bytes. For the default 0x20, hi is 0 and lo is
    // 0x20, giving 0 + 0x20 + 0x02 = 0x22 and 0x02 ^ 0x20 = 0x22.
    const uint8_t hi = WriteAddress >> 8, lo = WriteAddress & 0xFF;
    return Bytes{0, hi, lo, static_cast<uint8_t>(hi + lo + Swap(lo)),
                 static_cast<uint8_t>(Swap(lo) ^ lo)};
  }
  case 0x02D0:
    WriteAddress = addr;
    return Bytes{0};
  case 0x03B1: {
    // Always the cell and its check byte; shorter reads take what they need.
    Bytes reply{0};
    uint8_t sum = 0;
    // Takes five bytes from the address, wrapping past 0xFFFF, and appends their sum modulo 256.
    for (int i = 0; i < 5; ++i) {
      reply.push_back(Memory[(addr + i) & 0xFFFF]);
      sum = static_cast<uint8_t>(sum + reply.back());
    }
    reply.push_back(sum);
    return reply;
  }
  case 0x02A0: {
    // A size byte of 1 asks for 16 data bytes and anything else for 8. A packet whose length is
    // not 5 plus that size gets no answer and writes nothing.
    const size_t size = at(2) == 1 ? 16 : 8;
    if (p.size() != 5 + size)
      return std::nullopt;
    const uint16_t target = static_cast<uint16_t>(at(3) << 8 | at(4));
    for (size_t i = 0; i < size; ++i)
      Memory[(target + i) & 0xFFFF] = p[5 + i];
    return Bytes{0};
  }
  case 0x02A1:
    // The person count is little-endian, unlike the addresses.
    PersonCount = at(2) | at(3) << 8;
    return Bytes{0};
  case 0x02C0:
    Clock.assign(p.begin() + 2, p.end());
    return Bytes{0};
  case 0x0220:
    RelayTenths = at(2);
    return Bytes{0};
  default:
    return std::nullopt;
  }
}

void TSimChip::Reset() {
  phase_ = TPhase::Rom;
  index_ = 0;
}

uint8_t TSimChip::Touch(uint8_t written) {
  // i is this byte's position within the current phase, and each phase change resets the count to
  // 0.
  const int i = index_++;
  switch (phase_) {
  case TPhase::Rom:
    index_ = 0;
    // The first byte after a reset is the ROM command. Only 0xCC leads on to a memory function;
    // any other leaves the chip idle until the next reset.
    phase_ = written == 0xCC ? TPhase::Function : TPhase::Idle;
    return written;
  case TPhase::Function:
    index_ = 0;
    switch (written) {
    case 0x0F:
      phase_ = TPhase::WriteScratchpad;
      ending_ = 0;
      break;
    case 0xAA:
      phase_ = TPhase::ReadScratchpad;
      // Each read-back started while the counter is positive is corrupt and uses one up.
      corrupt_ = CorruptScratchpadReads > 0 && CorruptScratchpadReads-- > 0;
      break;
    case 0x55:
      phase_ = TPhase::Copy;
      break;
    case 0xF0:
      phase_ = TPhase::ReadMemory;
      corrupt_ = UnstableReads > 0 && UnstableReads-- > 0;
      break;
    default:
      phase_ = TPhase::Idle;
    }
    return written;
  case TPhase::WriteScratchpad:
    if (i < 2) {
      // The first two bytes give the target address, low byte first.
      target_ = static_cast<uint16_t>(i == 0 ? written : target_ | written << 8);
      return written;
    }
    // Data lands at the target's offset within its 32-byte page. Bytes past the page end are
    // dropped, and ending_ keeps the last offset written.
    if (const int offset = (target_ & 0x1F) + i - 2; offset < 32) {
      scratchpad_[offset] = written;
      ending_ = static_cast<uint8_t>(offset);
    }
    return written;
  case TPhase::ReadScratchpad: {
    if (i < 2)
      return Send(written, static_cast<uint8_t>(i == 0 ? target_ & 0xFF : target_ >> 8));
    if (i == 2) {
      const bool overridden = StatusOverrides > 0 && StatusOverrides-- > 0;
      return Send(written, overridden ? StatusOverride : ending_);
    }
    const int offset = (target_ & 0x1F) + i - 3;
    if (offset >= 32)
      return Send(written, 0xFF);
    const uint8_t value = scratchpad_[offset];
    // A corrupt read-back flips bit 0 of the byte at offset 7.
    return Send(written, corrupt_ && offset == 7 ? static_cast<uint8_t>(value ^ 0x01) : value);
  }
  case TPhase::Copy: {
    // A copy needs the master to repeat target low, target high and E/S exactly; any mismatch ends
    // the transaction without copying.
    const uint8_t expected[3] = {static_cast<uint8_t>(target_ & 0xFF),
                                 static_cast<uint8_t>(target_ >> 8), ending_};
    if (i < 3 && written != expected[i]) {
      phase_ = TPhase::Idle;
      return written;
    }
    if (i == 2) {
      const size_t page = target_ / 32;
      if (page < Pages.size()) {
        // All 32 scratchpad bytes go to the page, whatever the target offset, and only to pages
        // that exist. Bit 7 of E/S then marks the copy as done.
        std::copy(scratchpad_.begin(), scratchpad_.end(), Pages[page].begin());
        ++PageCopies[static_cast<int>(page)];
      }
      ending_ |= 0x80;
      phase_ = TPhase::Idle;
    }
    return written;
  }
  case TPhase::ReadMemory: {
    if (i < 2) {
      target_ = static_cast<uint16_t>(i == 0 ? written : target_ | written << 8);
      // A memory read is counted once per transaction, on the page where it starts, when the
      // second address byte arrives.
      if (i == 1)
        ++PageReads[target_ / 32];
      return written;
    }
    const size_t address = target_ + i - 2;
    // Addresses run on across pages, and past the last page the chip sends 0xFF.
    if (address / 32 >= Pages.size())
      return Send(written, 0xFF);
    const uint8_t value = Pages[address / 32][address % 32];
    // An unstable read flips the top bit of the first byte sent.
    return Send(written, corrupt_ && i == 2 ? static_cast<uint8_t>(value ^ 0x80) : value);
  }
  case TPhase::Idle:
    return written;
  }
  return written;
}

std::optional<Bytes> TSimAdapter::Receive(const Bytes &packet) {
  // Every packet is recorded before anything else, malformed ones included.
  Packets.push_back(packet);
  // The first byte must count the bytes after it; otherwise the adapter keeps silent.
  if (packet.empty() || packet[0] + 1u != packet.size())
    return std::nullopt;
  if (Fault)
    if (const std::optional<uint8_t> status = Fault(packet))
      return Bytes{*status};
  const Bytes p(packet.begin() + 1, packet.end());
  // Clocks each byte after the command through the chip, and without a chip only the NoChip status
  // comes back. When answer is false, only status 0 is returned and the chip's bytes are dropped.
  const auto chipBytes = [&](bool answer) -> Bytes {
    if (!Chip)
      return {NoChip};
    Bytes reply{0};
    for (size_t i = 1; i < p.size(); ++i)
      reply.push_back(Chip->Touch(p[i]));
    return answer ? reply : Bytes{0};
  };
  switch (p[0]) {
  case 0x00:
  case 0x02:
  case 0x03:
    // Commands 0x00, 0x02 and 0x03 go to the terminal, which may keep silent.
    return Terminal ? Terminal->Handle(p) : std::nullopt;
  case 0xF0:
    return Bytes{0, Number[0], Number[1], Number[2], Number[3]};
  case 0xF1:
    return Bytes{0, Hw, Fw};
  case 0xFF:
    return Bytes{0, Hw};
  case 0x61:
    return Bytes{0, Eeprom[p.at(1)]};
  case 0x60:
    Eeprom[p.at(1)] = p.at(2);
    return Bytes{0};
  case 0xFA:
    return Bytes{0};
  case 0x80:
    if (!Chip)
      return Bytes{NoChip};
    Chip->Reset();
    return Bytes{0};
  case 0xC1: {
    if (!Chip)
      return Bytes{NoChip};
    // The reset followed by a 0x33 ROM command leaves the chip idle, and the reply is status 0
    // followed by the 8 ROM bytes.
    Chip->Reset();
    Chip->Touch(0x33);
    Bytes reply{0};
    reply.insert(reply.end(), Chip->Rom.begin(), Chip->Rom.end());
    return reply;
  }
  case 0x82:
    return chipBytes(false);
  case 0x83:
    return chipBytes(true);
  default:
    return std::nullopt;
  }
}

} // namespace testsupport
