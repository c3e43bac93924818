/*
 * Converts floats, integers and switches between values and text under the regional decimal
 * separator. A float is first rounded by FloatToDecimal into a FloatRec, taking its 18-digit
 * decimal form from snprintf, and then laid out by Scientific or Fixed as FloatToStrF chooses. The
 * readers check the grammar themselves before handing a float to strtold in C syntax, or an
 * integer to from_chars; each Str-to function raises EConvertError where its Try twin returns
 * false.
 */
#include "platform/rtl/numtext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace rtl {

namespace {

constexpr int MaxDigits = 18;

// A number as decimal digits: value = 0.Digits * 10^Exponent. Zero has no digits.
struct FloatRec {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};

// Rounds x to at most `precision` significant digits and `decimals` digits after the point, half
// away from zero on its 18-digit decimal form, and drops trailing zeros.
FloatRec FloatToDecimal(long double x, int precision, int decimals) {
  FloatRec rec;
  if (x == 0)
    return rec;
  char buf[64];
  // One leading digit and 17 decimals make 18 significant digits, as "1.87500000000000000e-01" for
  // 0.1875; the point is skipped and one is added to the exponent, giving Digits "1875" and
  // Exponent 0 once the zeros are trimmed.
  std::snprintf(buf, sizeof buf, "%.*Le", MaxDigits - 1, std::fabs(x));
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, MaxDigits - 1);
  int exponent = std::atoi(std::strchr(buf, 'e') + 1) + 1;

  // The decimals bound the kept digits too: 0.006 with two decimals has Exponent -2 and keeps
  // none, and a result below 0 means the number rounds to zero.
  const int keep = std::min({precision, MaxDigits, exponent + decimals});
  if (keep < 0)
    return rec;
  // Only the first dropped digit decides; for 0.006 it is 6, nothing is kept, and the carry leaves
  // "1" with Exponent -1, which is 0.01.
  if (keep < MaxDigits) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else { // all nines, or nothing kept: the carry adds a leading digit
        digits.insert(digits.begin(), '1');
        ++exponent;
      }
    }
  }
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  // A number that rounds to zero comes back as the empty record with no sign, so -0.004 with two
  // decimals shows "0,00".
  if (digits.empty())
    return rec;
  rec.Negative = std::signbit(x);
  rec.Exponent = exponent;
  rec.Digits = std::move(digits);
  return rec;
}

char DigitAt(const FloatRec &rec, int i) {
  // Digits past either end read as '0', which pads the layouts below.
  return i >= 0 && i < static_cast<int>(rec.Digits.size()) ? rec.Digits[i] : '0';
}

std::string ExponentText(int exponent, int minDigits, bool plusSign) {
  // ExponentText(3, 2, true) is "E+03"; a negative exponent always shows its minus.
  std::string text = exponent < 0 ? "E-" : (plusSign ? "E+" : "E");
  std::string number = std::to_string(std::abs(exponent));
  if (static_cast<int>(number.size()) < minDigits)
    number.insert(0, minDigits - number.size(), '0');
  return text + number;
}

std::string Scientific(const FloatRec &rec, int mantissaDigits, int minExponentDigits,
                       bool plusSign, char separator) {
  std::string text(1, DigitAt(rec, 0));
  if (mantissaDigits > 1) {
    text += separator;
    for (int i = 1; i < mantissaDigits; ++i)
      text += DigitAt(rec, i);
  }
  // The shown exponent is one less than Exponent because the record's form is 0.d…; a zero record
  // shows exponent 0.
  return text +
         ExponentText(rec.Digits.empty() ? 0 : rec.Exponent - 1, minExponentDigits, plusSign);
}

std::string Fixed(const FloatRec &rec, int decimals, char separator) {
  std::string text;
  // With Exponent at or below zero the integer part is just "0": the record "1875" with Exponent 0
  // and four decimals gives "0,1875".
  if (rec.Exponent <= 0)
    text = "0";
  for (int i = 0; i < rec.Exponent; ++i)
    text += DigitAt(rec, i);
  if (decimals > 0) {
    text += separator;
    for (int i = 0; i < decimals; ++i)
      text += DigitAt(rec, rec.Exponent + i);
  }
  return text;
}

} // namespace

