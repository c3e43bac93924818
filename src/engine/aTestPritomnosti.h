// The presence test: who is in the building now. For the persons of the group selected in the
// group model it reads their punches of the last 18 days and decides each person by his latest
// punch on a probe with an influence: an arrival puts him among the present (kY), a departure
// among the absent (kN). The persons of the group with no such punch are absent too. The presence
// and absence pages run the test each time they open and show one of the two tables.
#pragma once

#include <unordered_set>
#include <vector>

#include "core/DbCallbacks.h"
#include "core/aGroup.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/object.h"

namespace engine {

class TTestPritomnosti : public rtl::TObject {
public:
  // Group is the data module's group model, which the test reads and reselects; Now gives the
  // current time.
  TTestPritomnosti(core::TGroup &Group, rtl::Clock Now);

  // Refills kY and kN for the group model's selected group, both ordered by surname, kN on its
  // first row. Selecting the group again makes its first person the group model's selected one.
  // A group with no person to ask about runs no select and leaves both tables empty. Raises
  // "Neni pripojen OnDataSet" without OnDataSet, and "Chyba ToVliv vratil true, ale vliv=%d" when
  // a person's latest punch with an influence has one other than arrival or departure; the tables
  // then hold the persons decided before him. Database errors reach the caller.
  void TestPritomnosti();

  // Fields PIT, GID, PSID, SKUPINA, PID (never filled), PR, JM, TI, DATIM, BRANA, SONDA, VLIV.
  memtable::TkbmMemTable &kY() { return fkY; }
  memtable::TkbmMemTable &kN() { return fkN; }

  // Which persons the test covers: on, every person not deleted (of the selected group); off,
  // only those granted to the logged-in user.
  bool TestVse() const { return fTestVse; }
  void SetTestVse(bool Value) { fTestVse = Value; }

  // Runs a select into a table; the data module's.
  core::TOnDataSet OnDataSet;

private:
  // A person the test covers, as the group model's persons table holds him.
  struct ROsoba {
    int GID = 0;
    memtable::Value PSID, PR, JM, TI;
  };

  // The persons of group psid that the test covers, into fOsoby: the group is selected again and
  // walked under the index that TestVse names; the persons table's index is then restored.
  void NactiOsoby(int psid);
  // The punches of fOsoby from midnight fMaxDoba days back to 2 minutes after now (a terminal
  // clock may run ahead) into kSelect, each person's rows together, latest first. fOsoby must not
  // be empty.
  void SelectDay2(rtl::TDateTime now);
  // Decides every person of kSelect, then completes kN from the persons the test covers.
  void RozdelYN();
  // Walks from the current row over gid's rows on probes without influence. True when it stops on
  // a row of gid: his latest punch with an influence, whose influence vliv receives.
  bool IsPrOd(int gid, int &vliv);
  // Moves past gid's rows; false when that is the end of kSelect.
  bool NextPerson(int gid);
  // Appends kSelect's current punch with its person to table.
  void AddToKbm(memtable::TkbmMemTable &table);
  // Appends the person to kN, with no punch.
  void PridejAbsentery(const ROsoba &osoba);
  // Every person the test covers who is not decided yet is absent.
  void DoplnNepritomne();
  void ClearTables();
  static void CreateMeta(memtable::TkbmMemTable &table);

  const double fMaxDoba = 18.0;
  memtable::TkbmMemTable fkY{"kY"};
  memtable::TkbmMemTable fkN{"kN"};
  memtable::TkbmMemTable kSelect{"kSelect"};
  core::TGroup &fGroup;
  rtl::Clock fNow;
  bool fTestVse = false;
  std::vector<ROsoba> fOsoby;
  // The persons decided from their punches in the current run.
  std::unordered_set<int> fDict;
};

} // namespace engine
