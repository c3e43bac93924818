// A tri-band composes a header band, data bands, a footer band and a child tri-band, and walks the
// datasets of its data bands: each band writes its header once and then one row per record, or,
// with a child, a header before every record followed by the child's walk for that record.
#pragma once

#include <vector>

#include "platform/rtl/object.h"
#include "web/eRep.h"

namespace web {

class TTriBand : public rtl::TObject {
public:
  // Appends a data band; the bands and the child belong to the caller.
  void AddData(TBand *band) { fCh.push_back(band); }
  // Writes: the header band's row, each data band over its whole dataset (with its onEof after
  // the last record), the footer band's row, then one empty row.
  bool Prep2() { return DR2(*this); }
  // The same walk over the single band Data, from its dataset's current record, without onEof.
  bool Prep() { return DR(*this); }

  TBand *Header = nullptr;
  TBand *Data = nullptr;
  TBand *Footer = nullptr;
  TTriBand *Child = nullptr;

private:
  static bool DR2(TTriBand &TriBand);
  static bool DR(TTriBand &TriBand);
  // Writes the rows of one data band from its dataset's current record to its end.
  static void WriteRecords(TBand &band, TTriBand *child, bool (*walkChild)(TTriBand &));
  static void WriteFooter(TBand &footer);

  std::vector<TBand *> fCh;
};

} // namespace web
