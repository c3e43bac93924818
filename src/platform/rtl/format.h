// Format: the printf-like formatter of the run-time library, with its placeholder grammar
// "%" [index ":"] ["-"] [width] ["." precision] type, the types d, u, x, e, f, g and s in either
// letter case, and "*" for a width or precision taken from the arguments.
//
// Every format is checked against its arguments: a placeholder whose argument is missing or of
// another kind raises EConvertError, so a text read from a file or the database can never make
// the formatter read memory it was not given. Arguments beyond the last placeholder are ignored.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "platform/rtl/formatsettings.h"

namespace rtl {

// One argument of Format: an integer, a floating-point number or a text.
class FormatArg {
public:
  template <std::integral T> FormatArg(T value) : value_(static_cast<int64_t>(value)) {}
  template <std::floating_point T> FormatArg(T value) : value_(static_cast<long double>(value)) {}
  FormatArg(std::string value) : value_(std::move(value)) {}
  FormatArg(std::string_view value) : value_(std::string(value)) {}
  FormatArg(const char *value) : value_(std::string(value)) {}
  FormatArg(bool) = delete;

  const std::variant<int64_t, long double, std::string> &Value() const { return value_; }

private:
  std::variant<int64_t, long double, std::string> value_;
};

std::string Format(std::string_view format, std::initializer_list<FormatArg> args);
std::string Format(std::string_view format, std::initializer_list<FormatArg> args,
                   const TFormatSettings &settings);

} // namespace rtl
