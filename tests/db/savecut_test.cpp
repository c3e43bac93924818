// A month evaluation in ravk whose balance save is cut off: the database server stops before one
// of the evaluation's statements (under tests/db/with_server.sh), or the database refuses one.
// The evaluation fails, and the month's stored balance is the row as it was or the row as a clean
// evaluation stores it, never a mix of the two; the next evaluation stores it right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/ProgramKind.h"
#include "core/joMsgs.h"
#include "platform/db/query.h"
#include "platform/db/script.h"
#include "platform/rtl/datetime.h"
#include "support/committed.h"
#include "support/datamodule.h"
#include "support/serverdb.h"
#include "support/workaday.h"

namespace engine {
namespace {

using testsupport::ServerControl;
using testsupport::ServerDatabasePath;

// The golden month tests/data/month/flexible: Jana (101) in November 2023, in a group that carries
// its balance automatically.
const std::string Fixture = std::string(RAVK_MONTH_DIR) + "/flexible.sql";
const double November1 = rtl::EncodeDate(2023, 11, 1);
const double November30 = rtl::EncodeDate(2023, 11, 30);

// A November row that an earlier evaluation stored, before the punches of the fixture were known:
// every figure differs from what the evaluation stores now.
const char *const OldNovember =
    "insert into SALDO (PKEY, GID, MFROM, YEAR_FROM, YM, SALDO, LCK, NHB150, SALBRUT, COR, SALNET, "
    "NHBRUT, NHCOR, NHNET, NHSUM) values (50, 101, 11, 2023, 202311, 300e0/1440, 1, 120e0/1440, "
    "240e0/1440, 30e0/1440, 210e0/1440, 60e0/1440, 15e0/1440, 45e0/1440, NULL)";
const std::string OldRow = "PKEY=50 MFROM=11 YEAR_FROM=2023 SALDO=5:00 LCK=1 NHB150=2:00 "
                           "SALBRUT=4:00 COR=0:30 SALNET=3:30 NHBRUT=1:00 NHCOR=0:15 NHNET=0:45 "
                           "NHSUM=null";
// The figures of flexible.txt (case flexible) stored into the existing row, which keeps its key
// and lock: SALDO = Saldo -131:00; SALBRUT = SaldoCiste -134:00 + paid out 1:30 = -132:30;
// COR = 1:30; SALNET = -134:00; NHB150 = the month's NPP150 hours 0:45; no compensatory leave
// registered, and none withdrawn in November (its old 0:15 is booked again from nothing), so
// NHBRUT, NHCOR and NHNET are 0.
const std::string NewRow = "PKEY=50 MFROM=11 YEAR_FROM=2023 SALDO=-131:00 LCK=1 NHB150=0:45 "
                           "SALBRUT=-132:30 COR=1:30 SALNET=-134:00 NHBRUT=0:00 NHCOR=0:00 "
                           "NHNET=0:00 NHSUM=null";

// Days as signed hours and minutes.
std::string Minutes(double days) {
  const long long minutes = std::llround(days * 1440);
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld:%02lld", minutes < 0 ? "-" : "",
                std::llabs(minutes) / 60, std::llabs(minutes) % 60);
  return text;
}

// Where the evaluation's writes are committed, among its statements.
const char *const CommitPoint = "the commit of the evaluation's writes";

// The committed rows of a select, amounts in hours and minutes.
std::string Committed(db::TIBDatabase &database, const std::string &sql) {
  return testsupport::CommittedRows(database, sql, Minutes, "null");
}

const char *const StoredNovember =
    "select PKEY,MFROM,YEAR_FROM,SALDO,LCK,NHB150,SALBRUT,COR,SALNET,NHBRUT,NHCOR,NHNET,NHSUM "
    "from SALDO where GID=101 and YM=202311 order by PKEY";
const char *const PaidOutEntries =
    "select DT-45231 as NOVEMBER1,POZNAMKA from REGISTER where GID=101 and TID=0 and SO=-1";
const char *const PaidOutOnce = "NOVEMBER1=1:30 POZNAMKA=Propl. prescas za 7/2023";

void Evaluate(TWorkaday &w) {
  rLine res;
  ASSERT_TRUE(w.InsertEvents(November1 + 1e-11, November30 + 0.9999, 101, -1, res));
}

// A database through the server with the fixture and the old November row, ravk's data module
// over it, and the month evaluator wired as the module wires it, with the real carry-over. Every
// statement of the evaluation, and its commit (as CommitPoint), is shown to `before` first.
class ServerMonth {
public:
  ServerMonth(const std::string &name, const std::function<void(const std::string &)> &before)
      : path_(std::string(ServerDatabasePath()) + "." + name + ".fdb"), module_(Prepare(path_)),
        wired_(
            Started(module_), [] { return rtl::EncodeDate(2026, 12, 12) + 0.5; }, before) {
    wired_.w.SetPrevodSalda(&wired_.carry);
    wired_.beforeCommit = [before] { before(CommitPoint); };
  }

