// A THer on a fake port whose far end is the simulated adapter, with a terminal and a chip
// behind it, all on clocks that only the test moves: every sleep of THer advances them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/nc.h"
#include "platform/rtl/exceptions.h"
#include "simulators.h"
#include "support/fakeserialport.h"
#include "support/manualclock.h"
#include "support/tempfile.h"
#include "terminal/uHer2.h"

namespace testsupport {

// The terminal of the tests, 01-00000A1B2C3D*4E, and the bytes of its identifier.
inline const std::string TldText = "01-00000A1B2C3D*4E";
inline const terminal::ShortID TldId = {0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

// A chip's ROM code in wire order with a correct CRC-8.
inline terminal::ShortID ChipRom() {
  terminal::ShortID rom = {0x01, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0};
  rom[7] = core::Crc8(std::span<const uint8_t>(rom.data(), 7));
  return rom;
}

// The message of the rtl exception that call raises; empty when it raises none.
inline std::string MessageOf(const std::function<void()> &call) {
  try {
    call();
  } catch (const rtl::Exception &e) {
    return e.Message();
  }
  return "";
}

class HerTest : public ::testing::Test {
protected:
  HerTest() {
    auto owned = std::make_unique<TFakeSerialPort>(clock);
    port = owned.get();
    serial::TSerialHooks hooks;
    hooks.Now = clock.Clock();
    hooks.Monotonic = clock.Monotonic();
    hooks.Sleep = [this](int ms) { clock.Advance(std::chrono::milliseconds(ms)); };
    hooks.ProcessMessages = [this] { ++pumped; };
    her = std::make_unique<terminal::THer>(std::move(owned), hooks);
    her->SetErrorFolder(folder.path());
    her->SetComPort(1);
    her->SetTldNumber(TldText);
    adapter.Terminal = &tld;
    adapter.Chip = &chip;
    adapter.Attach(*port);
  }

  // Milliseconds the clock moved since start.
  int MsSince(rtl::TDateTime start) {
    return static_cast<int>(std::lround((Now() - start) * rtl::MSecsPerDay));
  }
  rtl::TDateTime Now() { return clock.Clock()(); }

  // The packets that went out, each without its count byte, from the index given.
  std::vector<Bytes> SentFrom(size_t first) const {
    std::vector<Bytes> sent;
    for (size_t i = first; i < adapter.Packets.size(); ++i)
      sent.emplace_back(adapter.Packets[i].begin() + 1, adapter.Packets[i].end());
    return sent;
  }
  // The last packet that went out, without its count byte.
  Bytes LastSent() const { return SentFrom(adapter.Packets.size() - 1).at(0); }

  TManualMachineClock clock;
  TempFolder folder;
  TFakeSerialPort *port = nullptr;
  TSimTerminal tld{TldId};
  TSimChip chip{ChipRom()};
  TSimAdapter adapter;
  int pumped = 0;
  std::unique_ptr<terminal::THer> her;
};

} // namespace testsupport
