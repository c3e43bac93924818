// Czech alphabetical order of texts, for the indexes that sort person lists by surname and first
// name. Letters compare by the Czech alphabet (č, ř, š, ž and "ch" are letters of their own), then
// by their marks, then by letter case, the way a dictionary sorts.
#pragma once

#include <string_view>

namespace rtl {

// Orders two UTF-8 texts as Czech alphabetical order does; negative, zero or positive.
// With caseInsensitive, texts that differ only in letter case compare equal.
int CompareCzech(std::string_view a, std::string_view b, bool caseInsensitive);

} // namespace rtl
