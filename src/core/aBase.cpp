#include "core/aBase.h"

#include "platform/memtable/textcase.h"

namespace core {

namespace {

// Splits at ";" keeping every item as it stands, empty ones included.
std::vector<std::string> Items(std::string_view text) {
  std::vector<std::string> items;
  if (text.empty())
    return items;
  size_t start = 0;
  for (size_t semicolon; (semicolon = text.find(';', start)) != std::string_view::npos;
       start = semicolon + 1)
    items.emplace_back(text.substr(start, semicolon - start));
  items.emplace_back(text.substr(start));
  return items;
}

} // namespace

TBaseTab::TBaseTab() : fkm(std::make_unique<memtable::TkbmMemTable>()) {}

void TBaseTab::DisableFields(std::string_view Value) {
  fTS = Items(Value);
  for (int i = 0; i < fkm->FieldCount(); ++i)
    for (const std::string &name : fTS)
      if (memtable::SameText(fkm->Fields(i).FieldName(), name))
        fkm->Fields(i).Visible = false;
}

std::string TBaseTab::FindTrans(const memtable::TField &Field) const {
  for (const std::string &item : fTranslate) {
    const size_t equals = item.find('=');
    if (equals != std::string::npos &&
        memtable::SameText(std::string_view(item).substr(0, equals), Field.FieldName()))
      return item.substr(equals + 1);
  }
  return "";
}

void TBaseTab::getTranslate(std::string_view Value) {
  fTranslate = Items(Value);
  for (int i = 0; i < fkm->FieldCount(); ++i)
    fkm->Fields(i).DisplayLabel = FindTrans(fkm->Fields(i));
}

} // namespace core
