#include "platform/rtl/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace rtl {

namespace {

// One conversion direction; iconv keeps no state between our calls because each text is
// converted whole and the descriptor is reset first.
class Converter {
public:
  Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;

  // Converts text; an input sequence the target lacks, or that is not valid in the source,
  // becomes "?" and conversion goes on after `skip` bytes of it.
  std::string Run(std::string_view text, size_t (*skip)(std::string_view)) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[1024];
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
      char *outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, outPtr - buffer);
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out += '?';
        const size_t n = std::min(inLeft, skip(std::string_view(in, inLeft)));
        in += n;
        inLeft -= n;
      }
    }
    return out;
  }

private:
  iconv_t cd_;
};

size_t OneByte(std::string_view) { return 1; }
size_t TwoBytes(std::string_view) { return 2; }

// Length of the UTF-8 sequence at the start of text, 1 for a stray byte.
size_t Utf8Sequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (size_t i = 1; i < length; ++i)
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      return i;
  return length;
}

} // namespace

std::string Cp1250ToUtf8(std::string_view text) {
  thread_local Converter converter("UTF-8", "CP1250");
  return converter.Run(text, OneByte);
}

std::string Utf8ToCp1250(std::string_view text) {
  thread_local Converter converter("CP1250", "UTF-8");
  return converter.Run(text, Utf8Sequence);
}

bool FitsCp1250(std::string_view text) { return Cp1250ToUtf8(Utf8ToCp1250(text)) == text; }

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  thread_local Converter little("UTF-8", "UTF-16LE");
  thread_local Converter big("UTF-8", "UTF-16BE");
  return (bigEndian ? big : little).Run(bytes, TwoBytes);
}

} // namespace rtl
