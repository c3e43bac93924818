// Fuzz target: identifiers and packets written as text. The bytes are read as a chip or terminal
// identifier ("01-00000A1B2C3D*4E"), as a hex byte, as the colon-separated bytes of time limits
// and as a packet of ";"-separated items. EConvertError is how time limits that are no numbers
// are refused; anything else that escapes is a fault. An identifier that reads must read back the
// same from the text it is written as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/nc.h"
#include "platform/rtl/exceptions.h"
#include "support/fakeserialport.h"
#include "support/manualclock.h"
#include "support/tempfile.h"
#include "terminal/uHer2.h"

namespace {

// Reading a packet touches no port; one that does not read is saved to err.txt in the error
// folder. The port is a fake one, so that ending the object at exit waits for nothing.
struct TPacketReader {
  TPacketReader() { her.SetErrorFolder(folder.path()); }

  TManualMachineClock clock;
  testsupport::TempFolder folder;
  terminal::THer her{std::make_unique<testsupport::TFakeSerialPort>(clock),
                     {.Now = clock.Clock(),
                      .Monotonic = clock.Monotonic(),
                      .Sleep = [this](int ms) { clock.Advance(std::chrono::milliseconds(ms)); }}};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  core::ShortID id{};
  if (core::StrWideToID8(text, id)) {
    core::ShortID again{};
    if (!core::StrWideToID8(core::CodeToStrWide(id), again) || again != id)
      std::abort(); // an identifier that does not survive being written and read
  }
  uint8_t byte = 0;
  core::HexToByte(text, byte);
  try {
    core::StrToShortID(text);
  } catch (const rtl::EConvertError &) {
  }
  terminal::TBuf buf{};
  int count = 0;
  static TPacketReader reader;
  reader.her.StrToBuf(text, buf, count);
  return 0;
}
