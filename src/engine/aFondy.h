// The fund sums of an evaluation: per person and fund, the total of its entries by the fund's
// kind (counted to the worked days, reducing the plan, or neither) and split by the type of day
// the entry falls on, with the number of entries and the amounts in working days. The monthly
// results feed it every fund row; the data module copies its table for the page and the export.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/aBase.h"
#include "platform/memtable/memtable.h"

namespace engine {

class TGlobal;

// The flags of the fund that transfers the balance between months.
struct rFond {
  bool plus_dny = false;
  bool minus_norma = false;
  bool obed_narok = false;
  bool stravenky = false;
  bool JePrevodSalda = false;
};

// The kind of a fund, stored in addType: which total its entries go to.
enum class TFondKind : int { Nic = 0, Den = 1, Plan = 2 };

class TFondy : public core::TBaseTab {
public:
  // Copies the fund definitions (FONDYRES rows: PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY,
  // MINUS_NORMA and, when present, PrevodSalda, obed_narok, stravenky) and opens the empty sum
  // table.
  explicit TFondy(memtable::TkbmMemTable &Fondy);

  // The context whose day types and working time split the entries; not owned.
  void SetGlobal(TGlobal *Value) { fGlobal = Value; }

  // Adds an entry of Value (a day fraction) of the fund for the person on day di. Funds 19 and
  // below (the carried balance and the paid-out overtime) are summed elsewhere and add nothing
  // here. A fund without a definition raises "Fond s indexem %d neexistuje. Fond byl vymazan ?";
  // without a context it raises "Global je nil".
  void AddFond(int gid, int fondIndex, int di, double Value);
  // Puts the table on the person's row of the fund, appending the row when it is missing. Raises
  // as AddFond for a fund without a definition.
  void FillLine(int gid, int fondIndex);

  // The sum of a float column over all rows, from 1e-11; the current row stays current.
  double sum(std::string_view FieldName);
  double foDen() { return sum("foDen"); }
  void Clear();
  // Whether the fund's entries count to the worked days, or reduce the plan. Raise as AddFond for
  // a fund without a definition.
  bool IsPlusDen(int fondIndex);
  bool IsMinusPlan(int fondIndex);

  const rFond &FondPrevoduSalda() const { return frFond; }

private:
  void CreateMeta();
  // Puts the definitions on the fund's row and gives its kind.
  TFondKind DefinitionKind(int fondIndex);
  void GetFondPrevoduSalda();
  void getPartTime(memtable::TField &Sender, std::string &Text, bool DisplayText);
  void getDay(memtable::TField &Sender, std::string &Text, bool DisplayText);

  std::unique_ptr<memtable::TkbmMemTable> fFondy;
  TGlobal *fGlobal = nullptr;
  rFond frFond;
};

} // namespace engine
