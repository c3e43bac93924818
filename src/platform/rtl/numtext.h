// Numbers to text and back, as the run-time library does it: the decimal separator comes from
// the regional settings, and a float is first written to 18 significant digits and then rounded
// half away from zero to the digits asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/formatsettings.h"

namespace rtl {

enum class TFloatFormat {
  ffGeneral,  // shortest of fixed and scientific, trailing zeros dropped
  ffExponent, // d.dddE+ddd
  ffFixed,    // ddd.dd
};

// x in the given format. Precision counts significant digits (at most 18); Digits is the number of
// decimals for ffFixed and the least number of exponent digits for the other two.
std::string FloatToStrF(long double x, TFloatFormat format, int precision, int digits,
                        const TFormatSettings &settings = FormatSettings());

// The shortest text of x with 15 significant digits ("0,1875", "1E-11").
std::string FloatToStr(long double x, const TFormatSettings &settings = FormatSettings());

// Reads a decimal number with optional sign, decimal separator and exponent; blanks around it are
// allowed. StrToFloat raises EConvertError "'%s' is not a valid floating point value".
bool TryStrToFloat(std::string_view text, long double &value,
                   const TFormatSettings &settings = FormatSettings());
long double StrToFloat(std::string_view text, const TFormatSettings &settings = FormatSettings());

std::string IntToStr(int64_t value);

// Reads a 32-bit integer: leading blanks, an optional sign, decimal digits or hex digits after
// "$" or "0x". StrToInt raises EConvertError "'%s' is not a valid integer value".
bool TryStrToInt(std::string_view text, int &value);
int StrToInt(std::string_view text);

// Reads a switch: a number is true unless it is 0, and "true" or "false" count in any letter case.
// StrToBool raises EConvertError "'%s' is not a valid boolean value".
bool TryStrToBool(std::string_view text, bool &value);
bool StrToBool(std::string_view text);

} // namespace rtl
