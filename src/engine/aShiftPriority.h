// The shifts each group may work (table SHIFTPRIOR) for the shift evaluator: all shifts, the
// allowed ones of the selected group, and the shifts left over. The evaluator selects the person's
// group and then chooses among that group's allowed shifts, in the order the database returns
// them, or among all shifts when the group has none; group 1 sees the allowed shifts of every
// group.
#pragma once

#include <string>

#include "core/DbCallbacks.h"
#include "core/aGroup.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

// What the evaluator needs of the shift priorities of the groups: reload them at the start of
// an evaluation, select a group, and the priority rows that the selected group makes visible
// (each row one shift allowed for one group, with all the shift's columns).
class TShiftPriorities {
public:
  virtual ~TShiftPriorities() = default;
  virtual void RefreshDB() = 0;
  virtual void SetPsid(int Value) = 0;
  virtual memtable::TkbmMemTable &kShiftPrior() = 0;
};

class TShiftPriority : public rtl::TObject, public TShiftPriorities {
public:
  // The priority rows with their group's name and every column of their shift.
  static constexpr const char *PriorSql =
      "select SHIFTPRIOR.*,GROUPS.PS, TSMENA.* from SHIFTPRIOR   inner join GROUPS on "
      "SHIFTPRIOR.PSID=GROUPS.ID    inner join TSMENA on TSMENA.SM_KEY=SHIFTPRIOR.SM_KEY";

  core::TOnDataSet OnDataSet;
  core::TNotifySql OnSql;

  // Takes a copy of the groups (group 3 hidden, ordered by name), loads all shifts and all
  // priority rows, and shows the rows of the group the copy stands on. A missing select callback
  // raises rtl::Exception "aShiftPriority.LoadGroupProfiles, fOnDataSet not assigned".
  void SetGroup(memtable::TkbmMemTable &Value);
  // Selects a group: its priority rows (every group's for group 1) become the visible ones and the
  // free shifts are listed again. A group not in the copy (group 3 among them) raises
  // rtl::Exception "ashiftPriority.SetPsid(<psid>) nenalezen".
  void SetPsid(int Value) override;
  int PSID() const { return fPsid; }
  // Reloads all shifts and all priority rows, every group's visible until the next SetPsid.
  void RefreshDB() override;

  void VsechnySmeny();
  void VyctiShiftPrior();
  // The shifts that none of the visible priority rows names.
  void VolneSmeny();
  // Links the priority rows to the group the copy stands on, or unlinks them.
  void EnaMD(bool AEnable);
  // Each field of fromDs goes into the field of the same name in ToDs, when ToDs has one; ToDs
  // must be in edit or insert state.
  static void CopyRow(memtable::TkbmMemTable &fromDs, memtable::TkbmMemTable &ToDs);

  // The visible groups by name, each with its PSID. Nothing in the system asks for it.
  const core::TItemList &GetTsGroup();
  // Allow or withdraw a shift for a group; neither reloads the tables. Without a statement
  // callback rtl::Exception names the operation. Nothing in the system calls them.
  void AddShift(int asm_key, int psid);
  void RemoveShift(int pkey);

  memtable::TkbmMemTable &kShiftPrior() override { return fkShiftPrior; }
  memtable::TkbmMemTable &kVolneSmeny() { return fkVolneSmeny; }
  memtable::TkbmMemTable &AllGroups() { return fkGroup; }

private:
  void Load(const std::string &sql, memtable::TkbmMemTable &table);
  void LocateGroup(int psid);

  // The groups copy is declared first so that it outlives the priority rows linked to it.
  memtable::TkbmMemTable fkGroup{"fkGroup"};
  memtable::TkbmMemTable fkVsechnySmeny{"fkVsechnySmeny"};
  memtable::TkbmMemTable fkShiftPrior{"fkShiftPrior"};
  memtable::TkbmMemTable fkVolneSmeny{"fkVolneSmeny"};
  core::TItemList fGroupTS;
  int fPsid = 0;
};

} // namespace engine
