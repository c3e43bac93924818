/*
 * Free functions that look up "NAME=label" items by field name and apply the results to a memory
 * table's fields, as display labels or as visibility. TranslationLabels works the labels out once
 * so that SetLabels can apply them again, and ApplyTranslation does both in one call.
 */
#include "core/FieldLabels.h"

#include "platform/memtable/textcase.h"

namespace core {

std::string FindTrans(const std::vector<std::string> &items, std::string_view fieldName) {
  for (const std::string &item : items) {
    // Only the first "=" splits an item, so "A=x=y" gives the label "x=y"; an item without any "="
    // is skipped.
    const size_t equals = item.find('=');
    if (equals != std::string::npos &&
        memtable::SameText(std::string_view(item).substr(0, equals), fieldName))
      return item.substr(equals + 1);
  }
  return "";
}

void ApplyTranslation(memtable::TkbmMemTable &table, const std::vector<std::string> &items) {
  SetLabels(table, TranslationLabels(table, items));
}

std::vector<std::string> TranslationLabels(memtable::TkbmMemTable &table,
                                           const std::vector<std::string> &items) {
  std::vector<std::string> labels;
  labels.reserve(static_cast<size_t>(table.FieldCount()));
  for (int i = 0; i < table.FieldCount(); ++i)
    labels.push_back(FindTrans(items, table.Fields(i).FieldName()));
  return labels;
}

// labels must hold at least FieldCount entries, matched to the fields by position.
void SetLabels(memtable::TkbmMemTable &table, const std::vector<std::string> &labels) {
  for (int i = 0; i < table.FieldCount(); ++i)
    table.Fields(i).DisplayLabel = labels[static_cast<size_t>(i)];
}

void SetFieldsVisible(memtable::TkbmMemTable &table, const std::vector<std::string> &names,
                      bool visible) {
  for (int i = 0; i < table.FieldCount(); ++i)
    for (const std::string &name : names)
      if (memtable::SameText(table.Fields(i).FieldName(), name))
        table.Fields(i).Visible = visible;
}

} // namespace core
