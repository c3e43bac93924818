/*
 * Defines the NPP150 assignment list for the base class: the persons assigned to NPP150 and the
 * persons not yet assigned (excluding PERSON.PS 3), keyed by GID, with builders for the insert
 * statement and for a person's display text.
 */
#include "engine/aNpp150.h"

#include "platform/rtl/format.h"

namespace engine {

namespace {

constexpr TAssignmentList::TDefinition Npp150Definition = {
    "select PERSON.* from NPP150 inner join PERSON on NPP150.GID=PERSON.GID order by "
    "PERSON.PR,PERSON.JM,PERSON.TI",
    " select PERSON.* from PERSON where PERSON.GID not in (select gid from NPP150)  AND "
    "(PERSON.ps<>3) order by person.pr,person.jm,person.ps ",
    "GID",
    "NPP150",
    [](int ANumber) {
      // The insert stores psid -1 and the person's number as gid; the key comes from generator
      // GEN_NPP150.
      return rtl::Format("insert into NPP150 (pkey,psid,gid) values (gen_id(GEN_NPP150,1),%d,%d)",
                         {-1, ANumber});
    },
    [](memtable::TkbmMemTable &ARow) {
      return rtl::Format("%s %s %s",
                         {ARow.FieldByName("PR").AsString(), ARow.FieldByName("JM").AsString(),
                          ARow.FieldByName("PID").AsString()});
    }};

} // namespace

TNPP150::TNPP150() : TAssignmentList(Npp150Definition) {}

} // namespace engine
