// The base of the engine's result tables: one memory table, whose fields a descendant defines,
// with display labels given by translation texts and fields hidden by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace core {

class TBaseTab : public rtl::TObject {
public:
  TBaseTab();

  memtable::TkbmMemTable &Table() { return *fkm; }

  // Hides every field named in the ";" list (without regard to case); nothing shows a field again.
  // Items are taken as they stand: blanks belong to the name and empty items match nothing.
  void DisableFields(std::string_view Value);
  // Replaces the translation with the ";" list of name=label items and labels every field with
  // FindTrans: a field no item names gets an empty label and so shows its name.
  void getTranslate(std::string_view Value);
  // The label of the first item whose name (before its first "=") is the field's name in any
  // letter case: the text after that "=". Empty when no item names the field.
  std::string FindTrans(const memtable::TField &Field) const;

protected:
  std::vector<std::string> fTranslate;
  std::vector<std::string> fTS;
  std::unique_ptr<memtable::TkbmMemTable> fkm;
};

} // namespace core
