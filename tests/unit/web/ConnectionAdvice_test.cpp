// The sentence after a failed start, from the settings and the database's report alone: each
// report as the embedded engine or a server gives it, and what the sentence then names.
#include "web/ConnectionAdvice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/rtl/users.h"

namespace web {
namespace {

// The settings file that every expected sentence names; its folder, /srv/ravk, is the one the
// missing-vk.ini sentence gives.
const std::string File = "/srv/ravk/vk.ini";
// A bare path with no host, so the cases treat it as a file the embedded engine opens itself; the
// file I/O reports name it too.
const std::string Local = "/srv/data/vk.fdb";
// A host and port before the colon make this a server's database, so a refused file here points at
// the server's machine rather than this program's user.
const std::string Remote = "127.0.0.1/3051:/srv/data/vk.fdb";
// Opened where the settings give no DBPATH, so the advice blames the missing vk.ini or key
// whatever the report says.
const std::string Default = "127.0.0.1:c:\\program files\\Mirest\\Mirest.gdb";

// vk.ini as found: whether it is there, and which of DBPATH, DBUSER and DBPASSWORD it gives.
TConnectionSettings Settings(bool found, bool path, bool user, bool password) {
  // File is the same for every case, so each expected sentence can quote it.
  return {.File = File,
          .Found = found,
          .PathGiven = path,
          .UserGiven = user,
          .PasswordGiven = password};
}
// Missing finds no file, so no key can be given; NoPath has the file with user and password but no
// DBPATH; Given has all three.
const TConnectionSettings Missing = Settings(false, false, false, false);
const TConnectionSettings NoPath = Settings(true, false, true, true);
const TConnectionSettings Given = Settings(true, true, true, true);

// A report with these codes, the system's error number and the file that an I/O error names.
db::EIBInterBaseError Report(std::vector<long> codes, int systemError = 0, std::string file = {}) {
  // The message and -902 never change, so only the codes, the error number and the named file can
  // steer the advice.
  return db::EIBInterBaseError("report", -902, std::move(codes), systemError, std::move(file));
}

constexpr long OpenFailed = 335544734, ReadFailed = 335544736;
// Network leads the report, and the code after it chooses between no server, no host and an
// unknown host.
constexpr long Network = 335544721; // before each of the network's errors
constexpr long Mapping = 335545081; // what a server adds after a refused write

// Shared tail of the missing-DBPATH and wrong-path sentences; it begins with " or" so it follows
// the comma in each.
const std::string Elsewhere = " or give --settings DIR for the folder of the vk.ini that names the "
                              "database (ravkdemodb makes a demo database).";
const std::string NoVkIni = "There is no vk.ini in /srv/ravk, so this is the default DBPATH: write "
                            "a vk.ini there whose [INWEB] DBPATH names the database, or give "
                            "--settings DIR for the folder of one (ravkdemodb makes a demo "
                            "database).";
// Same cause as NoVkIni, but the file exists, so the sentence names it and asks for the key in it.
const std::string NoDbPath = File +
                             " has no DBPATH under [INWEB], so this is the default DBPATH: "
                             "put DBPATH under [INWEB] in that file," +
                             Elsewhere;
const std::string WrongPath =
    "The database is DBPATH in " + File + ": correct it there," + Elsewhere;
// Chosen for a remote database even when the report carries no system error, as in the server
// cases below.
const std::string ServerFile = "The Firebird server could not open the file that DBPATH in " +
                               File +
                               " names: it must exist on the server's machine and be readable and "
                               "writable by the server's user.";
// Built from the effective user ID at run time, so the expected text matches whichever user runs
// the test.
const std::string EmbeddedFile = "The embedded Firebird engine may not open " + Local +
                                 " to read and write it: the user running this program (" +
                                 rtl::UserName(::geteuid()) +
                                 ") must be able to read and write the file.";
// origin says where DBUSER and DBPASSWORD came from; the login cases pass the given, defaulted and
// half-given wordings.
std::string Login(const std::string &origin) {
  return "The Firebird server refused the login: " + origin + "; set DBUSER and DBPASSWORD in " +
         File + " to a user of that server.";
}

// A missing vk.ini or DBPATH wins over any report, even a refused file or login, and
// FileTooShortError without FileIoError earns only the origin sentence.
TEST(ConnectionAdvice, NamesTheCause) {
  const struct {
    const char *what;
    std::string database;
    TConnectionSettings settings;
    db::EIBInterBaseError error;
    std::string advice;
  } cases[] = {
      {"no vk.ini", Default, Missing, Report({Network, db::NoServerError}), NoVkIni},
      {"no vk.ini, a refused file", Local, Missing, Report({db::NoWriteAccessError}), NoVkIni},
      {"no DBPATH", Default, NoPath, Report({Network, db::NoServerError}), NoDbPath},
      {"no DBPATH, a refused login", Default, NoPath, Report({db::LoginRefusedError}), NoDbPath},
      {"no file", Local, Given, Report({db::FileIoError, OpenFailed}, ENOENT, Local), WrongPath},
      {"no host", Remote, Given, Report({Network, db::HostLookupError}), WrongPath},
      {"unknown host", Remote, Given, Report({Network, db::HostUnknownError}), WrongPath},
      {"no database", Local, Given, Report({db::NotADatabaseError}), WrongPath},
      {"a folder", Local, Given, Report({db::FileIoError, ReadFailed}, EISDIR, Local), WrongPath},
      {"a short file", Local, Given, Report({db::FileIoError, db::FileTooShortError}, 0, Local),
       WrongPath},
      {"a short file through a server", Remote, Given,
       Report({db::FileIoError, db::FileTooShortError}, 0, Local), WrongPath},
      {"the short file's code alone", Local, Given, Report({db::FileTooShortError}),
       "DBPATH, DBUSER and DBPASSWORD come from " + File + "."},
      {"no server", Remote, Given, Report({Network, db::NoServerError}),
       "No Firebird server answered for DBPATH \"" + Remote + "\" in " + File +
           ": start the server, or correct DBPATH there."},
      {"a refused login", Remote, Given, Report({db::LoginRefusedError}),
       Login("DBUSER and DBPASSWORD come from " + File)},
      {"a refused default login", Remote, Settings(true, true, false, false),
       Report({db::LoginRefusedError}), Login("DBUSER and DBPASSWORD take their defaults")},
      {"a refused login, half given", Remote, Settings(true, true, true, false),
       Report({db::LoginRefusedError}),
       Login("DBUSER comes from " + File + ", and DBPASSWORD takes its default")},
      {"a file refused", Local, Given, Report({db::FileIoError, OpenFailed}, EACCES, Local),
       EmbeddedFile},
      {"a file read-only", Local, Given, Report({db::NoWriteAccessError}), EmbeddedFile},
      {"a file read-only to the server", Remote, Given, Report({db::NoWriteAccessError, Mapping}),
       ServerFile},
      {"no file on the server", Remote, Given, Report({db::FileIoError, OpenFailed}, 0, Local),
       ServerFile},
      {"a folder on the server", Remote, Given, Report({db::FileIoError, ReadFailed}, 0, Local),
       ServerFile},
      {"anything else", Local, Settings(true, true, false, true), Report({db::TableUnknownError}),
       "DBPATH and DBPASSWORD come from " + File + ", and DBUSER takes its default."},
  };
  // The label streams into the failure message, so a mismatch names its case.
  for (const auto &c : cases)
    EXPECT_EQ(ConnectionAdvice(c.database, c.error, c.settings), c.advice) << c.what;
  // An exception that is not a database report gets only the origin sentence, as a report matching
  // no cause does.
  EXPECT_EQ(ConnectionAdvice(Local, std::runtime_error("lost"), Given),
            "DBPATH, DBUSER and DBPASSWORD come from " + File + ".");
}

} // namespace
} // namespace web
