// The attendance sheet export: writes one person's month (a title row, the day rows of the last
// evaluation, the monthly results, the fund sums and, for shift workers, the results by shift)
// into the data module's workbook through report bands, and formats the cells in the writer's
// callbacks. One exporter serves one download; the caller saves the workbook afterwards.
#pragma once

#include <memory>
#include <string>

#include "platform/memtable/memtable.h"
#include "platform/xls/workbook.h"
#include "web/eRep.h"
#include "web/eRepTriBand.h"
#include "web/eXlsCustomTable.h"

namespace web {

// eOs writes the sheet of the current person; eSk is a per-person layout whose page switch adds
// no worksheet, so it fails at the first person with the workbook's error.
enum class TExportType { eOs, eSk };

class TXlsExport : public rtl::TObject {
public:
  // Clears `workbook` (the data module's) to one empty sheet; the workbook stays the caller's.
  explicit TXlsExport(xls::Workbook &workbook);
  ~TXlsExport() override;

  // The sheet of a person without shifts. Leaves kTb filtered as Filtered says, with the print
  // filter, on its first row. Raises rtl::Exception "Nastavte seznam osob (property Bazen)" without
  // a persons table; the errors of the bands, the writer and the tables pass through, and the
  // workbook keeps what was written so far.
  void xExport(TExportType exType);
  // The sheet of a person whose group computes shifts. Leaves kTb unfiltered, on its first row,
  // with every row it had, so that a second download writes the same sheet.
  void xExportShift(TExportType exType);

  xls::Workbook &XWr() const { return eXls->xWr(); }

  // The writer's callbacks.
  void DoXlsData(memtable::TField &Field, xls::Workbook &Xwr, int Sheet, int ACol, int ARow);
  void DoNextRow(const RXlsData &AValue);
  // Two empty rows before a results band; its frame starts at its header.
  void OnBeforeVysledky(TBCustomTable &KT, memtable::TkbmMemTable &fds);
  // Frames the band just ended, from the row where the frame started.
  void OnEof(TBand &band, TBCustomTable &KT, memtable::TkbmMemTable &fds);
  // Reads the row kind and changes nothing; a day-row table without bUcet fails here.
  void OnData(memtable::TField &Field, const std::string &Msg);
  // The per-person layout's page switch before each person's title.
  void onBeforeHeader(TBCustomTable &KT, memtable::TkbmMemTable &fds);

  // The tables of the last evaluation, not owned: the persons table positioned on the person, the
  // day rows, the monthly results, the fund sums and the results by shift. Only Bazen and kTb are
  // needed; the bands of the others are left out while they are not set.
  memtable::TkbmMemTable *Bazen = nullptr;
  memtable::TkbmMemTable *kTb = nullptr;
  memtable::TkbmMemTable *kVysledky = nullptr;
  memtable::TkbmMemTable *kVysFond = nullptr;
  memtable::TkbmMemTable *kSmeny = nullptr;
  // Only the rows of the print filter.
  bool Filtered = false;
  // The month as the title shows it, such as "březen 2024"; the export removes its diacritics.
  std::string DatumS;

private:
  // The bands and tri-bands of one export call, freed (and the fields' visibility restored) when
  // the call ends, whether or not it succeeds.
  struct Bands {
    std::unique_ptr<TBand> Master, Detail, DFooter, Fondy, Smeny, SmenyPR;
    std::unique_ptr<TTriBand> triM, triD;
  };
  // Raises the missing persons table's error; otherwise points the writer at the persons table
  // and at the callbacks.
  void PrepareWriter(bool shift);
  // The day-row band over kTb, with its fields and its data callback.
  std::unique_ptr<TBand> NewDetail(const std::string &translation, const std::string &line);
  std::unique_ptr<TBand> NewBand(memtable::TkbmMemTable *dataSet, const std::string &translation,
                                 const std::string &line);
  // A results band: two empty rows before its header, a frame after its last row.
  std::unique_ptr<TBand> NewResultBand(memtable::TkbmMemTable *dataSet,
                                       const std::string &translation, const std::string &line);
  void NewMaster(Bands &b, TExportType exType, const std::string &translation);
  // Writes the bands for the layout and leaves kTb under the print filter as Filtered says.
  void Run(Bands &b, TExportType exType);
  // A running total or a result as hours:minutes, red when negative; at most a minute stays plain.
  // Whether the field is a result amount that the data callback writes as a time.
  bool IsResultTime(const memtable::TField &Field) const;

  // The worksheet last reported by the data callback.
  int fSheet = 0;
  // The box that the end-of-band callback frames.
  int AColS = 0, AColE = 0, ARowS = 0, ARowE = 0;
  // The font colour the data callback carries from cell to cell.
  xls::Color Fnt = 0;
  bool fShiftBands = false;
  std::unique_ptr<TBXLSCustomTable> eXls;
};

} // namespace web
