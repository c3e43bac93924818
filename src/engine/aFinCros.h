// The cross table of an evaluation: worked time and overtime of a person split by the kind of day
// (working day, Saturday, Sunday, holiday), with the number of entries behind each sum. The month
// evaluator adds one row per person, day by day; the shift evaluator one row per person and
// shift, splitting night shifts between their two days. The monthly results read the weekend and
// holiday work from it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/global.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

class TCrosTable : public rtl::TObject {
public:
  // The table gets its fields and its index sm_idx on GID;SM_KEY; ClearTable opens it.
  explicit TCrosTable(TGlobal *AGlobal);

  memtable::TkbmMemTable &kCross() { return *fkCross; }
  TGlobal *Global() const { return fGlobal; }
  void SetGlobal(TGlobal *Value) { fGlobal = Value; }

  void ClearTable();
  // Month evaluator: the worked time and the overtime of day ADi of the person.
  void RozdelDnyPlusPrescas(int AGid, int ADi, double den, double prescas);
  // Shift evaluator: every shift of its result table (fields DI, GID, SM_KEY, SMS, DEN, PRESCAS,
  // KsBeforeMidnight, KsAfterMidnight); rows without a shift key are passed over. Raises "Neni
  // spravne nastaven radek kVys fGlobal.gid(%d)<>kVys.gid(%d)" when the first row is another
  // person's than the context's, before adding anything. Leaves sm_idx current.
  void Prepare(memtable::TkbmMemTable &kVys);
  // One shift recorded on day ADi: its parts before and after midnight go to the days they were
  // worked on, as the context's night-shift rule records them; its overtime to the day ADi.
  void AddShiftToTable(int ADi, int sm_key, int gid, std::string_view sms, const RDen &rozpis);
  // Puts the table on the row of the person and shift, inserting it when missing.
  void SetOrCreate(int sm_key, int gid, std::string_view sms);
  // Add one entry above a minute to a sum column and its count on the current row, and to the
  // row's totals of worked time or of overtime; a minute or less adds nothing.
  void AddToDny(std::string_view sumField, std::string_view countField, double value);
  void AddToPrescas(std::string_view sumField, std::string_view countField, double value);

private:
  void CreateMeta();
  void getText(memtable::TField &Sender, std::string &Text, bool DisplayText);
  void AddTo(std::string_view sumField, std::string_view countField, std::string_view totalField,
             std::string_view totalCountField, double value);
  // Worked time of day d: to Sv on a holiday, else to the column of its weekday.
  void AddDay(int d, double value);
  // Worked time to the column of the weekday of d, whatever the holidays.
  void AddWeekday(int d, double value);
  bool IsHoliday(int d);

  std::unique_ptr<memtable::TkbmMemTable> fkCross;
  TGlobal *fGlobal;
};

} // namespace engine
