// Fuzz target: what terminals and transfer chips hand back. The bytes fill the pages of a
// simulated transfer chip from its header page on, and the event memory of a simulated terminal;
// the chip is then described and its events read, and the terminal's count, events and chips
// read, all through the adapter protocol as the programs do it. A chip that describes itself with
// an operation code or clock setting it does not know raises rtl::Exception; anything else that
// escapes is a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "simulators.h"
#include "support/fakeserialport.h"
#include "support/manualclock.h"
#include "support/tempfile.h"
#include "terminal/uHer2.h"

namespace {

// The terminal of the simulation and where its events begin.
constexpr terminal::ShortID TldId = {0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
constexpr size_t FirstEventAddress = 0x20;

terminal::ShortID ChipRom() {
  terminal::ShortID rom = {0x01, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0};
  rom[7] = core::Crc8(std::span<const uint8_t>(rom.data(), 7));
  return rom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TManualMachineClock clock;
  auto owned = std::make_unique<testsupport::TFakeSerialPort>(clock);
  testsupport::TFakeSerialPort &port = *owned;
  serial::TSerialHooks hooks;
  hooks.Now = clock.Clock();
  hooks.Monotonic = clock.Monotonic();
  hooks.Sleep = [&clock](int ms) { clock.Advance(std::chrono::milliseconds(ms)); };
  terminal::THer her(std::move(owned), hooks);
  static const testsupport::TempFolder folder;
  her.SetErrorFolder(folder.path());
  her.SetComPort(1);
  her.SetTldNumber("01-00000A1B2C3D*4E");

  testsupport::TSimChip chip(ChipRom());
  for (size_t at = 0; at < size && at / 32 < chip.Pages.size(); ++at)
    chip.Pages[at / 32][at % 32] = data[at];
  auto tld = std::make_unique<testsupport::TSimTerminal>(TldId);
  std::copy_n(data, std::min(size, tld->Memory.size() - FirstEventAddress),
              tld->Memory.begin() + FirstEventAddress);
  testsupport::TSimAdapter adapter;
  adapter.Chip = &chip;
  adapter.Terminal = tld.get();
  adapter.Attach(port);

  terminal::TChipInfo info;
  try {
    her.offInfoChip(info);
  } catch (const rtl::Exception &) {
  }
  terminal::TRRecord rec;
  for (int which = 1; which <= 12; ++which)
    her.offVyctiUdalost(which, rec);
  terminal::ShortID id{}, limits{};
  her.OffVyctiCip(1, id);
  her.OffVyctiCipCasom(1, id, limits);

  if (her.Ping()) {
    int count = 0;
    her.PocetDatTerminal2(count);
    for (int which = 1; which <= 6; ++which) {
      her.VyctiUdalost(which, rec);
      her.VyctiUdalost2(which, rec);
    }
    her.VyctiCip(1, id);
    her.TestWiegand(1, id);
  }
  return 0;
}
