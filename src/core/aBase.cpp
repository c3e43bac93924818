#include "core/aBase.h"

#include "core/FieldLabels.h"
#include "platform/rtl/strutils.h"

namespace core {

// The table starts with no fields; a descendant adds them before DisableFields or getTranslate can
// affect any.
TBaseTab::TBaseTab() : fkm(std::make_unique<memtable::TkbmMemTable>()) {}

void TBaseTab::DisableFields(std::string_view Value) {
  // The parsed list is kept in fTS and replaces the previous one.
  fTS = rtl::SplitDelimited(Value, ';');
  SetFieldsVisible(*fkm, fTS, false);
}

std::string TBaseTab::FindTrans(const memtable::TField &Field) const {
  return core::FindTrans(fTranslate, Field.FieldName());
}

void TBaseTab::getTranslate(std::string_view Value) {
  fTranslate = rtl::SplitDelimited(Value, ';');
  ApplyTranslation(*fkm, fTranslate);
}

} // namespace core