std::string FloatToStrF(long double x, TFloatFormat format, int precision, int digits,
                        const TFormatSettings &settings) {
  if (std::isnan(x))
    return "NAN";
  if (std::isinf(x))
    return x < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 1, MaxDigits);
  const char sep = settings.DecimalSeparator;
  FloatRec rec;
  std::string body;
  switch (format) {
  case TFloatFormat::ffGeneral:
    // Half of the int maximum puts no limit on the digits after the point while keeping exponent +
    // decimals from overflowing.
    rec = FloatToDecimal(x, precision, std::numeric_limits<int>::max() / 2);
    if (rec.Digits.empty()) {
      body = "0";
    } else if (rec.Exponent > precision || rec.Exponent < -4) {
      body = Scientific(rec, static_cast<int>(rec.Digits.size()), std::clamp(digits, 0, 4), false,
                        sep);
    } else {
      body = Fixed(rec, std::max(0, static_cast<int>(rec.Digits.size()) - rec.Exponent), sep);
    }
    break;
  case TFloatFormat::ffExponent:
    rec = FloatToDecimal(x, precision, std::numeric_limits<int>::max() / 2);
    body = Scientific(rec, precision, std::clamp(digits, 0, 4), true, sep);
    break;
  case TFloatFormat::ffFixed:
    rec = FloatToDecimal(x, MaxDigits, std::clamp(digits, 0, 18));
    // An integer part longer than precision hands the number to the general form: with precision
    // 3, 12345,6 becomes "1,23E4".
    if (rec.Exponent > precision)
      return FloatToStrF(x, TFloatFormat::ffGeneral, precision, 0, settings);
    body = Fixed(rec, std::clamp(digits, 0, 18), sep);
    break;
  }
  return rec.Negative ? "-" + body : body;
}

std::string FloatToStr(long double x, const TFormatSettings &settings) {
  return FloatToStrF(x, TFloatFormat::ffGeneral, 15, 0, settings);
}

bool TryStrToFloat(std::string_view text, long double &value, const TFormatSettings &settings) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  std::string normal;
  if (i < n && (text[i] == '+' || text[i] == '-'))
    normal += text[i++];
  int mantissaDigits = 0;
  for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++mantissaDigits)
    normal += text[i];
  // Only the settings' separator counts as the decimal point and becomes '.'; under the Czech
  // settings a '.' ends the number, and the text fails.
  if (i < n && text[i] == settings.DecimalSeparator) {
    normal += '.';
    for (++i; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++mantissaDigits)
      normal += text[i];
  }
  // A digit on either side of the separator is enough: ",5" reads, "," alone does not.
  if (mantissaDigits == 0)
    return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
      normal += text[i++];
    int exponentDigits = 0;
    for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++exponentDigits)
      normal += text[i];
    if (exponentDigits == 0)
      return false;
  }
  while (i < n && text[i] == ' ')
    ++i;
  if (i != n)
    return false;
  char *end = nullptr;
  const long double parsed = std::strtold(normal.c_str(), &end);
  // An overflow that strtold turns into infinity is refused.
  if (end != normal.c_str() + normal.size() || std::isinf(parsed))
    return false;
  value = parsed;
  return true;
}

long double StrToFloat(std::string_view text, const TFormatSettings &settings) {
  long double value = 0;
  if (!TryStrToFloat(text, value, settings))
    throw EConvertError(Format("'%s' is not a valid floating point value", {text}));
  return value;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToInt(std::string_view text, int &value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  int base = 10;
  // Hex follows the sign as "$" or "0x". A second sign, or trailing blanks (unlike in
  // TryStrToFloat), fails through from_chars or the end check.
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size())
    return false;
  uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(text.data() + i, text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size())
    return false;
  // Hex texts may spell the bit pattern of a negative number ($FFFFFFFF is -1).
  const uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  if (magnitude > limit)
    return false;
  const auto bits = static_cast<uint32_t>(magnitude);
  // A negative decimal may reach 2147483648: "-2147483648" gives the bits 0x80000000, and the
  // unsigned negation keeps them, which is the int minimum.
  value = static_cast<int>(negative ? 0u - bits : bits);
  return true;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value))
    throw EConvertError(Format("'%s' is not a valid integer value", {text}));
  return value;
}

bool TryStrToBool(std::string_view text, bool &value) {
  long double number = 0;
  // Numbers are tried first, under the default settings, so "0,0" is false and "2" true; blanks
  // may surround a number but not the words.
  if (TryStrToFloat(text, number)) {
    value = number != 0;
    return true;
  }
  auto same = [text](std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  if (same("true") || same("false")) {
    value = same("true");
    return true;
  }
  return false;
}

bool StrToBool(std::string_view text) {
  bool value = false;
  if (!TryStrToBool(text, value))
    throw EConvertError(Format("'%s' is not a valid boolean value", {text}));
  return value;
}

} // namespace rtl