  // The evaluation of November as the attendance page runs it.
  void Evaluate() { engine::Evaluate(wired_.w); }
  // What the attendance page does first on every request.
  void Reconnect() { module_.CheckConnection(); }

  // The committed November rows of the person, and paid-out entries, in a connection of their own.
  std::string Stored() { return Select(StoredNovember); }
  std::string PaidOut() { return Select(PaidOutEntries); }

private:
  static std::filesystem::path Prepare(const std::string &path) {
    testsupport::CreateServerDatabase(path, {Fixture.c_str()});
    db::TIBDatabase database;
    testsupport::Connect(database, path);
    database.Open();
    db::TIBTransaction transaction(database);
    db::RunScript(transaction, OldNovember);
    transaction.Commit();
    const std::filesystem::path folder = testsupport::ServerFolder(path) / (path + ".settings");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "vk.ini")
        << "[INWEB]\nDBPATH=" << path << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
    return folder;
  }
  static web::Tdmd &Started(web::Tdmd &module) {
    module.AfterStart();
    return module;
  }

  std::string Select(const std::string &sql) {
    db::TIBDatabase database;
    testsupport::Connect(database, path_);
    database.Open();
    return Committed(database, sql);
  }

  std::string path_;
  web::Tdmd module_;
  testsupport::WiredWorkaday wired_;
};

class SaveCutOff : public ::testing::Test {
protected:
  SaveCutOff() {
    core::LoadSetupMessage(RAVK_CZECH_ISL);
    core::SetProgramKind(core::TProgramKind::ravk);
  }
};

TEST_F(SaveCutOff, TheStoredBalanceIsTheOldRowOrTheNewOne) {
  if (ServerDatabasePath() == nullptr || ServerControl() == nullptr)
    GTEST_SKIP() << "runs under tests/db/with_server.sh";

  // The statements of an undisturbed evaluation and its commit: the cut points.
  std::vector<std::string> statements;
  {
    ServerMonth clean("clean",
                      [&statements](const std::string &sql) { statements.push_back(sql); });
    ASSERT_EQ(clean.Stored(), OldRow);
    clean.Evaluate();
    EXPECT_EQ(clean.Stored(), NewRow);
  }
  ASSERT_FALSE(statements.empty());
  EXPECT_EQ(statements.back(), CommitPoint);

  for (size_t cut = 0; cut < statements.size(); ++cut) {
    SCOPED_TRACE("the server stops before: " + statements[cut]);
    size_t seen = 0;
    bool stopped = false;
    ServerMonth month("cut" + std::to_string(cut), [&](const std::string &) {
      if (seen++ == cut) {
        testsupport::ControlServer("stop");
        stopped = true;
      }
    });
    EXPECT_ANY_THROW(month.Evaluate());
    EXPECT_TRUE(stopped);
    testsupport::ControlServer("start");
    ::testing::internal::CaptureStderr(); // the data module tells of the lost connection
    month.Reconnect();
    ::testing::internal::GetCapturedStderr();

    const std::string left = month.Stored();
    EXPECT_TRUE(left == OldRow || left == NewRow) << left;
    month.Evaluate();
    EXPECT_EQ(month.Stored(), NewRow);
    EXPECT_EQ(month.PaidOut(), PaidOutOnce);
  }
}

// The same evaluation on an embedded database where storing the balance fails: another program's
// rule refuses a negative balance. What the evaluation wrote before (the withdrawals booked again,
// the NPP150 hours, the gross and net balance, the paid-out entry) goes with it.
TEST_F(SaveCutOff, AStatementRefusedRollsBackWhatTheEvaluationWroteBefore) {
  testsupport::DataModuleFixture fixture({Fixture.c_str()});
  fixture.Database().Exec(OldNovember);
  fixture.Database().Exec("alter table SALDO add constraint NO_DEBT check (SALDO >= 0)");
  fixture.Database().Transaction().Commit();
  testsupport::WiredWorkaday wired(fixture.Started(),
                                   [] { return rtl::EncodeDate(2026, 12, 12) + 0.5; });
  wired.w.SetPrevodSalda(&wired.carry);
  db::TIBDatabase &database = fixture.Database().Database();

  EXPECT_THROW(Evaluate(wired.w), db::EIBInterBaseError);
  EXPECT_EQ(Committed(database, StoredNovember), OldRow);
  EXPECT_EQ(Committed(database, PaidOutEntries), "");

  fixture.Database().Exec("alter table SALDO drop constraint NO_DEBT");
  fixture.Database().Transaction().Commit();
  Evaluate(wired.w);
  EXPECT_EQ(Committed(database, StoredNovember), NewRow);
  EXPECT_EQ(Committed(database, PaidOutEntries), PaidOutOnce);
}

} // namespace
} // namespace engine
