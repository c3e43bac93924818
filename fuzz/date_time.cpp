// Fuzz target: dates and times typed as text. The bytes are read as a time, a date and a date with
// a time under the regional settings, and used as a format for a date and time. None of these
// raises. A date that reads must read back as the same day from the text it is written as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  rtl::TDateTime value = 0;
  rtl::TryStrToTime(text, value);
  rtl::TryStrToDateTime(text, value);
  if (rtl::TryStrToDate(text, value)) {
    rtl::TDateTime again = -1;
    if (!rtl::TryStrToDate(rtl::DateToStr(value), again) || again != value)
      std::abort(); // a date that does not survive being written and read
  }
  if (size <= 64) // a format is short; a long one only takes time
    rtl::FormatDateTime(text, rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(23, 5, 9, 7));
  return 0;
}
