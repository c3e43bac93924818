/*
 * Turns date-time values into text by a format picture and reads date and time texts back, under
 * the given regional settings. FormatDateTime decodes the value once into the fields of a
 * DateTimeFormatter, whose Append walks the picture run by run and calls itself for the settings'
 * own formats. The readers share ReadNumber and the separators from the settings, and ReadWhole
 * wraps each one so that blanks around the text are allowed and anything left over makes it fail.
 */
#include "platform/rtl/formatdatetime.h"

#include <cctype>

namespace rtl {

namespace {

// Pads with zeros on the left but never cuts a longer number: Digits(7, 2) is "07", and
// Digits(2017, 2) stays "2017".
std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, width - text.size(), '0');
  return text;
}

class DateTimeFormatter {
public:
  DateTimeFormatter(TDateTime value, const TFormatSettings &settings)
      : value_(value), settings_(settings) {
    // The fields are decoded once here, so every letter of the picture reads the same split of the
    // value.
    DecodeDate(value, year_, month_, day_);
    DecodeTime(value, hour_, min_, sec_, msec_);
  }

  // Appends the text of `format`; nesting stops short-date and long-time formats that name
  // themselves from recursing without end.
  void Append(std::string_view format, std::string &out, int nesting = 0) {
    if (nesting > 2)
      return;
    // Only letters change `last`, so in "h:mm" the colon leaves it at 'H' and the m's become
    // minutes.
    char last = ' ';
    size_t i = 0;
    while (i < format.size()) {
      const char starter = format[i];
      char token = static_cast<char>(std::toupper(static_cast<unsigned char>(starter)));
      if (std::isalpha(static_cast<unsigned char>(starter))) {
        if (token == 'M' && last == 'H')
          token = 'N';
        last = token;
      }
      // Each case consumes at most its longest form of the run, and a longer run leaves the rest
      // for the next round: "mmmmm" is the long month name followed by a one-digit month.
      const size_t count = RunLength(format, i);
      switch (token) {
      case 'Y':
        // One or two y's give the year modulo 100 in two digits (2017 gives "17"); three or more
        // give four digits and consume the whole run.
        out += count <= 2 ? Digits(year_ % 100, 2) : Digits(year_, 4);
        i += count;
        break;
      case 'M':
        i += std::min<size_t>(count, 4);
        if (count == 1 || count == 2)
          out += Digits(month_, static_cast<int>(count));
        else if (month_ > 0) // dates before year 1 have no month to name
          out += (count == 3 ? settings_.ShortMonthNames : settings_.LongMonthNames)[month_ - 1];
        break;
      case 'D':
        i += std::min<size_t>(count, 5);
        if (count <= 2)
          out += Digits(day_, static_cast<int>(count));
        else if (count == 3)
          out += settings_.ShortDayNames[DayOfWeek(value_) - 1];
        else if (count == 4)
          out += settings_.LongDayNames[DayOfWeek(value_) - 1];
        else
          Append(settings_.ShortDateFormat, out, nesting + 1);
        break;
      case 'H':
        i += std::min<size_t>(count, 2);
        out += Digits(hour_, count >= 2 ? 2 : 1);
        break;
      case 'N':
        i += std::min<size_t>(count, 2);
        out += Digits(min_, count >= 2 ? 2 : 1);
        break;
      case 'S':
        i += std::min<size_t>(count, 2);
        out += Digits(sec_, count >= 2 ? 2 : 1);
        break;
      case 'Z':
        i += std::min<size_t>(count, 3);
        // Only three z's pad the milliseconds to three digits; "z" and "zz" both write them
        // unpadded.
        out += Digits(msec_, count >= 3 ? 3 : 1);
        break;
      case 'T':
        i += std::min<size_t>(count, 2);
        Append(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, out, nesting + 1);
        break;
      case 'C':
        ++i;
        Append(settings_.ShortDateFormat, out, nesting + 1);
        // The time is left out only when every field is zero, so exact midnight gives the date
        // alone.
        if (hour_ != 0 || min_ != 0 || sec_ != 0 || msec_ != 0) {
          out += ' ';
          Append(settings_.LongTimeFormat, out, nesting + 1);
        }
        break;
      case '/':
        out += settings_.DateSeparator;
        ++i;
        break;
      case ':':
        out += settings_.TimeSeparator;
        ++i;
        break;
      case '"':
      case '\'': {
        // An unclosed quote copies the rest of the picture and ends the walk; the quote characters
        // themselves are never copied.
        const size_t end = format.find(starter, i + 1);
        out.append(format.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
        i = end == std::string_view::npos ? format.size() : end + 1;
        break;
      }
      default:
        // Any other character, including a letter with no meaning here, is copied as it stands.
        out += starter;
        ++i;
      }
    }
  }

private:
  // How many times the letter at i repeats (in either case).
  static size_t RunLength(std::string_view format, size_t i) {
    const int letter = std::toupper(static_cast<unsigned char>(format[i]));
    size_t j = i;
    while (j < format.size() && std::toupper(static_cast<unsigned char>(format[j])) == letter)
      ++j;
    return j - i;
  }

  TDateTime value_;
  const TFormatSettings &settings_;
  int year_, month_, day_, hour_, min_, sec_, msec_;
};

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings &settings) {
  std::string out;
  DateTimeFormatter(value, settings).Append(format, out);
  return out;
}

