// The parameters of table TINI held in memory: the data module keeps the evaluation parameters of
// section DOCH, and the evaluation reads them by name with a default.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DbCallbacks.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace core {

// One TINI row.
struct tLine {
  int pkey = 0;
  std::string ParName;
  std::string Value;
  std::string Typ;
  std::string CompName;
  std::string Section;
  std::string Description;
};

class TPar : public rtl::TObject {
public:
  // fDs carries the select of the rows; it is run anew by every LoadParam. Database errors reach
  // the caller.
  explicit TPar(memtable::TkbmMemTable &fDs);

  // Loads the rows again. No row is no error: Empty is set, the server is told the table is empty,
  // and every lookup gives its default.
  void LoadParam();
  // The value of the first row named Ident (ASCII letters in any case); Default when none is.
  std::string ReadString(std::string_view Ident, std::string_view Default);
  // The first row of that computer name, or null.
  const tLine *findComp(std::string_view CompName);
  // Writes every row back through the callbacks.
  void Commit();

  TOnDataSet OnDataSet;
  TNotifySql OnSql;
  bool Empty = false;

private:
  const tLine *Find(std::string_view text, std::string tLine::*field);
  void WriteString(const tLine &line);

  memtable::TkbmMemTable &fDataSet;
  std::unique_ptr<memtable::TkbmMemTable> fkm;
  std::vector<tLine> fVal;
  const tLine *lRec = nullptr;
  int fSelectedItem = -1;
};

} // namespace core
