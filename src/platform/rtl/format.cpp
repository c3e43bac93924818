/*
 * Formats printf-like text. Formatter copies the literal parts and turns "%%" into "%". It reads
 * each placeholder as optional index, "-", width, precision and type, then takes and converts the
 * next argument in order and pads it to the width in characters. Any mismatch raises
 * EConvertError.
 */
#include "platform/rtl/format.h"

#include <cctype>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/numtext.h"

namespace rtl {

namespace {

// Number of characters of a UTF-8 text (bytes that do not continue a sequence).
size_t CharCount(std::string_view text) {
  // Only lead bytes are counted, so "čx" (3 bytes) counts 2.
  size_t count = 0;
  for (unsigned char c : text)
    count += (c & 0xC0) != 0x80;
  return count;
}

// The first `chars` characters of a UTF-8 text.
std::string_view CharPrefix(std::string_view text, size_t chars) {
  // The loop stops at the lead byte of character chars+1, so the trailing bytes of the last kept
  // character stay. "čx" with 1 gives "č".
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == 0)
        break;
      --chars;
    }
  }
  return text.substr(0, i);
}

std::string HexText(int64_t value) {
  // Negative numbers show their bit pattern, in 32 bits when they fit.
  uint64_t bits = static_cast<uint64_t>(value);
  // -1 shows as FFFFFFFF. A value below INT32_MIN shows all 16 digits.
  if (value < 0 && value >= INT32_MIN)
    bits &= 0xFFFFFFFFu;
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // The do-while makes 0 give "0".
  do {
    text.insert(text.begin(), digits[bits & 15]);
    bits >>= 4;
  } while (bits != 0);
  return text;
}

class Formatter {
public:
  Formatter(std::string_view format, std::initializer_list<FormatArg> args,
            const TFormatSettings &settings)
      : format_(format), args_(args), settings_(settings) {}

  std::string Run() {
    std::string out;
    size_t i = 0;
    while (i < format_.size()) {
      const size_t percent = format_.find('%', i);
      if (percent == std::string_view::npos) {
        out.append(format_.substr(i));
        break;
      }
      out.append(format_.substr(i, percent - i));
      i = percent + 1;
      if (i < format_.size() && format_[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      // Placeholder returns the position just after the type letter.
      i = Placeholder(i, out);
    }
    return out;
  }

private:
  [[noreturn]] void Invalid() const {
    throw EConvertError(Format("Format '%s' invalid or incompatible with argument", {format_}));
  }

  const FormatArg &NextArg() {
    if (next_ >= args_.size())
      throw EConvertError(Format("No argument for format '%s'", {format_}));
    return args_.begin()[next_++];
  }

  // Reads digits or "*" at i; -1 when there are none.
  int Number(size_t &i) {
    // "*" takes the width or precision from the next argument, which must be an integer.
    if (i < format_.size() && format_[i] == '*') {
      ++i;
      const auto *value = std::get_if<int64_t>(&NextArg().Value());
      if (value == nullptr)
        Invalid();
      return static_cast<int>(*value);
    }
    int number = -1;
    while (i < format_.size() && std::isdigit(static_cast<unsigned char>(format_[i]))) {
      // -1 means no digits were read. Values above 100000 are refused.
      number = (number < 0 ? 0 : number * 10) + (format_[i++] - '0');
      if (number > 100000)
        Invalid();
    }
    return number;
  }

  size_t Placeholder(size_t i, std::string &out) {
    int width = Number(i);
    // A number before ":" was an argument index, not a width. It moves next_, and later
    // placeholders go on from there, so "%1:s %s" uses arguments 1 and 2.
    if (i < format_.size() && format_[i] == ':') {
      if (width < 0)
        width = 0;
      next_ = static_cast<size_t>(width);
      width = -1;
      ++i;
    }
    bool left = false;
    if (i < format_.size() && format_[i] == '-') {
      left = true;
      ++i;
    }
    if (width < 0)
      width = Number(i);
    int precision = -1;
    if (i < format_.size() && format_[i] == '.') {
      ++i;
      precision = Number(i);
      // A "." with no digits means precision 0.
      if (precision < 0)
        precision = 0;
    }
    if (i >= format_.size())
      Invalid();
    // The type letter is taken in either case.
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format_[i++])));
    std::string text = Convert(type, NextArg(), precision);
    const size_t chars = CharCount(text);
    // Padding counts characters, not bytes, so texts with accented letters line up.
    if (width > 0 && chars < static_cast<size_t>(width)) {
      const std::string pad(width - chars, ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
    return i;
  }

  std::string Convert(char type, const FormatArg &arg, int precision) {
    const auto &value = arg.Value();
    switch (type) {
    case 'd':
    case 'x': {
      const auto *number = std::get_if<int64_t>(&value);
      if (number == nullptr)
        Invalid();
      // For "d" the precision is the minimum number of digits, not counting the sign: -5 with
      // "%.3d" gives "-005".
      const bool negative = type == 'd' && *number < 0;
      std::string digits =
          type == 'x' ? HexText(*number) : std::to_string(*number).substr(negative ? 1 : 0);
      if (precision > static_cast<int>(digits.size()))
        digits.insert(0, precision - digits.size(), '0');
      return negative ? "-" + digits : digits;
    }
    case 'e':
    case 'f':
    case 'g': {
      const auto *number = std::get_if<long double>(&value);
      if (number == nullptr)
        Invalid();
      // "f" defaults to 2 decimals. "e" and "g" default to 15 significant digits.
      if (type == 'f')
        return FloatToStrF(*number, TFloatFormat::ffFixed, 18, precision < 0 ? 2 : precision,
                           settings_);
      return FloatToStrF(*number, type == 'e' ? TFloatFormat::ffExponent : TFloatFormat::ffGeneral,
                         precision < 0 ? 15 : precision, 3, settings_);
    }
    case 's': {
      const auto *text = std::get_if<std::string>(&value);
      if (text == nullptr)
        Invalid();
      // A precision cuts the text to that many characters.
      return precision < 0 ? *text : std::string(CharPrefix(*text, precision));
    }
    default:
      Invalid();
    }
  }

  std::string_view format_;
  std::initializer_list<FormatArg> args_;
  // The settings are held by reference, because a Formatter lives only within one Format call.
  const TFormatSettings &settings_;
  size_t next_ = 0;
};

} // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> args,
                   const TFormatSettings &settings) {
  return Formatter(format, args, settings).Run();
}

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  // The default settings come from FormatSettings().
  return Format(format, args, FormatSettings());
}

} // namespace rtl
