// Overtime moved between months: table PRESCAS2 held in memory, answering how much overtime a
// person's month received and how much it sent. The copies of the transfers that answered are
// collected in kmPrijato and kmOdeslano for the data module, which takes them after every
// evaluation.
#pragma once

#include "core/DbCallbacks.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

class TPrescas : public rtl::TObject {
public:
  // Loads every transfer of every year (ARok limits nothing) with the names of the person and the
  // user, empties kmPrijato and kmOdeslano and builds the lookup indexes anew, so it may run again
  // at any time. Without OnDataSet raises rtl::Exception "Neni fOnSelect pro vycteni tabulky
  // PRESCASU"; a database error reaches the caller.
  void VyctiTabulkuPrescasu(int ARok);

  // The overtime that person AGid received into month AMesic of year ARok, from whatever month it
  // came; each transfer counted is appended to kmPrijato. 0 when there is none.
  double Prijate(int AGid, int ARok, int AMesic);
  // The overtime the person sent out of that month, each transfer appended to kmOdeslano.
  double Odeslane(int AGid, int ARok, int AMesic);
  // The amount of the first transfer out of that month, 0 when there is none.
  double Prescas(int Gid, int Rok, int Mesic);

  // Drops the collected copies. The month evaluation itself keeps collecting: the copies of every
  // month evaluated since the last load stay in the two tables.
  void EmptyTables();

  int Rok() const { return fRok; }
  // Stores the year and loads the transfers again.
  void SetRok(int Value);

  memtable::TkbmMemTable &kmPrijato() { return fkmPrijato; }
  memtable::TkbmMemTable &kmOdeslano() { return fkmOdeslano; }

  core::TOnDataSet OnDataSet;

private:
  double Secti(memtable::TkbmMemTable &ACopies, const char *AIndex, const char *AFields, int AGid,
               int ARok, int AMesic);

  int fRok = 0;
  memtable::TkbmMemTable fkmPRESCAS{"fkmPRESCAS"};
  memtable::TkbmMemTable fkmPrijato{"fkmPrijato"};
  memtable::TkbmMemTable fkmOdeslano{"fkmOdeslano"};
};

} // namespace engine
