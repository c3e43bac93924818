// The meal-voucher settings: the groups whose persons get no vouchers (table STRAVENKY_EXCLUDED),
// the voucher price and the shortest day that earns a voucher. The excluded groups are loaded when
// the select callback is set and written back whole when a new list is set.
#pragma once

#include "core/DbCallbacks.h"
#include "core/aGroup.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

class TStravenky : public rtl::TObject {
public:
  // The shortest day that earns a voucher when nobody sets another.
  static constexpr double DefaultMinimalDen = 4.0 / 24;

  // Loads the excluded groups (name with the group id) and their persons. Raises rtl::Exception
  // "Neni nastaven CallBack TStraveky.OnDataSet" for an empty callback.
  void SetOnDataSet(core::TOnDataSet Value);
  const core::TOnDataSet &OnDataSet() const { return fOnDataSet; }
  void SetOnSql(core::TNotifySql Value) { fOnSql = std::move(Value); }

  // Takes the list of excluded groups and writes it over STRAVENKY_EXCLUDED, keys 1, 2, ... in
  // list order, as one statement: the table holds either the old list or the new one, never a
  // part. Raises rtl::Exception "Neni nastaven callback TStravenky.OnSql" without a statement
  // callback; a database error reaches the caller.
  void SetExcludedGroupsTS(core::TItemList Value);
  const core::TItemList &ExcludedGroupsTS() const { return fTSEXcludedGroups; }

  double CenaStravenky() const { return fCenaStravenky; }
  void SetCenaStravenky(double Value) { fCenaStravenky = Value; }
  double MinimalDen() const { return fMiniDen; }
  void SetMinimalDen(double Value) { fMiniDen = Value; }

  // Whether the person belongs to an excluded group; nobody is before the first load.
  bool IsExcluded(int AGid);

private:
  core::TOnDataSet fOnDataSet;
  core::TNotifySql fOnSql;
  double fCenaStravenky = 0;
  double fMiniDen = DefaultMinimalDen;
  core::TItemList fTSEXcludedGroups;
  memtable::TkbmMemTable fExcludedGroups{"fExcludedGroups"};
  memtable::TkbmMemTable fExcludedPerson{"fExcludedPerson"};
};

} // namespace engine
