/*
 * Reads a whole file as bytes, turns it into UTF-8 according to its byte-order mark, and splits it
 * into lines. Decode chooses the conversion, and LoadTextLines does the reading and the splitting.
 */
#include "platform/rtl/textfile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace rtl {

namespace {

std::string Decode(std::string_view bytes) {
  // The mark is dropped in each case. The UTF-8 bytes after it are passed on as they are.
  if (bytes.starts_with("\xEF\xBB\xBF"))
    return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE"))
    return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF"))
    return Utf16ToUtf8(bytes.substr(2), true);
  return Cp1250ToUtf8(bytes);
}

} // namespace

std::vector<std::string> LoadTextLines(const std::filesystem::path &file) {
  // Binary mode keeps the CR bytes, so the line split below sees them on every platform.
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {file.string(), std::strerror(errno)}));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = Decode(bytes.str());

  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break, and a lone CR or LF as one each. For example, "a\r\n\nb" gives
    // "a", "", "b". A break at the very end adds no empty line, because the loop stops there.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

} // namespace rtl
