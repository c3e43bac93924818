// Removing Czech diacritics, for texts that must stay plain ASCII letters such as day names and
// the name of a downloaded file.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// Replaces the 32 Czech letters with diacritics (and ü, ä) by their base letters. The text passes
// through code page 1250 on the way, so a character that code page lacks becomes "?".
std::string RemoveCzechDiacritics(std::string_view text);

} // namespace rtl
