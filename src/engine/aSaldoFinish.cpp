/*
 * Keeps the balancing-period stamps of table FINSAL in a memory table and answers which day ends a
 * period. Each change goes through Exec, which runs the statement through OnSql and then reloads
 * the table, so the lookups always scan the rows as last loaded. SetDataSet has to come first:
 * until a load has made the table active, FeofRoku gives 0 for every year.
 */
#include "engine/aSaldoFinish.h"

#include <utility>

#include "platform/log/log.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"

namespace engine {

namespace {

int YearOf(rtl::TDateTime value) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(value, year, month, day);
  return year;
}

} // namespace

void TSaldoFinish::SetDataSet(core::TOnDataSet Value) {
  fOnDataSet = std::move(Value);
  LoadTable();
}

void TSaldoFinish::LoadTable() {
  if (!fOnDataSet)
    throw rtl::Exception("TsaldoFinish.LoadTable, neni pripojen OnDataset");
  fOnDataSet(this, "select * from FINSAL", fkFinSal);
  std::string stamps;
  for (fkFinSal.First(); !fkFinSal.Eof(); fkFinSal.Next())
    stamps += " " + rtl::DateTimeToStr(fkFinSal.FieldByName("FINAL").AsDateTime());
  si::LogMessage("FinSal:" + stamps);
}

int TSaldoFinish::Feof(rtl::TDateTime AValue) { return FeofRoku(YearOf(AValue)); }

int TSaldoFinish::FeofRoku(int ARok) {
  if (!fkFinSal.Active())
    return 0;
  memtable::TField &final = fkFinSal.FieldByName("FINAL");
  // Scans from the first row and moves the table's cursor, which kSaldo() also exposes. Rows with
  // a null FINAL are skipped, and of two stamps of one year the first in the table wins.
  for (fkFinSal.First(); !fkFinSal.Eof(); fkFinSal.Next())
    if (!final.IsNull() && YearOf(final.AsDateTime()) == ARok)
      return static_cast<int>(rtl::Trunc(final.AsDateTime() + 1 / rtl::SecsPerDay));
  return 0;
}

int TSaldoFinish::KonecObdobi(int odI, int doI) {
  // The year before the period too: its stamp late on 31 December ends a period on 1 January.
  for (int rok = YearOf(odI) - 1; rok <= YearOf(doI); ++rok)
    if (const int konec = FeofRoku(rok); konec >= odI && konec <= doI)
      return konec;
  return 0;
}

void TSaldoFinish::Exec(const std::string &sql) {
  if (!OnSql)
    throw rtl::Exception("Neni pripojen callback na OnSql");
  OnSql(this, sql);
  // Reloading after every statement keeps fkFinSal in step with the database, so a stamp just
  // added or deleted is seen by the next Feof.
  LoadTable();
}

void TSaldoFinish::AddStamp(rtl::TDateTime AValue) {
  Exec(rtl::Format("insert into FINSAL (PKEY,FINAL) VALUES (gen_id(gen_finsal,1),'%s') ",
                   {TiToStr(AValue)}));
}

void TSaldoFinish::DeleteStamp(int APkey) {
  Exec(rtl::Format("delete from FINSAL where Pkey=%d", {APkey}));
}

std::string TiToStr(rtl::TDateTime x) {
  return rtl::FormatDateTime("mm\"/\"dd\"/\"yyyy hh:mm:ss", x);
}

} // namespace engine
