#include "core/FieldLabels.h"

#include "platform/memtable/textcase.h"

namespace core {

std::string FindTrans(const std::vector<std::string> &items, std::string_view fieldName) {
  for (const std::string &item : items) {
    const size_t equals = item.find('=');
    if (equals != std::string::npos &&
        memtable::SameText(std::string_view(item).substr(0, equals), fieldName))
      return item.substr(equals + 1);
  }
  return "";
}

void ApplyTranslation(memtable::TkbmMemTable &table, const std::vector<std::string> &items) {
  for (int i = 0; i < table.FieldCount(); ++i)
    table.Fields(i).DisplayLabel = FindTrans(items, table.Fields(i).FieldName());
}

void SetFieldsVisible(memtable::TkbmMemTable &table, const std::vector<std::string> &names,
                      bool visible) {
  for (int i = 0; i < table.FieldCount(); ++i)
    for (const std::string &name : names)
      if (memtable::SameText(table.Fields(i).FieldName(), name))
        table.Fields(i).Visible = visible;
}

} // namespace core
