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

// The UTF-8 text in lower case: the letters of the Latin alphabets of the regional code page
// (ASCII, Latin-1 and Latin Extended-A, which hold the Czech letters); other characters stay.
std::string AnsiLowerCase(std::string_view text);

// The items of a text separated by `delimiter`, each as it stands, empty ones included ("a;;b;"
// has four). An empty text has no items at all.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter);

} // namespace rtl
