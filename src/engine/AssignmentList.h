// A table that assigns groups or persons to a rule of the month evaluation (automatic balance
// carry-over, the NPP150 rule), held in memory twice: the rows assigned and the rows that could
// still be assigned, each with a list of display texts for a selector. TAutoSaldo and TNPP150 are
// its two kinds.
#pragma once

#include <string>

#include "core/DbCallbacks.h"
#include "core/aGroup.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

class TAssignmentList : public rtl::TObject {
public:
  // What tells the two kinds apart.
  struct TDefinition {
    const char *Prirazene;              // select of the assigned rows
    const char *Dostupne;               // select of the rows that could still be assigned
    const char *Klic;                   // field of a row's number: ID of a group, GID of a person
    const char *Tabulka;                // the table of the assignments
    std::string (*Insert)(int ANumber); // statement that assigns one row
    std::string (*Text)(memtable::TkbmMemTable &ARow); // display text of the current row
  };

  // Loads both tables and their display lists; it may run again at any time. Without OnDataSet
  // raises rtl::Exception "Neni pripojen callback na OnDataSet"; database errors reach the caller.
  void Load();
  // Whether the row of this group (or person) is assigned. False before the first load.
  bool GetAutoSaldo(int AId);
  // Replaces the assigned rows by the items' numbers in one statement, so that a failing insert
  // leaves the table as it was, and loads again. Without OnSql raises rtl::Exception "Neni
  // pripojen callback na OnSql"; a database error reaches the caller with nothing changed.
  void SaveItems(const core::TItemList &APrirazene);

  // Display texts of the assigned and of the available rows, each with the row's number.
  const core::TItemList &TSPrirazene() const { return fTsPrirazene; }
  const core::TItemList &TSDostupne() const { return fTsDostupne; }

  core::TNotifySql OnSql;
  core::TOnDataSet OnDataSet;

protected:
  explicit TAssignmentList(const TDefinition &ADefinition) : fDef(ADefinition) {}

private:
  void LoadTS(memtable::TkbmMemTable &ATable, core::TItemList &AList);

  const TDefinition &fDef;
  memtable::TkbmMemTable fkPrirazene{"fkPrirazene"};
  memtable::TkbmMemTable fkDostupne{"fkDostupne"};
  core::TItemList fTsPrirazene;
  core::TItemList fTsDostupne;
};

} // namespace engine
