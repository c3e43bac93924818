// Files of hand-worked cases kept under tests/data: sections headed [name], each line a list of
// name=value tokens (a value in double quotes may hold blanks) with its trailing # comment kept as
// the line's derivation; and the values written in them (day numbers, date-times, durations,
// fractions, Booleans) turned into the system's date-time numbers and field values.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"

namespace testsupport {

// A malformed case file or value; the text names the place.
class CaseFileError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CaseToken {
  std::string name;
  std::string value;
  bool bare = false; // a word without "=", such as "none"
};

struct CaseLine {
  int number = 0;
  std::vector<CaseToken> tokens;
  std::string comment;

  const CaseToken *Find(std::string_view name) const {
    for (const CaseToken &t : tokens)
      if (!t.bare && t.name == name)
        return &t;
    return nullptr;
  }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  const std::string &Get(std::string_view name) const {
    if (const CaseToken *t = Find(name))
      return t->value;
    throw CaseFileError("line " + std::to_string(number) + ": no " + std::string(name) + "=");
  }
  // The line is the single word w.
  bool Is(std::string_view w) const {
    return tokens.size() == 1 && tokens[0].bare && tokens[0].name == w;
  }
};

struct CaseSection {
  std::string name;
  std::vector<CaseLine> lines;
};

class CaseFile {
public:
  static CaseFile Read(const std::string &path) {
    std::ifstream in(path);
    if (!in)
      throw CaseFileError("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
  }

  static CaseFile Parse(const std::string &text, const std::string &where) {
    CaseFile file;
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
      const std::string place = where + ":" + std::to_string(number) + ": ";
      if (!raw.empty() && raw.front() == '[') {
        const size_t close = raw.find(']');
        if (close == std::string::npos)
          throw CaseFileError(place + "unclosed section name");
        file.sections.push_back({raw.substr(1, close - 1), {}});
        continue;
      }
      CaseLine line = Tokens(raw, number, place);
      if (line.tokens.empty())
        continue;
      if (file.sections.empty())
        throw CaseFileError(place + "a line before the first section");
      file.sections.back().lines.push_back(std::move(line));
    }
    return file;
  }

  const CaseSection *Find(std::string_view name) const {
    for (const CaseSection &s : sections)
      if (s.name == name)
        return &s;
    return nullptr;
  }

  // The lines of section CASE.part, the single line "none" standing for no line; nothing when the
  // file has no such section.
  std::optional<std::vector<const CaseLine *>> Given(const std::string &name,
                                                     const char *part) const {
    const CaseSection *s = Find(name + "." + part);
    if (!s)
      return std::nullopt;
    std::vector<const CaseLine *> lines;
    for (const CaseLine &l : s->lines)
      if (!l.Is("none"))
        lines.push_back(&l);
    return lines;
  }

  // The names before the dot of the sections not in `except`, in the order of first appearance.
  std::vector<std::string> Prefixes(std::string_view except) const {
    std::vector<std::string> names;
    for (const CaseSection &s : sections) {
      const std::string prefix = s.name.substr(0, s.name.find('.'));
      if (prefix != except && (names.empty() || names.back() != prefix))
        names.push_back(prefix);
    }
    return names;
  }

