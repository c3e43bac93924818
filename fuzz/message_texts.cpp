// Fuzz target: the language file of the message texts. The bytes are the file, in any of the
// encodings a text file may have; the texts are loaded from it as at program start.
// EStringListError is how a file with too few lines is refused; anything else that escapes is a
// fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/joMsgs.h"
#include "platform/rtl/exceptions.h"
#include "support/tempfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const testsupport::TempFile file(std::string(reinterpret_cast<const char *>(data), size),
                                   "czech.isl");
  try {
    core::LoadSetupMessage(file.path());
  } catch (const rtl::EStringListError &) {
  }
  return 0;
}
