/*
 * Walks a tri-band and its child tri-bands, writing each band's rows through the band's table
 * writer. With a child, a data band writes its header before every record and then the child's
 * whole walk for that record, recursing through the same walk function: DR recurses into DR, and
 * DR2 into DR2. The footer's box starts at the writer's row before the footer's row. DR2 rewinds
 * each data band and calls its DoEof; DR starts at the current record and calls neither.
 */
#include "web/eRepTriBand.h"

namespace web {

namespace {
// The fill colour the footer's box is handed.
constexpr xls::Color kFooterBox = 0xC0DCC0;
} // namespace

void TTriBand::WriteRecords(TBand &band, TTriBand *child, bool (*walkChild)(TTriBand &)) {
  // Without a child the header is written once above all records. With a child it is repeated
  // inside the loop so that each record's nested rows sit under their own header.
  if (child == nullptr)
    band.WriteDataHeader();
  for (; !band.Eof(); band.Ds().Next()) {
    if (child != nullptr)
      band.WriteDataHeader();
    band.writeRow();
    if (child != nullptr)
      walkChild(*child);
  }
}

void TTriBand::WriteFooter(TBand &footer) {
  // The row is read before writeRow moves the cursor, so the box covers only the footer's rows.
  const int firstRow = footer.KT()->Row();
  footer.writeRow();
  footer.FormatBox(firstRow, kFooterBox);
}

bool TTriBand::DR2(TTriBand &TriBand) {
  if (TriBand.Header != nullptr)
    TriBand.Header->writeRow();
  for (TBand *band : TriBand.fCh) {
    band->Ds().First();
    WriteRecords(*band, TriBand.Child, DR2);
    band->DoEof();
  }
  if (TriBand.Footer != nullptr)
    WriteFooter(*TriBand.Footer);
  // Only the last data band ends the tri-band with a row break. With no data bands there is no
  // break.
  if (!TriBand.fCh.empty())
    TriBand.fCh.back()->NextRow();
  return true;
}

bool TTriBand::DR(TTriBand &TriBand) {
  if (TriBand.Header != nullptr)
    TriBand.Header->writeRow();
  if (TriBand.Data != nullptr)
    WriteRecords(*TriBand.Data, TriBand.Child, DR);
  if (TriBand.Footer != nullptr)
    WriteFooter(*TriBand.Footer);
  if (TriBand.Data != nullptr)
    TriBand.Data->NextRow();
  return true;
}

} // namespace web
