// The data module through a real Firebird server, with "host:path" in vk.ini. The server is
// started by with_server.sh, which names the database in RAVK_TEST_SERVER.
#include <gtest/gtest.h>

#include "support/httpform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/db/script.h"
#include "support/schemadb.h"
#include "support/serverdb.h"
#include "web/DatamoduleUnit.h"
#include "web/ServerController.h"

namespace {

TEST(ServerConnection, DataModuleWorksThroughTheServer) {
  const char *path = std::getenv("RAVK_TEST_SERVER");
  if (path == nullptr)
    GTEST_SKIP() << "runs under tests/db/with_server.sh";
  const auto folder =
      std::filesystem::path(std::string(path).substr(std::string(path).find(':') + 1))
          .parent_path();
  {
    db::TIBDatabase database;
    database.DatabaseName = path;
    database.UserName = "SYSDBA";
    database.Password = "masterkey";
    database.Role.clear();
    database.CreateDatabase();
    db::TIBTransaction transaction(database);
    db::RunScript(transaction, testsupport::ReadTextFile(RAVK_SCHEMA));
    db::RunScript(transaction, "insert into SHAD (LGNUM, LGNAME, LGPASS) values (1, 'admin', "
                               "'admin')");
    transaction.Commit();
  }
  std::ofstream(folder / "vk.ini")
      << "[INWEB]\nDBPATH=" << path << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
  web::Tdmd module(folder);
  EXPECT_TRUE(module.ZmenHeslo(1, "nové heslo"));
  memtable::TkbmMemTable users;
  module.DoDataSet(nullptr, "select LGPASS from SHAD", users);
  EXPECT_EQ(users.FieldByName("LGPASS").AsString(), "nové heslo");

  std::ofstream(folder / "vk.ini")
      << "[INWEB]\nDBPATH=" << path << "\nDBUSER=SYSDBA\nDBPASSWORD=wrong\n";
  EXPECT_THROW(web::Tdmd{folder}, rtl::Exception);
}

// A port of 127.0.0.1 that is bound and never listened on, so that a connection to it is refused
// and no other program takes it while the object lives.
class TRefusingPort {
public:
  TRefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
      throw std::runtime_error("cannot bind a port of 127.0.0.1");
    port_ = ntohs(address.sin_port);
  }
  ~TRefusingPort() { ::close(fd_); }
  TRefusingPort(const TRefusingPort &) = delete;
  TRefusingPort &operator=(const TRefusingPort &) = delete;
  int Port() const { return port_; }

private:
  int fd_;
  int port_ = 0;
};

// After the pinned message, a start through a server that fails says what to do about it: the
// login's keys and where they came from, the server that did not answer, or the file the server
// could not open or may not write. The password never shows.
TEST(ServerConnection, FailedStartsSayWhatToDo) {
  const char *path = testsupport::ServerDatabasePath();
  if (path == nullptr)
    GTEST_SKIP() << "runs under tests/db/with_server.sh";
  const std::string server = std::string(path).substr(0, std::string(path).find(':'));
  const std::filesystem::path folder = testsupport::ServerFolder(path) / "failed";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "vk.ini").string();
  const TRefusingPort refusing;
  const std::string nobody = "127.0.0.1/" + std::to_string(refusing.Port()) + ":/x.fdb";
  const std::string missing = server + ":/nonexistent/folder/x.fdb";
  // A copy of a database that the server may read but not write: its engine refuses a file that
  // nobody may write, to root too.
  const std::filesystem::path made = folder / "made.fdb", readOnly = folder / "readonly.fdb";
  {
    db::TIBDatabase database;
    testsupport::Connect(database, server + ":" + made.string());
    database.CreateDatabase();
  }
  std::filesystem::copy_file(made, readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
  const std::string serverFile = "] The Firebird server could not open the file that DBPATH in " +
                                 file +
                                 " names: it must exist on the server's machine and be readable "
                                 "and writable by the server's user.";
  const struct {
    std::string database, keys, after;
  } cases[] = {
      {path, "DBUSER=SYSDBA\nDBPASSWORD=not-the-secret\n",
       "] The Firebird server refused the login: DBUSER and DBPASSWORD come from " + file +
           "; set DBUSER and DBPASSWORD in " + file + " to a user of that server."},
      {path, "",
       "] The Firebird server refused the login: DBUSER and DBPASSWORD take their defaults;"},
      {nobody, "DBUSER=SYSDBA\nDBPASSWORD=masterkey\n",
       "] No Firebird server answered for DBPATH \"" + nobody + "\" in " + file +
           ": start the server, or correct DBPATH there."},
      {missing, "DBUSER=SYSDBA\nDBPASSWORD=masterkey\n", serverFile},
      {server + ":" + readOnly.string(), "DBUSER=SYSDBA\nDBPASSWORD=masterkey\n", serverFile},
  };
  for (const auto &c : cases) {
    std::ofstream(file) << "[INWEB]\nDBPATH=" << c.database << "\n" << c.keys;
    try {
      web::Tdmd module(folder);
      ADD_FAILURE() << c.database;
    } catch (const rtl::Exception &e) {
      const std::string message = e.Message();
      EXPECT_TRUE(message.starts_with("Nelze se pripojit k " + c.database + " [srv:")) << message;
      EXPECT_TRUE(testsupport::Contains(message, c.after)) << message;
      EXPECT_FALSE(testsupport::Contains(message, "not-the-secret")) << message;
      EXPECT_FALSE(testsupport::Contains(message, "vortibelk")) << message;
    }
  }
}

