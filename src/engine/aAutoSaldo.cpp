#include "engine/aAutoSaldo.h"

#include "platform/rtl/format.h"

namespace engine {

namespace {

// A row whose group is gone loads with empty group columns and matches no group.
constexpr TAssignmentList::TDefinition AutoSaldoDefinition = {
    "select GROUPS.* from AUTOSALDO left join GROUPS on AUTOSALDO.PSID=GROUPS.ID ",
    " select GROUPS.* from GROUPS where GROUPS.id not in (select psid from AUTOSALDO)  and "
    "(groups.id<>3) and (groups.id<>1) order by groups.ps ",
    "ID",
    "AUTOSALDO",
    [](int ANumber) {
      return rtl::Format(
          "insert into AUTOSALDO (pkey,psid,gid) values (gen_id(GEN_AUTOSALDO_ID,1),%d,%d)",
          {ANumber, -1});
    },
    [](memtable::TkbmMemTable &ARow) { return ARow.FieldByName("PS").AsString(); }};

} // namespace

TAutoSaldo::TAutoSaldo() : TAssignmentList(AutoSaldoDefinition) {}

} // namespace engine
