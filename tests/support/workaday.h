// The month evaluator over a started data module, with the objects it works with made, loaded and
// wired in the order and with the callbacks the data module gives them: overtime transfers,
// automatic-balance groups, ends of balancing periods, NPP150 persons, the balance carry-over
// (made and wired; a ravk test hands it to the evaluator), the rounding table and the transaction
// that holds the writes of an evaluation in ravk.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/aPrevodSalda.h"
#include "engine/shadow.h"
#include "platform/rtl/datetime.h"
#include "web/DatamoduleUnit.h"

namespace testsupport {

class WiredWorkaday {
public:
  // The module has run AfterStart or at least CreateDbRelated. Every statement of the evaluator
  // and its objects is shown to `seen`, when given, before the module runs it.
  WiredWorkaday(web::Tdmd &dm, rtl::Clock now,
                std::function<void(const std::string &)> seen = nullptr)
      : w(now) {
    auto select = [&dm](rtl::TObject *sender, const std::string &sql,
                        memtable::TkbmMemTable &table) { dm.DoDataSet(sender, sql, table); };
    auto statement = [&dm, seen](rtl::TObject *sender, const std::string &sql) {
      if (seen)
        seen(sql);
      dm.DoSql(sender, sql);
    };
    carry.OnDataSet = select;
    carry.setSql(statement);
    carry.SetGroup(&dm.fGroup->G());
    int year = 0, month = 0, day = 0;
    rtl::DecodeDate(now(), year, month, day);
    prescas.OnDataSet = select;
    prescas.VyctiTabulkuPrescasu(year);
    autoSaldo.OnSql = statement;
    autoSaldo.OnDataSet = select;
    autoSaldo.Load();
    finish.SetDataSet(select);
    finish.OnSql = statement;
    npp150.OnSql = statement;
    npp150.OnDataSet = select;
    npp150.Load();
    engine::CreatekTb(kTb);

    w.SetShadTable(&dm.kShad);
    w.SetOsoby(&dm.fGroup->O());
    w.SetIniPar(dm.fIniPar.get());
    w.SetKtb(&kTb);
    w.SetKBazen(&dm.kBazen);
    w.OnDataSet = select;
    w.OnSql = statement;
    w.OnTransaction = [&dm, this](rtl::TObject *sender, core::TTransactionStep step) {
      if (step == core::TTransactionStep::Commit && beforeCommit)
        beforeCommit();
      dm.DoTransaction(sender, step);
    };
    w.SetKFondy(&dm.kfondy);
    w.SetPrevPrescas(&prescas);
    w.SetCalendar(dm.fCal.get());
    w.OnFinish = [this](rtl::TObject *) { ++finished; };
    w.OnDetailRadek = [this](const engine::RFinType &line) { details.push_back(line); };
    w.SetAutoSaldo(&autoSaldo);
    w.SetNpp150(&npp150);
    w.SetIniCom(dm.fIniCom.get());
    w.SetResetSalda(true);
    w.SetSaldoFinish(&finish);
    w.OnDynZao = [&dm](rtl::TObject *sender, core::RGroundRec &rec) {
      dm.fGround->DoDynZao(sender, rec);
    };
  }
  WiredWorkaday(const WiredWorkaday &) = delete;
  WiredWorkaday &operator=(const WiredWorkaday &) = delete;

  engine::TPrevodSalda carry;
  engine::TPrescas prescas;
  engine::TAutoSaldo autoSaldo;
  engine::TSaldoFinish finish;
  engine::TNPP150 npp150;
  memtable::TkbmMemTable kTb{"kTb"};
  engine::TWorkaday w;
  // Called, when set, before the evaluation's writes are committed.
  std::function<void()> beforeCommit;
  std::vector<engine::RFinType> details;
  int finished = 0;
};

} // namespace testsupport