namespace {

// Reads up to `max` digits at text[i]; false when there are none.
bool ReadNumber(std::string_view text, size_t &i, int &value, size_t max = 4) {
  // The digit limit splits numbers that run together: with max 2, "123" reads 12 and leaves i at
  // the 3.
  const size_t start = i;
  value = 0;
  while (i < text.size() && i - start < max && std::isdigit(static_cast<unsigned char>(text[i])))
    value = value * 10 + (text[i++] - '0');
  return i > start;
}

void SkipBlanks(std::string_view text, size_t &i) {
  while (i < text.size() && text[i] == ' ')
    ++i;
}

// Seconds, and then milliseconds, are read only where their separator follows; what comes after is
// left to the caller.
bool ReadTime(std::string_view text, size_t &i, TDateTime &value, char separator) {
  int hour = 0, min = 0, sec = 0, msec = 0;
  if (!ReadNumber(text, i, hour, 2) || i >= text.size() || text[i++] != separator ||
      !ReadNumber(text, i, min, 2))
    return false;
  if (i < text.size() && text[i] == separator) {
    ++i;
    if (!ReadNumber(text, i, sec, 2))
      return false;
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (!ReadNumber(text, i, msec, 3))
        return false;
    }
  }
  // Exactly 24:00, with any zero seconds and milliseconds, becomes 1 without going through
  // TryEncodeTime; every other time is encoded there, and its result is returned.
  if (hour == 24 && min == 0 && sec == 0 && msec == 0) {
    value = 1;
    return true;
  }
  return TryEncodeTime(hour, min, sec, msec, value);
}

bool ReadDate(std::string_view text, size_t &i, TDateTime &value, char separator) {
  int day = 0, month = 0, year = 0;
  if (!ReadNumber(text, i, day, 2) || i >= text.size() || text[i++] != separator ||
      !ReadNumber(text, i, month, 2) || i >= text.size() || text[i++] != separator)
    return false;
  const size_t yearStart = i;
  if (!ReadNumber(text, i, year, 4))
    return false;
  // Only a one- or two-digit year is widened, under 50 into the 2000s and otherwise the 1900s:
  // "49" is 2049, "50" is 1950, "7" is 2007, while "123" stays year 123.
  if (i - yearStart <= 2)
    year += year < 50 ? 2000 : 1900;
  return TryEncodeDate(year, month, day, value);
}

} // namespace

namespace {

// Reads the whole text with `read`, blanks around it allowed; value is set only on success.
template <class Read> bool ReadWhole(std::string_view text, TDateTime &value, Read read) {
  size_t i = 0;
  SkipBlanks(text, i);
  TDateTime parsed = 0;
  if (!read(i, parsed))
    return false;
  SkipBlanks(text, i);
  if (i != text.size())
    return false;
  value = parsed;
  return true;
}

} // namespace

bool TryStrToTime(std::string_view text, TDateTime &value, const TFormatSettings &settings) {
  return ReadWhole(text, value, [&](size_t &i, TDateTime &time) {
    return ReadTime(text, i, time, settings.TimeSeparator);
  });
}

bool TryStrToDate(std::string_view text, TDateTime &value, const TFormatSettings &settings) {
  return ReadWhole(text, value, [&](size_t &i, TDateTime &date) {
    return ReadDate(text, i, date, settings.DateSeparator);
  });
}

bool TryStrToDateTime(std::string_view text, TDateTime &value, const TFormatSettings &settings) {
  return ReadWhole(text, value, [&](size_t &i, TDateTime &dateTime) {
    TDateTime date = 0, time = 0;
    if (!ReadDate(text, i, date, settings.DateSeparator))
      return false;
    SkipBlanks(text, i);
    // With nothing after the date the time stays 0, so a bare date reads as midnight; anything
    // else there must be a whole time.
    if (i < text.size() && !ReadTime(text, i, time, settings.TimeSeparator))
      return false;
    // For a negative date the time is subtracted, so the fraction still grows with the time: date
    // -2 and time 0.25 give -2.25.
    dateTime = date >= 0 ? date + time : date - time;
    return true;
  });
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings &settings) {
  return FormatDateTime("c", value, settings);
}

std::string DateToStr(TDateTime value, const TFormatSettings &settings) {
  return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings &settings) {
  // Two t's pick the long time, so under the default settings seconds are written.
  return FormatDateTime("tt", value, settings);
}

} // namespace rtl
