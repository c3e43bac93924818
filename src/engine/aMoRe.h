// The per-day summary of persons over a month: one row per person and day with arrival,
// departure, lunch, day sum, half days, shift, fund and meal-voucher flag; one row per fund row;
// two closing rows per person with the month's totals; and the meal-voucher table, one row per
// person, which can be written out as a CSV digest for the payroll.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/aResTypes.h"
#include "engine/aStravenky.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

// Voucher state of the last fund row: off, entitled, excluded; the fund's STRAVENKY value.
enum class OTyp { VYPNUTO, NAROK, VYLOUCIT };

// The last fund row added, which decides the voucher of its day's total.
struct RStrav {
  OTyp strav = OTyp::VYPNUTO;
  int diold = 0;
  int Gid = 0;
  bool FondZapsan = false; // that fund row already took the day's voucher
};

class TMore : public rtl::TObject {
public:
  // Day numbers of a person's closing rows; they sort after every real day.
  static constexpr int PlanRow = 100032;
  static constexpr int DayRow = 100033;

  TMore();

  // Empties the three tables and the log and forgets the voucher state of the last fund row.
  void Clear();
  // Orders the summary by person name, or physically.
  void SetPrIndex(bool ASet);

  // Fills the person-and-day fields of t's current row. Raises rtl::Exception "Neznama osoba
  // gid=%d v souhrnne tabulce. Restartujte software" for a person not in kBazen.
  void AddBasic(memtable::TkbmMemTable &t, int AGid, int ADi);
  // Appends a summary row for each day from odI to doI. Raises rtl::Exception "Pravy interval %s
  // <levy interval %s" when the last day is before the first.
  void NastavObdobi(int AGid, int odI, int doI);
  void DeletebUcet(int Gid, int DI);

  // Adds the current row of Ktb: a day total fills the day's summary row and decides its
  // voucher, a fund row adds a fund-table row and becomes the voucher state for the rows after
  // it. The day row's `stravenka` is written back. Other rows only make sure the person's days
  // exist. Raises rtl::Exception "Pro konstrukci obdobi <%s,%s> gid[%d] nebyl nalezen pozadovany
  // den %s" for a day outside the summary's month.
  void AddbUcet(const std::string &AFieldName);
  void AddbUcet() { AddbUcet(fFieldName); }
  // The same for a row of a results table with the shift evaluator's field names; its vouchers
  // come from the worked time alone.
  void AddBUcet2(const std::string &AFieldName, memtable::TkbmMemTable &AFinal);

  // Append the person's closing rows; raise rtl::Exception "Nelze najit gid=%d" when the person
  // has no summary row.
  void AddCelkemDen(int AGid, const RResultType &ResType);
  void AddCelkemPlan(int AGid, const RResultType &ResType);
  // The voucher row and both closing rows of a person, with the month's days made first when the
  // person has none.
  void AddFinal(int AGid, const RResultType &ResType);
  // Appends the person's voucher row unless the voucher object excludes the person: the working
  // days earn vouchers, days without the flag are deducted. Raises rtl::Exception "V tabulce
  // stravenky je jiz tato osoba: %s zpracovana" for a person already there.
  void PripravStravenky(int AGid, int PracDnu);
  // Writes the voucher table, by name, as a CSV file in code page 1250.
  void ExportDigest(const std::string &ASkupina, const std::filesystem::path &APath);

  void SetKtb(memtable::TkbmMemTable *Value) { fkt = Value; }
  memtable::TkbmMemTable &KDen() { return fkDen; }
  memtable::TkbmMemTable &kFond() { return fkFond; }
  memtable::TkbmMemTable &kStravenky() { return fkStravenky; }
  memtable::TkbmMemTable *kBazen() const { return fkBazen; }
  void SetkBazen(memtable::TkbmMemTable *Value) { fkBazen = Value; }
  const std::vector<std::string> &StravenkyLog() const { return fStravenkyLog; }
  void SetStravenky(TStravenky *Value) { fStravenky = Value; }

  void SetOdI(int Value) { fOdI = Value; }
  int doI() const { return fDoI; }
  void SetdoI(int Value) { fDoI = Value; }
  const std::string &DFieldName() const { return fFieldName; }
  void SetDFieldName(std::string Value) { fFieldName = std::move(Value); }
  double CenaStravenky() const { return fCenaStravenky; }
  void SetCenaStravenky(double Value) { fCenaStravenky = Value; }
  int Gid() const { return fGid; }
  // Starts the running total of day sums for another person.
  void SetGid(int Value);

private:
  memtable::TkbmMemTable &Ktb();
  // Puts fkDen on the person's row of day di, making the person's days first when there are none.
  void FindDen(int g, int di, bool logTables);
  // Puts fkDen on a row of the person; raises "Nelze najit gid=%d" when there is none.
  void RequireGid(int AGid);
  // Locates the person in kBazen, raising "Neznama osoba ..." when absent.
  memtable::TkbmMemTable &Osoba(int AGid);
  // The shortest day that earns a voucher.
  double MinimalDen() const;
  // Appends a closing row of the person on day `den` and leaves it unposted.
  void AppendClosing(int AGid, int den);
  // Appends a fund-table row of the person and day with the fund's fields, posted.
  void AddFondRow(int g, int di, int foKey, int fondPricitani, const std::string &foZkratka,
                  double fond, bool stravenky);

  memtable::TkbmMemTable *fkt = nullptr;
  memtable::TkbmMemTable fkDen{"fkDen"};
  memtable::TkbmMemTable fkFond{"fkFond"};
  memtable::TkbmMemTable *fkBazen = nullptr;
  memtable::TkbmMemTable fkStravenky{"fkStravenky"};
  // A results table a summary may be tied to; nothing ties one yet, and Clear forgets it.
  memtable::TkbmMemTable *fkFinal = nullptr;
  std::vector<std::string> fStravenkyLog;
  RStrav fStravPer;
  TStravenky *fStravenky = nullptr;
  int fOdI = 0;
  int fDoI = 0;
  std::string fFieldName = "Den";
  double fCenaStravenky = 20.0;
  int fGid = 0;
  double fSoucet_celkem = 1e-11;
};

} // namespace engine
