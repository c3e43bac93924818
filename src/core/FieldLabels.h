// Field labels and visibility given by texts: a translation is a list of items "NAME=label", and
// a field list names fields to show or hide. The result tables, the table writer and the report
// bands all label and hide the fields of their tables this way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/memtable.h"

namespace core {

// The label of the first item whose name (before its first "=") is `fieldName` in any letter
// case: the text after that "=". Empty when no item names the field. Names are taken as they
// stand, so a blank before or after a name keeps it from matching.
std::string FindTrans(const std::vector<std::string> &items, std::string_view fieldName);

// Labels every field of the table with FindTrans; a field that no item names gets an empty label
// and so shows its name.
void ApplyTranslation(memtable::TkbmMemTable &table, const std::vector<std::string> &items);
// The labels that ApplyTranslation gives the table's fields, by field number, and their setting;
// a caller that labels the same table again and again works them out once.
std::vector<std::string> TranslationLabels(memtable::TkbmMemTable &table,
                                           const std::vector<std::string> &items);
void SetLabels(memtable::TkbmMemTable &table, const std::vector<std::string> &labels);

// Sets the visibility of every field whose name (in any letter case) is in `names`.
void SetFieldsVisible(memtable::TkbmMemTable &table, const std::vector<std::string> &names,
                      bool visible);

} // namespace core
