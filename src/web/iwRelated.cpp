#include "web/iwRelated.h"

#include "platform/rtl/formatdatetime.h"

namespace web {

int copyGridPrit(memtable::TkbmMemTable &ADataSet, iw::TIWGrid &AGrid) {
  AGrid.Clear();
  AGrid.SetRowCount(ADataSet.RecordCount());
  AGrid.SetColumnCount(5);
  int r = 0;
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next(), ++r) {
    AGrid.Cell(r, 0).Text = ADataSet.FieldByName("PR").AsString();
    AGrid.Cell(r, 1).Text = ADataSet.FieldByName("JM").AsString();
    AGrid.Cell(r, 2).Text = ADataSet.FieldByName("BRANA").AsString();
    AGrid.Cell(r, 3).Text = ADataSet.FieldByName("SONDA").AsString();
    const memtable::TField &datim = ADataSet.FieldByName("DATIM");
    AGrid.Cell(r, 4).Text = datim.IsNull() ? "" : rtl::DateTimeToStr(datim.AsDateTime());
  }
  return AGrid.RowCount();
}

} // namespace web
