// Small text helpers of the run-time library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The text without leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

// The number of characters of a UTF-8 text.
size_t Utf8Length(std::string_view text);
// The first `count` characters of a UTF-8 text; the whole text when it is shorter.
std::string Utf8Left(std::string_view text, size_t count);

// The items of a text separated by `delimiter`, each as it stands, empty ones included ("a;;b;"
// has four). An empty text has no items at all.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter);

} // namespace rtl
