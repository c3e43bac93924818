/*
 * Gives the abstract table writer its shared behaviour. Every cell operation raises an abstract
 * error until a writer overrides it. The translation and disabled-field lists are kept as
 * ";"-split items. writeDataHeader first hides the disabled fields and applies the translation,
 * then adds a header column for each field that is still visible. WriteData reuses that visibility
 * for each row's cells.
 */
#include "web/eCustomTable.h"

#include "core/FieldLabels.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace web {

std::string UnknownTypeText(const memtable::TField &Field) {
  return rtl::Format("Neimplementovany datovy typ ord=%d", {static_cast<int>(Field.DataType())});
}

void TBCustomTable::SaveToFile(const std::string &) { throw rtl::EAbstractError(); }
void TBCustomTable::AddColumn(memtable::TField &) { throw rtl::EAbstractError(); }
void TBCustomTable::AddColumnName(const std::string &) { throw rtl::EAbstractError(); }
void TBCustomTable::AddData(memtable::TField &) { throw rtl::EAbstractError(); }
void TBCustomTable::AddData(const std::string &, memtable::TField &) {
  throw rtl::EAbstractError();
}
void TBCustomTable::AddData(const std::string &) { throw rtl::EAbstractError(); }
void TBCustomTable::FormatBox(int, int, int, int, xls::Color) { throw rtl::EAbstractError(); }
void TBCustomTable::NextRow() { throw rtl::EAbstractError(); }

void TBCustomTable::setTrans(std::string_view Value) { fTrans = rtl::SplitDelimited(Value, ';'); }

void TBCustomTable::setDisabledFields(std::string_view Value) {
  fDisabledFields = rtl::SplitDelimited(Value, ';');
}

// Does nothing when no dataset is set.
void TBCustomTable::DisableFields() {
  if (fDs != nullptr)
    core::SetFieldsVisible(*fDs, fDisabledFields, false);
}

std::string TBCustomTable::FindTrans(const memtable::TField &Field) const {
  return core::FindTrans(fTrans, Field.FieldName());
}

void TBCustomTable::writeDataHeader() {
  DisableFields();
  if (fDs == nullptr)
    return;
  // The translation is applied before the loop, so each column gets its translated display name.
  core::ApplyTranslation(*fDs, fTrans);
  for (int i = 0; i < fDs->FieldCount(); ++i)
    if (fDs->Fields(i).Visible)
      AddColumn(fDs->Fields(i));
}

void TBCustomTable::WriteData() {
  if (fDs == nullptr)
    return;
  // The record advances before NextRow ends the written row, so the row callback already sees the
  // next record. An empty dataset writes no rows and calls NextRow zero times.
  for (fDs->First(); !fDs->Eof();) {
    for (int i = 0; i < fDs->FieldCount(); ++i)
      if (fDs->Fields(i).Visible)
        AddData(fDs->Fields(i));
    fDs->Next();
    NextRow();
  }
}

} // namespace web
