// The hand-worked shift month of tests/data/shift: its numbered sections ("== 5. kTb"), each line
// kept with its number and cut into fields ("a|b|c") or named values ("3: SOUCET=8:00:30
// PRICHOD=31.1. 22:00:01"), and the values written there ("-" null, "e" the engine's zero, "T"/"F",
// "d.m.", "d.m. h:mm[:ss]", "[-]h:mm[:ss[.f]]") turned into the system's numbers.
#pragma once

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/datetime.h"
#include "support/casefile.h"

namespace testsupport {

struct MonthLine {
  int number = 0;
  std::string text;
};

struct MonthSection {
  int number = 0;
  std::string title;
  std::vector<MonthLine> lines; // without comments and blank lines
};

// The sections of the file in their order; lines before the first section are left out.
inline std::vector<MonthSection> ReadMonthSections(const std::string &path) {
  std::ifstream in(path);
  if (!in)
    throw CaseFileError("cannot read " + path);
  std::vector<MonthSection> sections;
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    if (!raw.empty() && raw.back() == '\r')
      raw.pop_back();
    if (raw.starts_with("== ")) {
      MonthSection s;
      s.number = Integer(raw.substr(3, raw.find('.') - 3));
      s.title = raw.substr(raw.find('.') + 2);
      sections.push_back(std::move(s));
    } else if (!raw.empty() && raw.front() != '#' && !sections.empty()) {
      sections.back().lines.push_back({number, raw});
    }
  }
  return sections;
}

inline std::vector<std::string> SplitFields(const std::string &text, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, separator))
    fields.push_back(field);
  if (!text.empty() && text.back() == separator)
    fields.emplace_back();
  return fields;
}

// "K1: DI=45327 PDT=5.2. 07:00:01 SMS=Ranní": the key before the colon and the named values, a
// value running up to the next " name=".
struct NamedLine {
  std::string key;
  std::vector<std::pair<std::string, std::string>> values;
};

inline NamedLine SplitNamed(const std::string &text) {
  NamedLine line;
  const size_t colon = text.find(':');
  line.key = text.substr(0, colon);
  std::string rest = text.substr(colon + 1);
  // The starts of the names: a word of letters, digits and "_" directly before "=".
  std::vector<size_t> starts;
  for (size_t eq = rest.find('='); eq != std::string::npos; eq = rest.find('=', eq + 1)) {
    size_t start = eq;
    while (start > 0 &&
           (std::isalnum(static_cast<unsigned char>(rest[start - 1])) || rest[start - 1] == '_'))
      --start;
    starts.push_back(start);
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t eq = rest.find('=', starts[i]);
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : rest.size();
    std::string value = rest.substr(eq + 1, end - eq - 1);
    while (!value.empty() && value.back() == ' ')
      value.pop_back();
    line.values.emplace_back(rest.substr(starts[i], eq - starts[i]), value);
  }
  return line;
}

// "[-]h:mm[:ss[.f]]" as a fraction of a day.
inline double MonthDuration(const std::string &s) {
  const bool negative = s.starts_with('-');
  const std::vector<std::string> parts = SplitFields(negative ? s.substr(1) : s, ':');
  if (parts.size() < 2 || parts.size() > 3)
    throw CaseFileError("not a duration: '" + s + "'");
  double seconds = Integer(parts[0]) * 3600.0 + Integer(parts[1]) * 60;
  if (parts.size() == 3) {
    char *end = nullptr;
    seconds += std::strtod(parts[2].c_str(), &end);
    if (*end != '\0')
      throw CaseFileError("not a duration: '" + s + "'");
  }
  return (negative ? -seconds : seconds) / 86400;
}

// "d.m." of `year`: the day number.
inline int MonthDay(const std::string &s, int year) {
  const std::vector<std::string> parts = SplitFields(s, '.');
  if (parts.size() != 3 || !parts[2].empty())
    throw CaseFileError("not a day: '" + s + "'");
  return static_cast<int>(rtl::Trunc(rtl::EncodeDate(year, Integer(parts[1]), Integer(parts[0]))));
}

// A number as written: null for "-", the engine's zero for "e", a day, a date-time, a duration
// or a plain number.
inline std::optional<double> MonthNumber(const std::string &s, int year) {
  if (s == "-")
    return std::nullopt;
  if (s == "e")
    return 1e-11;
  const size_t blank = s.find(' ');
  if (blank != std::string::npos)
    return MonthDay(s.substr(0, blank), year) + MonthDuration(s.substr(blank + 1));
  if (s.ends_with('.'))
    return MonthDay(s, year);
  if (s.find(':') != std::string::npos)
    return MonthDuration(s);
  char *end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0')
    throw CaseFileError("not a number: '" + s + "'");
  return v;
}

} // namespace testsupport
