#include "web/ConnectionAdvice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "platform/db/database.h"
#include "platform/rtl/users.h"

namespace web {

namespace {

// "A, B and C": the keys in a sentence.
std::string Listed(const std::vector<std::string> &keys) {
  std::string text;
  for (size_t i = 0; i < keys.size(); ++i)
    text += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i];
  return text;
}

// Where the connection's keys came from: "DBPATH and DBUSER come from FILE, and DBPASSWORD takes
// its default"; DBPATH only where `withPath`.
std::string KeysOrigin(const TConnectionSettings &settings, bool withPath) {
  std::vector<std::string> given, defaulted;
  if (withPath)
    given.push_back("DBPATH");
  (settings.UserGiven ? given : defaulted).push_back("DBUSER");
  (settings.PasswordGiven ? given : defaulted).push_back("DBPASSWORD");
  std::string text;
  if (!given.empty())
    text = Listed(given) + (given.size() == 1 ? " comes" : " come") + " from " +
           settings.File.string();
  if (!defaulted.empty())
    text += (text.empty() ? "" : ", and ") + Listed(defaulted) +
            (defaulted.size() == 1 ? " takes its default" : " take their defaults");
  return text;
}

// The other way out where DBPATH does not name the database: the vk.ini of another folder.
constexpr const char *OtherSettings = " or give --settings DIR for the folder of the vk.ini that "
                                      "names the database (ravkdemodb makes a demo database).";

} // namespace

std::string ConnectionAdvice(const std::string &database, const std::exception &e,
                             const TConnectionSettings &settings) {
  const std::string file = settings.File.string();
  // Without vk.ini the default DBPATH was tried, whatever else went wrong.
  if (!settings.Found)
    return "There is no vk.ini in " + settings.File.parent_path().string() +
           ", so this is the default DBPATH: write a vk.ini there whose [INWEB] DBPATH names the "
           "database, or give --settings DIR for the folder of one (ravkdemodb makes a demo "
           "database).";
  // The same where vk.ini gives no DBPATH under [INWEB].
  if (!settings.PathGiven)
    return file +
           " has no DBPATH under [INWEB], so this is the default DBPATH: put DBPATH under "
           "[INWEB] in that file," +
           OtherSettings;
  const auto *error = dynamic_cast<const db::EIBInterBaseError *>(&e);
  const auto has = [error](long code) { return error != nullptr && error->Has(code); };
  const int reason = error != nullptr ? error->SystemError : 0;
  // No such file, a folder, a file shorter than a database page, no such host, or a file that is
  // no database.
  if ((has(db::FileIoError) &&
       (reason == ENOENT || reason == EISDIR || has(db::FileTooShortError))) ||
      has(db::HostLookupError) || has(db::HostUnknownError) || has(db::NotADatabaseError))
    return "The database is DBPATH in " + file + ": correct it there," + OtherSettings;
  if (has(db::NoServerError))
    return "No Firebird server answered for DBPATH \"" + database + "\" in " + file +
           ": start the server, or correct DBPATH there.";
  if (has(db::LoginRefusedError))
    return "The Firebird server refused the login: " + KeysOrigin(settings, false) +
           "; set DBUSER and DBPASSWORD in " + file + " to a user of that server.";
  // The file may not be opened to read and write it: by this program's own engine, or else by the
  // server's user.
  const bool refused = (has(db::FileIoError) && reason == EACCES) || has(db::NoWriteAccessError);
  if (refused && !db::ThroughServer(database))
    return "The embedded Firebird engine may not open " + database +
           " to read and write it: the user running this program (" + rtl::UserName(geteuid()) +
           ") must be able to read and write the file.";
  // A server tells the system's reason for a failed call on the file as its text only.
  if (refused || (has(db::FileIoError) && reason == 0 &&
                  std::any_of(std::begin(db::FileCallErrors), std::end(db::FileCallErrors), has)))
    return "The Firebird server could not open the file that DBPATH in " + file +
           " names: it must exist on the server's machine and be readable and writable by the "
           "server's user.";
  return KeysOrigin(settings, true) + ".";
}

} // namespace web
