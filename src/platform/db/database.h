// The connection to the attendance database and its one transaction.
//
// DatabaseName is passed to Firebird as it stands: "host:/path/file.fdb" goes through a server,
// a bare path opens the file with the embedded engine. The connection speaks WIN1250, as the
// shared database expects; texts are UTF-8 on our side and converted at this boundary.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace db {

// An error reported by the database, with its message, SQL code, the codes of every part of the
// report (the first one in IBErrorCode), the operating system's error number that the report
// carries (0 when none) and the file that a FileIoError names ("" when none).
class EIBInterBaseError : public rtl::Exception {
public:
  EIBInterBaseError(const std::string &message, int sqlCode, std::vector<long> errorCodes,
                    int systemError = 0, std::string file = {})
      : rtl::Exception(message), SQLCode(sqlCode),
        IBErrorCode(errorCodes.empty() ? 0 : errorCodes.front()), ErrorCodes(std::move(errorCodes)),
        SystemError(systemError), File(std::move(file)) {}
  bool Has(long errorCode) const {
    return std::find(ErrorCodes.begin(), ErrorCodes.end(), errorCode) != ErrorCodes.end();
  }
  int SQLCode;
  long IBErrorCode;
  std::vector<long> ErrorCodes;
  int SystemError;
  std::string File;
};

// Error codes that callers tell apart.
constexpr long TableUnknownError = 335544580; // a table the statement names does not exist
// The database file is open in another process's embedded engine.
constexpr long DatabaseInUseError = 335545107;
// An operating system call failed (the engine names the call and the file).
constexpr long SystemRequestError = 335544373;
// The database file could not be opened or read; the report names the operation and the file.
constexpr long FileIoError = 335544344;
// What failed under a FileIoError: the system's call on the file (create, open, close, read,
// write, delete, access), followed by the system's reason: its error number from the embedded
// engine, only its text from a server.
constexpr long FileCallErrors[] = {335544733, 335544734, 335544735, 335544736,
                                   335544737, 335544738, 335544739};
// Under a FileIoError, the file is shorter than a database page (an empty or a text file). The
// code alone is a generic one that other reports use too.
constexpr long FileTooShortError = 335544382;
// The file is there but is no database.
constexpr long NotADatabaseError = 335544323;
// The database user may read the file but not write it.
constexpr long NoWriteAccessError = 335544352;
// No server answered at the host and port.
constexpr long NoServerError = 335544722;
// The host's name could not be looked up, or is unknown.
constexpr long HostLookupError = 335544704;
constexpr long HostUnknownError = 335544706;
// The server refused the user name and password.
constexpr long LoginRefusedError = 335544472;

// Whether Firebird reaches `databaseName` through a server, by its rule on Linux: the first ':'
// (after the ']' of a name that begins with '[') is neither the first character nor the last.
// So "host:", "host/port:", "[ipv6]:", "inet://", and also "a:b.fdb" and an absolute path that
// holds a colon, go through the network; any other name opens the file with the embedded engine.
bool ThroughServer(const std::string &databaseName);

// What to do when the embedded engine was refused its lock folder (FIREBIRD_LOCK, else
// /tmp/firebird, which Debian's Firebird server keeps for the firebird group), or a file in it
// (as fb_init, left by a run as root): join the group where the folder is the firebird group's
// and the program is not in it, else the folder's owner and mode and the ways around it; "" for
// any other error.
std::string LockFolderAdvice(const std::exception &e);

class TIBDatabase {
public:
  TIBDatabase();
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase &) = delete;
  TIBDatabase &operator=(const TIBDatabase &) = delete;

  std::string DatabaseName;
  std::string UserName;
  std::string Password;
  std::string Role = "3";

  // Raises EIBInterBaseError when the database cannot be opened.
  void Open();
  // Also forgets a connection that the server has lost.
  void Close();
  bool Connected() const;
  // Asks the server whether the connection still stands (one round trip); false when it does not
  // or when the database is not open.
  bool Alive() const;

  // Creates a database file with the connection's user and password, in WIN1250, and connects.
  void CreateDatabase();

  // Interrupts the statement that runs on the connection, which then fails as cancelled; with
  // none running, the next one fails so. Does nothing while the database is not open. Safe to call
  // from another thread than the one that uses the connection.
  void Cancel();

  // The client's handle, known only inside this layer.
  struct Handle;
  Handle &handle() const { return *handle_; }

private:
  std::unique_ptr<Handle> handle_;
};

// A transaction: read committed, record version, no wait, as the shared database is used by the
// other programs at the same time.
class TIBTransaction {
public:
  explicit TIBTransaction(TIBDatabase &database);
  ~TIBTransaction();
  TIBTransaction(const TIBTransaction &) = delete;
  TIBTransaction &operator=(const TIBTransaction &) = delete;

  void StartTransaction();
  void Commit();
  // Commits and goes on in the same transaction context.
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();
  bool InTransaction() const;
  // Forgets the transaction without asking the server: for a connection that the server lost,
  // where the transaction is gone with it.
  void Abandon();

  TIBDatabase &Database() const { return database_; }

  // The client's handle, known only inside this layer.
  struct Handle;
  Handle &handle() const { return *handle_; }

private:
  TIBDatabase &database_;
  std::unique_ptr<Handle> handle_;
};

} // namespace db
