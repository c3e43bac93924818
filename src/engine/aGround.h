// The rounding steps of table GROUND held in memory: a group may round arrivals, departures and
// day totals by other steps at one terminal and probe than at another. DoDynZao is the handler
// through which the evaluation context asks for the steps of one punch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/DbCallbacks.h"
#include "core/cGroupTypes.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"

namespace engine {

// The rounding record of a punch, shared with the evaluation context.
using core::RGroundRec;

// Fills the step codes of a record that carries the group, terminal and probe of a punch; the
// evaluation context declares it (global.h) and TGround::DoDynZao has its shape.
// Executes one complete statement; a database error reaches the caller as an exception.
using TOnSql = core::TNotifySql;

class TGround : public rtl::TObject {
public:
  // Loads every GROUND row whose terminal and probe still exist, indexed by group, terminal and
  // probe, and the groups' own step codes for punches that no row covers. Nothing happens
  // without OnDataSet; database errors reach the caller.
  void LoadAll();
  // Makes the group current and loads its rows into kGround, with the probe and terminal names.
  void SetPsid(int Value);
  int Psid() const { return fPsid; }

  // Copies the row of the record's group, terminal and probe (exact match) into the record;
  // false, with the record untouched, when there is none or nothing was loaded.
  bool GetZao(RGroundRec &AOneRec);
  // The OnDynZao handler of the evaluation context. A punch that no row covers gets pkey -1 and
  // the steps of its group (GROUPS.DPR, DOD, DDEN), so that it rounds as it would without rounding
  // by probe; a group that is unknown too gets code 0, no step. tid, so, sp and psid are kept.
  void DoDynZao(rtl::TObject *Sender, RGroundRec &AOneRec);

  // Copies the current row of the table into the record; sp is left as it is. A table without
  // the GROUND columns raises the memory table's field-not-found error.
  void TabLineToRec(memtable::TkbmMemTable &kTable, RGroundRec &OneRec);
  void TabLineToRec(RGroundRec &OneRec) { TabLineToRec(fkGround, OneRec); }

  // Stores the three steps of the record's group, terminal and probe: the current group's row
  // when it has one, otherwise a new row. Then reloads the current group's rows. The lookup table
  // (kGroundAll) is not reloaded. Statements run only with OnSql.
  void AddRecord(const RGroundRec &AOneRecord);
  // Deletes the record's row (by pkey) and reloads the current group's rows.
  void DeleteRecord(const RGroundRec &AOneRecord);

  // The current group's rows.
  memtable::TkbmMemTable &kGround() { return fkGround; }
  // Every row, on index grd_idx "PSID;TID;SO".
  memtable::TkbmMemTable &kGroundAll() { return fkGroundAll; }

  core::TOnDataSet OnDataSet;
  TOnSql OnSql;

private:
  void LoadGroup();
  void Exec(const std::string &sql);

  memtable::TkbmMemTable fkGround{"fkGround"};
  memtable::TkbmMemTable fkGroundAll{"fkGroundAll"};
  memtable::TkbmMemTable fkGroupSteps{"fkGroupSteps"}; // ID, DPR, DOD, DDEN of every group
  int fPsid = 0;
};

} // namespace engine
