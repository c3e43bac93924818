// The day-row table kTb of an evaluation written out one line per row, in the order of di_idx, so
// that a case compares a whole month with what was worked out by hand:
//   "4 punch 16:30 v2 08:00-16:30 08:30"  day of the month, kind, time, influence, pair, SOUCETS
//   "4 total 08:00-16:30 08:30 den 08:00 obed 00:30 cut 00:30"
//   "4 fund Dovolena 08:00 neg"            TLD, SOUCETS, "neg" for REZ 29999
//   "4 lunch 11:55-12:40 00:45"            a lunch fund of the automatic funds
//   "4 error4 09:00"                       PRIZNAK and time
//   "1 carry Převod salda únor -11:00"     TLD, SONDA, the amount
//   "1 holiday Svátek den 08:00", "2 empty Svátek"
//   "4 punch* ..."                         "*": bUcet 6, shown by the print filter
// and, at the end of a line, "'note' ed=editor" where a row carries them.
#pragma once

#include <string>
#include <vector>

#include "core/oc.h"
#include "engine/aTableTypes.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatdatetime.h"

namespace testsupport {

using Lines = std::vector<std::string>;

inline std::string Text(memtable::TkbmMemTable &k, const char *field) {
  return k.FieldByName(field).IsNull() ? "" : k.FieldByName(field).AsString();
}
inline int64_t Int(memtable::TkbmMemTable &k, const char *field) {
  return k.FieldByName(field).AsInteger();
}
inline double Num(memtable::TkbmMemTable &k, const char *field) {
  return k.FieldByName(field).AsFloat();
}

// One row of kTb as a line.
inline std::string Line(memtable::TkbmMemTable &k) {
  int y = 0, m = 0, d = 0;
  rtl::DecodeDate(static_cast<double>(Int(k, "DI")), y, m, d);
  std::string kind;
  const int64_t bUcet = Int(k, "bUcet");
  if (!k.FieldByName("PRIZNAK").IsNull())
    kind = "error" + std::to_string(Int(k, "PRIZNAK"));
  else if (bUcet == 1)
    kind = "total";
  else if (bUcet == 3)
    kind = "lunch";
  else if (bUcet == 5)
    kind = "holiday";
  else if (Int(k, "fondindex") == 18)
    kind = "carry";
  else if (Int(k, "fondindex") > 0)
    kind = "fund";
  else if (Int(k, "PRAZDNYDEN") == 1)
    kind = "empty";
  else
    kind = "punch";
  std::string s = std::to_string(d) + " " + kind + (bUcet == 6 ? "*" : "");
  auto add = [&s](const std::string &t) {
    if (!t.empty())
      s += " " + t;
  };
  auto span = [&k]() {
    const std::string od = Text(k, "ODCHODS");
    return Text(k, "PRICHODS") + (od.empty() ? "" : "-" + od);
  };
  const std::string time = rtl::FormatDateTime("hh:nn", Num(k, "DT"));
  if (kind.starts_with("error")) {
    add(time);
  } else if (kind == "punch") {
    add(time);
    add("v" + Text(k, "VLIV"));
    add(span());
    add(Text(k, "SOUCETS"));
  } else if (kind == "total" || kind == "holiday") {
    add(kind == "holiday" ? Text(k, "SONDA") : span());
    add(Text(k, "SOUCETS"));
    add("den " + Text(k, "DENS"));
    if (Num(k, "OBED") >= 1.0 / 1440)
      add("obed " + core::hrDay(Num(k, "OBED")));
    if (Num(k, "URIZNUTY_PRESCAS") >= 1.0 / 1440)
      add("cut " + core::hrDay(Num(k, "URIZNUTY_PRESCAS")));
  } else if (kind == "lunch") {
    add(span());
    add(Text(k, "SOUCETS"));
  } else if (kind == "fund") {
    add(Text(k, "TLD"));
    add(Text(k, "SOUCETS"));
    if (Int(k, "REZ") == engine::RezNegativeFund)
      add("neg");
  } else if (kind == "carry") {
    add(Text(k, "TLD"));
    add(Text(k, "SONDA"));
    add(core::FloatToTime(Num(k, "fondSuma")));
  } else {
    add(Text(k, "SONDA"));
  }
  if (Int(k, "JePoznamka") == 1)
    add("'" + Text(k, "poznamka") + "'");
  if (!Text(k, "editoval").empty())
    add("ed=" + Text(k, "editoval"));
  return s;
}

inline Lines Sheet(memtable::TkbmMemTable &k) {
  std::vector<std::string> lines;
  k.SetIndexName(engine::DiIdx);
  for (k.First(); !k.Eof() && lines.size() < 100; k.Next())
    lines.push_back(Line(k));
  return lines;
}

} // namespace testsupport
