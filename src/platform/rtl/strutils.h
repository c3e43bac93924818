// Small text helpers of the run-time library.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The text without leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

} // namespace rtl