  std::vector<CaseSection> sections;

private:
  static CaseLine Tokens(const std::string &raw, int number, const std::string &place) {
    CaseLine line{number, {}, {}};
    size_t i = 0;
    const size_t n = raw.size();
    while (i < n) {
      if (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\r') {
        ++i;
        continue;
      }
      if (raw[i] == '#') {
        const size_t start = raw.find_first_not_of(" #", i);
        line.comment = start == std::string::npos ? "" : raw.substr(start);
        break;
      }
      CaseToken token;
      const size_t start = i;
      while (i < n && raw[i] != '=' && raw[i] != ' ' && raw[i] != '\t')
        ++i;
      token.name = raw.substr(start, i - start);
      if (i >= n || raw[i] != '=') {
        token.bare = true;
        line.tokens.push_back(std::move(token));
        continue;
      }
      ++i;
      if (i < n && raw[i] == '"') {
        const size_t close = raw.find('"', i + 1);
        if (close == std::string::npos)
          throw CaseFileError(place + "unclosed quote");
        token.value = raw.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        const size_t begin = i;
        while (i < n && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r')
          ++i;
        token.value = raw.substr(begin, i - begin);
      }
      line.tokens.push_back(std::move(token));
    }
    return line;
  }
};

// --- Values --------------------------------------------------------------------------------------

inline int Integer(std::string_view s) {
  std::string text(s);
  char *end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0')
    throw CaseFileError("not a whole number: '" + text + "'");
  return static_cast<int>(v);
}

namespace casevalue {

inline bool Digits(std::string_view s, size_t from, size_t count) {
  if (s.size() < from + count)
    return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9')
      return false;
  return true;
}

// "2024-05-07" or the start of "2024-05-07T08:00".
inline bool IsDate(std::string_view s) {
  return Digits(s, 0, 4) && s[4] == '-' && Digits(s, 5, 2) && s[7] == '-' && Digits(s, 8, 2) &&
         (s.size() == 10 || s[10] == 'T');
}

} // namespace casevalue

// "2024-05-07": Trunc(EncodeDate(2024, 5, 7)).
inline int DayNumber(std::string_view s) {
  if (!casevalue::IsDate(s) || s.size() != 10)
    throw CaseFileError("not a date: '" + std::string(s) + "'");
  return static_cast<int>(rtl::Trunc(
      rtl::EncodeDate(Integer(s.substr(0, 4)), Integer(s.substr(5, 2)), Integer(s.substr(8, 2)))));
}

// "2024-05-07T08:00" or "2024-05-07T08:00:10": EncodeDate + EncodeTime, added as doubles.
inline double DateTime(std::string_view s) {
  const bool seconds = s.size() == 19 && s[16] == ':';
  if (!casevalue::IsDate(s) || (s.size() != 16 && !seconds) || s[13] != ':')
    throw CaseFileError("not a date-time: '" + std::string(s) + "'");
  return rtl::EncodeDate(Integer(s.substr(0, 4)), Integer(s.substr(5, 2)),
                         Integer(s.substr(8, 2))) +
         rtl::EncodeTime(Integer(s.substr(11, 2)), Integer(s.substr(14, 2)),
                         seconds ? Integer(s.substr(17, 2)) : 0, 0);
}

// "[-]h:mm[:ss]": the seconds as a fraction of a day.
inline double Duration(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  std::string_view rest = negative ? s.substr(1) : s;
  std::vector<int> parts;
  for (size_t colon; (colon = rest.find(':')) != std::string_view::npos;
       rest.remove_prefix(colon + 1))
    parts.push_back(Integer(rest.substr(0, colon)));
  parts.push_back(Integer(rest));
  if (parts.size() < 2 || parts.size() > 3 || parts[1] > 59 || (parts.size() == 3 && parts[2] > 59))
    throw CaseFileError("not a duration: '" + std::string(s) + "'");
  const double seconds = parts[0] * 3600.0 + parts[1] * 60 + (parts.size() == 3 ? parts[2] : 0);
  return (negative ? -seconds : seconds) / 86400;
}

// "5627/1728", "-1/16", "1e-11", "0.1875".
inline double Fraction(std::string_view s) {
  const size_t slash = s.find('/');
  std::string top(s.substr(0, slash));
  char *end = nullptr;
  const double a = std::strtod(top.c_str(), &end);
  if (top.empty() || *end != '\0')
    throw CaseFileError("not a number: '" + std::string(s) + "'");
  if (slash == std::string_view::npos)
    return a;
  return a / Integer(s.substr(slash + 1));
}

inline bool Boolean(std::string_view s) {
  if (s == "true")
    return true;
  if (s == "false")
    return false;
  throw CaseFileError("not a Boolean: '" + std::string(s) + "'");
}

// A number as a field stores it: a date-time, a day number, a duration or a plain number.
inline double Amount(std::string_view s) {
  if (casevalue::IsDate(s))
    return s.size() == 10 ? DayNumber(s) : DateTime(s);
  if (s.find(':') != std::string_view::npos)
    return Duration(s);
  return Fraction(s);
}

// The text as a value of a field of the type; "null" is no value.
inline memtable::Value FieldValue(memtable::TFieldType type, std::string_view s) {
  using memtable::TFieldType;
  if (s == "null")
    return memtable::Value();
  switch (type) {
  case TFieldType::ftString:
  case TFieldType::ftWideString:
    return std::string(s);
  case TFieldType::ftBoolean:
    return Boolean(s);
  case TFieldType::ftSmallint:
  case TFieldType::ftInteger:
  case TFieldType::ftWord:
  case TFieldType::ftAutoInc:
  case TFieldType::ftLargeint:
    return int64_t{casevalue::IsDate(s) ? DayNumber(s) : Integer(s)};
  case TFieldType::ftFloat:
  case TFieldType::ftCurrency:
  case TFieldType::ftBCD:
  case TFieldType::ftFMTBcd:
  case TFieldType::ftDate:
  case TFieldType::ftTime:
  case TFieldType::ftDateTime:
  case TFieldType::ftTimeStamp:
    return Amount(s);
  case TFieldType::ftUnknown:
  case TFieldType::ftBytes:
    break;
  }
  throw CaseFileError("no value of this field type: '" + std::string(s) + "'");
}

// --- Reporting -----------------------------------------------------------------------------------

// An amount as a clock time to the millisecond, with the exact number beside it.
inline std::string ClockText(double v) {
  const double seconds = std::fabs(v) * 86400;
  const auto whole = static_cast<long long>(seconds);
  char text[96];
  std::snprintf(text, sizeof text, "%s%lld:%02lld:%06.3f (%.15g)", v < 0 ? "-" : "", whole / 3600,
                whole / 60 % 60, seconds - static_cast<double>(whole / 60 * 60), v);
  return text;
}

// Where an expected value comes from: the file's line and the derivation written beside it.
inline std::string Derivation(std::string_view file, const CaseLine *line) {
  if (!line)
    return "";
  std::string text = "\n  " + std::string(file) + " line " + std::to_string(line->number);
  if (!line->comment.empty())
    text += ", derivation: " + line->comment;
  return text;
}

} // namespace testsupport
