// Rows of the engine's result tables written as text a person can check by hand: the fields of a
// row that are not null, "name=value" in field order, with amounts (day fractions) as hours and
// minutes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/joMsgs.h"
#include "core/oc.h"
#include "platform/memtable/memtable.h"

namespace testsupport {

// The labels of the monthly results' rows that come from the message file.
inline void ResultLabels() {
  core::SetupMessages[3] = "Odpracováno";
  core::SetupMessages[5] = "Fondy započtené do odpracované doby";
  core::SetupMessages[6] = "Odpracováno celkem";
  core::SetupMessages[7] = "Plán";
  core::SetupMessages[8] = "Fondy snižující plán";
  core::SetupMessages[9] = "Plán po odečtení fondů";
  core::SetupMessages[10] = "Saldo";
}

struct RowText {
  // Fields left out, such as row numbers.
  std::vector<std::string_view> skip = {};
  // Float fields that are plain numbers rather than amounts, written with %g.
  std::vector<std::string_view> plain = {};
};

inline std::string FilledFields(memtable::TkbmMemTable &t, const RowText &how = {}) {
  auto in = [](const std::vector<std::string_view> &list, const std::string &name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  std::string text;
  for (int i = 0; i < t.FieldCount(); ++i) {
    memtable::TField &f = t.Fields(i);
    if (f.IsNull() || in(how.skip, f.FieldName()))
      continue;
    std::string value = f.AsString();
    if (f.DataType() == memtable::TFieldType::ftFloat && in(how.plain, f.FieldName())) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", f.AsFloat());
      value = buffer;
    } else if (f.DataType() == memtable::TFieldType::ftFloat) {
      value = core::FloatToTime(f.AsFloat());
    }
    text += (text.empty() ? "" : " ") + f.FieldName() + "=" + value;
  }
  return text;
}

// FilledFields of every row of the view, from the first.
inline std::vector<std::string> FilledRows(memtable::TkbmMemTable &t, const RowText &how = {}) {
  std::vector<std::string> rows;
  for (t.First(); !t.Eof(); t.Next())
    rows.push_back(FilledFields(t, how));
  return rows;
}

} // namespace testsupport
