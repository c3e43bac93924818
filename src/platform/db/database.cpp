#include "platform/db/database.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/db/firebird.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/users.h"

namespace db {

void Check(const ISC_STATUS *status) {
  if (status[0] != 1 || status[1] == 0)
    return;
  std::string message;
  char buffer[1024];
  const ISC_STATUS *vector = status;
  while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
    if (!message.empty())
      message += '\n';
    message += buffer;
  }
  std::vector<long> codes;
  int systemError = 0;
  std::string file;
  // The texts that follow an I/O error's code are the operation and then the file; -1 elsewhere.
  int ioTexts = -1;
  for (size_t i = 0; status[i] != isc_arg_end;) {
    const ISC_STATUS kind = status[i];
    if (kind == isc_arg_gds) {
      codes.push_back(status[i + 1]);
      ioTexts = status[i + 1] == isc_io_error && file.empty() ? 0 : -1;
    } else if (kind == isc_arg_unix) {
      systemError = static_cast<int>(status[i + 1]);
    } else if ((kind == isc_arg_string || kind == isc_arg_cstring) && ioTexts >= 0) {
      if (++ioTexts == 2)
        file = kind == isc_arg_string ? std::string(reinterpret_cast<const char *>(status[i + 1]))
                                      : std::string(reinterpret_cast<const char *>(status[i + 2]),
                                                    static_cast<size_t>(status[i + 1]));
    }
    i += kind == isc_arg_cstring ? 3 : 2;
  }
  throw EIBInterBaseError(rtl::Cp1250ToUtf8(message), static_cast<int>(isc_sqlcode(status)),
                          std::move(codes), systemError, rtl::Cp1250ToUtf8(file));
}

bool ThroughServer(const std::string &databaseName) {
  const size_t from = databaseName.starts_with('[') ? databaseName.find(']') : 0;
  const size_t colon = databaseName.find(':', from); // none where the ']' is missing
  return colon != std::string::npos && colon != 0 && colon + 1 < databaseName.size();
}

namespace {

// Whether `file` lies in `folder`, however either is written: the engine names a file of its lock
// folder as FIREBIRD_LOCK was given, with a '/' added.
bool InFolder(const std::string &file, const std::string &folder) {
  if (file.empty())
    return false;
  std::error_code unknown;
  const std::filesystem::path absolute = std::filesystem::absolute(file, unknown);
  return !unknown && std::filesystem::equivalent(absolute.parent_path(), folder, unknown);
}

} // namespace

std::string LockFolderAdvice(const std::exception &e) {
  const auto *error = dynamic_cast<const EIBInterBaseError *>(&e);
  const char *configured = std::getenv("FIREBIRD_LOCK");
  const std::string folder = configured && *configured ? configured : "/tmp/firebird";
  // The folder refused, or one of the engine's files in it rather than the database file.
  if (!error || error->SystemError != EACCES ||
      !((error->Has(SystemRequestError) && error->Message().find(folder) != std::string::npos) ||
        (error->Has(FileIoError) && InFolder(error->File, folder))))
    return {};
  const std::string refused = "The embedded Firebird engine may not use its lock folder " + folder;
  const std::string server = "reach the database through a Firebird server.";
  struct stat info {};
  const bool known = ::stat(folder.c_str(), &info) == 0;
  if (known && rtl::GroupName(info.st_gid) == "firebird" && !rtl::InGroup(info.st_gid))
    return refused + ": join the firebird group (and log in again), or " + server;
  // A lock folder of its own is safe only while the engine holds the database file itself
  // locked, as in a root that scripts/firebird-root makes, and only as long as no other program
  // opens the file.
  std::string owner;
  if (known) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    owner = ", which belongs to " + rtl::UserName(info.st_uid) + " with mode " + mode;
  }
  return refused + owner +
         ": let the user running this program write there; or set FIREBIRD to a Firebird root "
         "made by scripts/firebird-root and FIREBIRD_LOCK to its lock folder, together, while no "
         "other program opens the database file; or " +
         server;
}

