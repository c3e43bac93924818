/*
 * Drives the two tables through callbacks that the owner connects: OnDataSet fills a memory table
 * from a select, and OnSql runs a statement. Load fills the assigned rows and then the available
 * rows, rebuilding each display list right after its table. SaveItems writes the new assignments
 * and then calls Load, so the lists reflect the table just written.
 */
#include "engine/AssignmentList.h"

#include "platform/rtl/exceptions.h"

namespace engine {

void TAssignmentList::Load() {
  if (!OnDataSet)
    throw rtl::Exception("Neni pripojen callback na OnDataSet");
  OnDataSet(this, fDef.Prirazene, fkPrirazene);
  LoadTS(fkPrirazene, fTsPrirazene);
  OnDataSet(this, fDef.Dostupne, fkDostupne);
  LoadTS(fkDostupne, fTsDostupne);
}

void TAssignmentList::LoadTS(memtable::TkbmMemTable &ATable, core::TItemList &AList) {
  AList.clear();
  // The list follows the table's row order; each item takes the definition's text of the row and
  // the number in its key field.
  for (ATable.First(); !ATable.Eof(); ATable.Next())
    AList.push_back(
        {fDef.Text(ATable), static_cast<int>(ATable.FieldByName(fDef.Klic).AsInteger())});
}

bool TAssignmentList::GetAutoSaldo(int AId) {
  return fkPrirazene.Active() && fkPrirazene.Locate(fDef.Klic, {int64_t{AId}});
}

void TAssignmentList::SaveItems(const core::TItemList &APrirazene) {
  if (!OnSql)
    throw rtl::Exception("Neni pripojen callback na OnSql");
  // The delete and the inserts are one statement: the table is never left emptied by an insert
  // that failed.
  std::string sql = std::string("execute block as begin delete from ") + fDef.Tabulka + ";";
  for (const core::TListItem &item : APrirazene)
    sql += " " + fDef.Insert(item.Number) + ";";
  OnSql(this, sql + " end");
  Load();
}

} // namespace engine
