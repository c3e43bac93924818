#include "platform/rtl/strutils.h"

namespace rtl {

std::string Trim(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin]))
    ++begin;
  while (end > begin && blank(text[end - 1]))
    --end;
  return std::string(text.substr(begin, end - begin));
}

} // namespace rtl
