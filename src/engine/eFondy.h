// The fund definitions of table FONDYRES held in memory: the shift evaluator chooses a fund by its
// key and reads the columns of its definition. A key that no definition has any more reads as the
// "Vymazaný fond", which adds to no fund sum.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/memtable.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace engine {

class EFondyDef : public rtl::Exception {
  using rtl::Exception::Exception;
};

struct RFondyRes {
  int pkey = 0;
  int nhVolno = 0; // NHVOLNO: 1 compensatory leave registered, 2 withdrawn
};

// A fund's name with its compensatory-leave mark, for display.
struct RFondName {
  std::string Text;
  RFondyRes Res;
};

class TFondyDef : public rtl::TObject {
public:
  // Replaces the definitions with the structure, field properties and rows of AFondy and
  // rebuilds the name list. Errors of the copy reach the caller.
  void loadFromDataSet(memtable::TkbmMemTable &AFondy);
  // Rebuilds the name list from the definitions, in table order.
  void FondList();

  // Puts the definitions on the fund's row. A key below 20 is a probe number of a fund entry and
  // stands for key + 20. A key without a definition gets a row "Vymazaný fond" that counts
  // towards no fund (PRICITEJ_K_FONDU 0) and stays for later lookups. Raises EFondyDef when the
  // row still cannot be found.
  void SetKey(int key);
  // The key after the +20 rule.
  int key() const { return fKey; }

  // A column of the current fund, null when empty. A column the definitions lack raises the
  // memory table's field-not-found error.
  memtable::Value Field(std::string_view field);
  int FieldInt(std::string_view field);
  double FieldDouble(std::string_view field);

  memtable::TkbmMemTable &kmf() { return fkFondy; }
  const std::vector<RFondName> &TSf() const { return fTSf; }

private:
  memtable::TkbmMemTable fkFondy{"fkFondy"};
  std::vector<RFondName> fTSf;
  int fKey = 0;
};

} // namespace engine
