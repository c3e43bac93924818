// The shift evaluator over a started data module, with its shift priorities made and both wired as
// the data module wires them, except that every select of the evaluator and of the objects it makes
// goes through one given callback: the evaluator's own selects of shifts, calendar and punches as
// well as those of the evaluation's context, funds and results. A test or benchmark watches, times
// or records them there and hands them on to the data module.
#pragma once

#include <memory>

#include "core/DbCallbacks.h"
#include "engine/aShift.h"
#include "engine/aShiftPriority.h"
#include "engine/aTableTypes.h"
#include "platform/memtable/memtable.h"
#include "web/DatamoduleUnit.h"

namespace testsupport {

class WiredShift {
public:
  // The module has run AfterStart. `select` runs each select, as the module's DoDataSet does.
  WiredShift(web::Tdmd &dm, const core::TOnDataSet &select) : dm_(dm) {
    priority.OnDataSet = select;
    priority.OnSql = [&dm](rtl::TObject *sender, const std::string &sql) {
      dm.DoExecSql(sender, sql);
    };
    priority.SetGroup(dm.fGroup->G());
    engine::CreatekTb(kTb);
    shift = std::make_unique<engine::TShift>(select);
    shift->SetSearchTLD(dm.fSearchTLD.get());
    shift->SetFondyDef(dm.fFondyDef.get());
    shift->SetKTBTable(&kTb);
    shift->SetkFondy(&dm.kfondy);
    shift->SetBazen(&dm.kBazen);
    shift->SetShiftPriority(&priority);
    shift->SetOsobyTable(&dm.fGroup->O());
    shift->SetShadTable(&dm.fShad->getShad());
    shift->SetIniPar(dm.fIniPar.get());
    shift->SetOnDataSet(select);
    shift->SetOnDynZao(
        [&dm](rtl::TObject *sender, core::RGroundRec &rec) { dm.fGround->DoDynZao(sender, rec); });
  }
  WiredShift(const WiredShift &) = delete;
  WiredShift &operator=(const WiredShift &) = delete;

  // The attendance page's evaluation of person `gid` of shift group `psid` for the days first to
  // last (day numbers).
  void Evaluate(int psid, int gid, int first, int last) {
    dm_.fGroup->SetPsid(psid);
    dm_.fGroup->setGID(gid);
    kTb.SetFiltered(false);
    kTb.EmptyTable();
    shift->Prepare(gid, first + 1e-11, last + 0.9999, dm_.fGroup->MaxDoba());
  }

  // The tables the evaluator's own selects load.
  bool OwnTable(const memtable::TkbmMemTable &table) const {
    return shift && (&table == &shift->Smeny() || &table == &shift->Calendar() ||
                     &table == &shift->Punches());
  }

  engine::TShiftPriority priority;
  memtable::TkbmMemTable kTb{"kTb"};
  std::unique_ptr<engine::TShift> shift;

private:
  web::Tdmd &dm_;
};

} // namespace testsupport
