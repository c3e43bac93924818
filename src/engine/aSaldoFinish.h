// The stamps that end a balancing period (table FINSAL), one a year. When the month that holds a
// stamp is evaluated, a positive balance reached by the stamp's day is erased from that day on.
#pragma once

#include <string>

#include "core/DbCallbacks.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/object.h"

namespace engine {

class TSaldoFinish : public rtl::TObject {
public:
  // Keeps the select callback and loads the stamps.
  void SetDataSet(core::TOnDataSet Value);
  // Loads the stamps again. Without OnDataSet raises rtl::Exception "TsaldoFinish.LoadTable,
  // neni pripojen OnDataset"; a database error reaches the caller.
  void LoadTable();

  // The day that ends the balancing period of AValue's year: the day of that year's stamp, where a
  // stamp less than a second before midnight counts as the next day. Of two stamps of one year
  // the first in the table counts. 0 when the year has none.
  int Feof(rtl::TDateTime AValue);
  // The day that ends a balancing period within the days odI..doI (as Feof gives the day of each
  // year's stamp), 0 when none does. The month evaluation closes the period only in the month
  // that holds this day; the months after it, even of the same year, get 0.
  int KonecObdobi(int odI, int doI);

  // Add or delete a stamp, then load again. Without OnSql raise rtl::Exception "Neni pripojen
  // callback na OnSql"; a database error reaches the caller.
  void AddStamp(rtl::TDateTime AValue);
  void DeleteStamp(int APkey);

  memtable::TkbmMemTable &kSaldo() { return fkFinSal; }

  core::TNotifySql OnSql;

private:
  int FeofRoku(int ARok);
  void Exec(const std::string &sql);

  memtable::TkbmMemTable fkFinSal{"fkFinSal"};
  core::TOnDataSet fOnDataSet;
};

// The date-time as month/day/year and time ("06/30/2024 00:00:00"), slashes whatever the regional
// settings: the form in which the database takes a time stamp literal.
std::string TiToStr(rtl::TDateTime x);

} // namespace engine