namespace {

// A parameter block item: the tag, the length and the bytes.
void AddItem(std::string &block, char tag, const std::string &value) {
  block += tag;
  block += static_cast<char>(value.size());
  block += value;
}

std::string ConnectionBlock(const TIBDatabase &database) {
  std::string dpb(1, isc_dpb_version1);
  AddItem(dpb, isc_dpb_user_name, rtl::Utf8ToCp1250(database.UserName));
  AddItem(dpb, isc_dpb_password, rtl::Utf8ToCp1250(database.Password));
  AddItem(dpb, isc_dpb_lc_ctype, "WIN1250");
  if (!database.Role.empty())
    AddItem(dpb, isc_dpb_sql_role_name, database.Role);
  return dpb;
}

} // namespace

TIBDatabase::TIBDatabase() : handle_(std::make_unique<Handle>()) {}

TIBDatabase::~TIBDatabase() { Close(); }

bool TIBDatabase::Connected() const { return handle_->db != 0; }

void TIBDatabase::Open() {
  if (Connected())
    return;
  const std::string dpb = ConnectionBlock(*this);
  const std::string name = rtl::Utf8ToCp1250(DatabaseName);
  ISC_STATUS_ARRAY status;
  isc_db_handle db = 0;
  isc_attach_database(status, static_cast<short>(name.size()), name.c_str(), &db,
                      static_cast<short>(dpb.size()), dpb.data());
  Check(status);
  handle_->Set(db);
}

bool TIBDatabase::Alive() const {
  if (!Connected())
    return false;
  ISC_STATUS_ARRAY status;
  return fb_ping(status, &handle_->db) == 0;
}

void TIBDatabase::Close() {
  if (!Connected())
    return;
  // A broken connection that cannot be detached is gone all the same.
  isc_db_handle db = handle_->db;
  handle_->Set(0);
  ISC_STATUS_ARRAY status;
  isc_detach_database(status, &db);
}

void TIBDatabase::Cancel() {
  const std::lock_guard lock(handle_->guard);
  if (handle_->db == 0)
    return;
  // Fails only where there is nothing left to cancel: the connection is lost or closing.
  ISC_STATUS_ARRAY status;
  fb_cancel_operation(status, &handle_->db, fb_cancel_raise);
}

void TIBDatabase::CreateDatabase() {
  Close();
  // CREATE DATABASE takes no parameters; the texts come from the settings and are quoted.
  auto quoted = [](std::string text) {
    for (size_t i = 0; (i = text.find('\'', i)) != std::string::npos; i += 2)
      text.insert(i, 1, '\'');
    return "'" + text + "'";
  };
  const std::string sql = "CREATE DATABASE " + quoted(DatabaseName) + " USER " + quoted(UserName) +
                          " PASSWORD " + quoted(Password) + " DEFAULT CHARACTER SET WIN1250";
  ISC_STATUS_ARRAY status;
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  isc_dsql_execute_immediate(status, &db, &tr, 0, rtl::Utf8ToCp1250(sql).c_str(), 3, nullptr);
  Check(status);
  handle_->Set(db);
  Close();
  Open();
}

TIBTransaction::TIBTransaction(TIBDatabase &database)
    : database_(database), handle_(std::make_unique<Handle>()) {}

TIBTransaction::~TIBTransaction() {
  if (InTransaction()) {
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle_->tr);
  }
}

bool TIBTransaction::InTransaction() const { return handle_->tr != 0; }

void TIBTransaction::Abandon() { handle_->tr = 0; }

void TIBTransaction::StartTransaction() {
  if (InTransaction())
    return;
  static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                             isc_tpb_rec_version, isc_tpb_nowait};
  ISC_STATUS_ARRAY status;
  isc_start_transaction(status, &handle_->tr, 1, &database_.handle().db,
                        static_cast<unsigned short>(sizeof tpb), tpb);
  Check(status);
}

void TIBTransaction::Commit() {
  if (!InTransaction())
    return;
  ISC_STATUS_ARRAY status;
  isc_commit_transaction(status, &handle_->tr);
  Check(status);
}

void TIBTransaction::CommitRetaining() {
  if (!InTransaction())
    return;
  ISC_STATUS_ARRAY status;
  isc_commit_retaining(status, &handle_->tr);
  Check(status);
}

void TIBTransaction::Rollback() {
  if (!InTransaction())
    return;
  ISC_STATUS_ARRAY status;
  isc_rollback_transaction(status, &handle_->tr);
  Check(status);
}

void TIBTransaction::RollbackRetaining() {
  if (!InTransaction())
    return;
  ISC_STATUS_ARRAY status;
  isc_rollback_retaining(status, &handle_->tr);
  Check(status);
}

} // namespace db
