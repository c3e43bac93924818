// The shift evaluator over the demo database: every person of the demo's shift groups evaluates
// for every month of the demo's punches, and every day of each month has a printed row.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/InitUnit2.h"
#include "engine/aShift.h"
#include "engine/aTLD.h"
#include "engine/aTableTypes.h"
#include "engine/eFondy.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "programs/demodata.h"
#include "support/tempfile.h"

namespace engine {
namespace {

class DemoShifts : public ::testing::Test {
protected:
  // Builds the demo database in the temporary folder with today set to 2025-03-12; a nonzero exit
  // code fails with the error text. The transaction and query are created only after Open.
  DemoShifts() {
    std::ostringstream out, err;
    const int code = demodata::RunDemoDb(
        {"--schema", RAVK_SCHEMA, "--today", "2025-03-12", File().string()}, "/nonexistent",
        [] { return rtl::EncodeDate(2010, 6, 15); }, out, err);
    EXPECT_EQ(code, 0) << err.str();
    database_.DatabaseName = File().string();
    database_.UserName = "SYSDBA";
    database_.Password = "masterkey";
    database_.Open();
    transaction_ = std::make_unique<db::TIBTransaction>(database_);
    query_ = std::make_unique<db::TIBQuery>(*transaction_);
  }

  std::filesystem::path File() const { return folder_.path() / "demo.fdb"; }

  // Runs the statement in a new query on the shared transaction, closes the target table and
  // reloads it with that result's structure and properties. The shift gets the same callback for
  // its own loads.
  core::TOnDataSet Select() {
    return [this](rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &table) {
      db::TIBQuery select(*transaction_);
      select.SQL = sql;
      select.Open();
      table.Close();
      table.LoadFromDataSet(select, memtable::mtcpoStructure | memtable::mtcpoProperties);
    };
  }

  // Declared first, so it is destroyed last, after the query, the transaction and the database.
  testsupport::TempFolder folder_;
  db::TIBDatabase database_;
  std::unique_ptr<db::TIBTransaction> transaction_;
  std::unique_ptr<db::TIBQuery> query_;
};

TEST_F(DemoShifts, EveryShiftPersonEvaluatesEveryMonth) {
  const core::TOnDataSet select = Select();
  memtable::TkbmMemTable pool("pool"), shad("shad"), kTid("kTid"), kSondy("kSondy"),
      kFondy("kFondy"), kTb("kTb");
  // One load serves as both the pool and the persons table of the shift, with EDT and prhl both
  // aliased to person.gid.
  select(nullptr,
         "select distinct person.*, person.ps as psid,  groups.PS as SKUPINA, groups.POCITAT_SMENY "
         "as POCITAT_SMENY, groups.PRACDOBA,  groups.DSMENA,groups.OB1,groups.OB2,groups.OB3,"
         "groups.DPAUSA,  groups.DDEN,groups.DPR,groups.DOD,  groups.PracDoba,groups.DMES, "
         "groups.CUTPRICHOD, groups.CPRICHOD, groups.CUTODCHOD, groups.CODCHOD,  "
         "groups.VikendToPrescas, groups.VymazSvatky, groups.dmax AS DMAX, groups.RoundSubTotal, "
         "groups.DynZao,  person.gid as EDT, person.gid as prhl, person.IND, shed.lgname as "
         "editor, shau.lgname as auditor  from person  left join shad shed on "
         "shed.lgnum=person.lgeditor left join shad shau on shau.lgnum=person.lgauditor inner "
         "join groups on groups.id=person.ps  order by person.pr,person.jm,person.pid",
         pool);
  select(nullptr, "select * from SHAD order by LGNAME", shad);
  // Only active terminals with a TID above 0.
  select(nullptr, "select * from TLD where ACTIVESUP=1 and TLD.TID>0 order by \"Tlds\" ", kTid);
  select(nullptr, "select TSONDY.*,TLD.\"Tlds\" as TIDS from TSONDY,TLD where TSONDY.TID=TLD.TID",
         kSondy);
  select(nullptr, "select * from FONDYRES", kFondy);
  db::TIBQuery tini(*transaction_);
  tini.SQL = "select * from TINI where section = 'DOCH' ";
  core::TPar par(tini);
  TSearchTLD tld(folder_.path());
  tld.LoadFromDb(kTid, kSondy);
  TFondyDef fondyDef;
  fondyDef.loadFromDataSet(kFondy);
  // kTb is built empty; Prepare fills it and the day checks read it.
  CreatekTb(kTb);

  std::unique_ptr<TShift> shift = TShift::Create(*query_);
  shift->SetSearchTLD(&tld);
  shift->SetKTBTable(&kTb);
  shift->SetFondyDef(&fondyDef);
  shift->SetkFondy(&kFondy);
  shift->SetBazen(&pool);
  shift->SetOsobyTable(&pool);
  shift->SetShadTable(&shad);
  shift->SetIniPar(&par);
  shift->SetOnDataSet(select);

  int evaluated = 0;
  // Persons of groups that do not count shifts, and of group 3, are skipped.
  for (pool.First(); !pool.Eof(); pool.Next()) {
    if (pool.FieldByName("POCITAT_SMENY").AsInteger() != 1 ||
        pool.FieldByName("PSID").AsInteger() == 3)
      continue;
    const int gid = static_cast<int>(pool.FieldByName("GID").AsInteger());
    const double dmax = pool.FieldByName("DMAX").AsFloat();
    // The pool is also handed to the shift, so the cursor is restored after the four months to
    // keep the walk on this person.
    const memtable::TBookmark here = pool.GetBookmark();
    for (const auto &[year, month] : {std::pair{2024, 12}, {2025, 1}, {2025, 2}, {2025, 3}}) {
      SCOPED_TRACE(std::to_string(gid) + " " + std::to_string(month) + "/" + std::to_string(year));
      // last is the day before the next month's first: for December 2024, month % 12 + 1 gives
      // January 2025, minus one day is 31 December.
      const int first = static_cast<int>(rtl::EncodeDate(year, month, 1));
      const int last =
          static_cast<int>(rtl::EncodeDate(month == 12 ? year + 1 : year, month % 12 + 1, 1)) - 1;
      try {
        // The range starts just after midnight of the first day and ends near the close of the
        // last. DMAX is in hours, hence the division by 24.
        shift->Prepare(gid, first + 1e-11, last + 0.9999, dmax / 24);
      } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      ++evaluated;
      // Only rows passing PrintFilter count as printed; every day of the month needs one for this
      // GID. The filter is lifted before the next Prepare.
      kTb.SetFilter(PrintFilter);
      kTb.SetFiltered(true);
      for (int d = first; d <= last; ++d)
        EXPECT_TRUE(kTb.Locate("GID;DI", {int64_t{gid}, int64_t{d}})) << "day " << d - first + 1;
      kTb.SetFiltered(false);
    }
    pool.GotoBookmark(here);
  }
  // At least one month must have evaluated, so the test cannot pass with every person skipped.
  EXPECT_GT(evaluated, 0);
}

} // namespace
} // namespace engine