TEST(ServerConnection, TheWebServerComesBackAfterTheDatabaseServerRestarts) {
  const char *path = std::getenv("RAVK_TEST_SERVER");
  const char *control = std::getenv("RAVK_TEST_SERVER_CONTROL");
  if (path == nullptr || control == nullptr)
    GTEST_SKIP() << "runs under tests/db/with_server.sh";
  const std::string database = std::string(path) + ".restart.fdb";
  const auto folder =
      std::filesystem::path(database.substr(database.find(':') + 1)).parent_path() / "restart";
  std::filesystem::create_directories(folder);
  testsupport::CreateServerDatabase(database, {"model_rows.sql"});
  std::ofstream(folder / "vk.ini")
      << "[INWEB]\nDBPATH=" << database << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
  web::TServerOptions options;
  options.SettingsFolder = folder;
  const auto server = web::CreateServerController(options);
  const int port = server->Start("127.0.0.1", 0);

  // One login through the browser: its answer to the post, and the page it then shows.
  const auto logIn = [port](int &status, std::string &body) {
    testsupport::TBrowser browser(port);
    browser.Show();
    const auto posted =
        browser.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
    status = posted ? posted->status : -1;
    body = posted ? posted->body : std::string();
    browser.Show();
    const std::string page = browser.page;
    browser.PostEvent("Autorizace");
    return page;
  };
  int status = 0;
  std::string body;
  ASSERT_EQ(logIn(status, body), "fWelcome");

  ASSERT_EQ(std::system((std::string(control) + " stop").c_str()), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(logIn(status, body), "fLogin");
  EXPECT_EQ(status, 503) << "try later";
  // Whoever is at the browser learns that the database cannot be reached, not where it is.
  EXPECT_TRUE(testsupport::Contains(body, "Databáze není dostupná, zkuste to prosím později"))
      << body;
  EXPECT_FALSE(testsupport::Contains(body, database.substr(database.find(':') + 1))) << body;
  EXPECT_FALSE(testsupport::Contains(body, "127.0.0.1")) << body;

  ASSERT_EQ(std::system((std::string(control) + " start").c_str()), 0);
  EXPECT_EQ(logIn(status, body), "fWelcome") << body;
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(testsupport::Contains(told, "Spojení s databází " + database + " bylo přerušeno"))
      << told;
  EXPECT_TRUE(testsupport::Contains(told, "Nelze se pripojit k " + database + " [srv:")) << told;
  EXPECT_FALSE(testsupport::Contains(told, "masterkey")) << told;
  EXPECT_TRUE(testsupport::Contains(told, "Spojení s databází " + database + " je obnoveno"))
      << told;
}

} // namespace
