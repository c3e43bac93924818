#include "web/DatamoduleUnit.h"

#include "platform/ini/inifile.h"
#include "platform/rtl/format.h"

namespace web {

namespace {

// The database user and password of the shared database, as the other programs connect.
constexpr const char *DefaultDbUser = "SYSDBA";
constexpr const char *DefaultDbPassword = "vortibelk";

} // namespace

Tdmd::Tdmd(const std::filesystem::path &folder) {
  try {
    const ini::TIniFile vk(folder / "vk.ini");
    fdb.DatabaseName =
        vk.ReadString("INWEB", "DBPATH", "127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb");
    fdb.UserName = vk.ReadString("INWEB", "DBUSER", DefaultDbUser);
    fdb.Password = vk.ReadString("INWEB", "DBPASSWORD", DefaultDbPassword);
    AllowSaldoTransfer = vk.ReadBool("VALTIME", "VALIDATE", false);
    ResetSaldo = vk.ReadBool("SALDO", "RESETSALDO", false);
    ComPort = vk.ReadInteger("ADAPTER", "PORT", 10);
    PrintFilter =
        vk.ReadString("PRINT", "PRINTFILTER",
                      "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)");
    EnaGroupPerson = vk.ReadBool("PRINT", "EnaGroupPerson", false);
    fdb.Open();
    fTr.StartTransaction();
  } catch (const std::exception &e) {
    throw rtl::Exception(
        rtl::Format("Nelze se pripojit k %s [srv:%s] ", {fdb.DatabaseName, e.what()}));
  }
}

Tdmd::~Tdmd() {
  try {
    fTr.Commit();
  } catch (const std::exception &) {
    // The server is stopping; what the transaction held is the other programs' to see or not.
  }
  fdb.Close();
}

void Tdmd::DoDataSet(rtl::TObject *, const std::string &sql, memtable::TkbmMemTable &kmDataSet) {
  fTemp.Close();
  fTemp.SQL = sql;
  fTemp.Params.clear();
  fTemp.Open();
  kmDataSet.Close();
  kmDataSet.LoadFromDataSet(fTemp, memtable::mtcpoStructure | memtable::mtcpoProperties);
}

void Tdmd::DoSql(rtl::TObject *, const std::string &sql) { eq(sql); }

void Tdmd::DoExecSql(rtl::TObject *, const std::string &sql) { eq(sql); }

bool Tdmd::eq(const std::string &sql, const std::vector<memtable::Value> &params) {
  if (fTr.InTransaction())
    fTr.Commit();
  fTr.StartTransaction();
  pQuery.SQL = sql;
  pQuery.Params = params;
  pQuery.ExecSQL();
  fTr.CommitRetaining();
  return true;
}

bool Tdmd::ZmenHeslo(int ALgNum, const std::string &APassword) {
  return eq("update SHAD set LGPASS=? where lgNum=?", {APassword, int64_t{ALgNum}});
}

} // namespace web
