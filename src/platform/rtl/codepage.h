// Text in the shared database and in old files is in code page 1250; inside the programs text is
// UTF-8. A character that the target cannot hold becomes "?", as the system's own conversion does.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

std::string Cp1250ToUtf8(std::string_view text);
std::string Utf8ToCp1250(std::string_view text);
// Whether code page 1250 holds every character of the UTF-8 text, so that no "?" stands in.
bool FitsCp1250(std::string_view text);
// UTF-16 with the given byte order, as files with a byte-order mark hold it.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

} // namespace rtl
