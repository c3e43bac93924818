// The web application serving a fresh schema database in process, on a free port of the loopback
// address; the rows are the given test scripts' and whatever the test adds before Start.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "support/schemadb.h"
#include "web/ServerController.h"

namespace testsupport {

// The web application over the database, with vk.ini written into the folder for it; not yet
// listening.
inline std::unique_ptr<iw::TIWServerController> LoopbackServer(const std::filesystem::path &folder,
                                                               const std::string &databaseName) {
  std::ofstream(folder / "vk.ini")
      << "[INWEB]\nDBPATH=" << databaseName << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
  web::TServerOptions options;
  options.SettingsFolder = folder;
  options.BindAddress = "127.0.0.1";
  options.Port = 0;
  return web::CreateServerController(options);
}

class WebServer {
public:
  explicit WebServer(std::initializer_list<const char *> scripts) : database_(scripts) {}
  ~WebServer() { server_.reset(); }

  SchemaDatabase &Database() { return database_; }
  iw::TIWServerController &Server() { return *server_; }

  // Commits the rows, writes vk.ini and starts the server; returns its port.
  int Start() {
    database_.Transaction().Commit();
    server_ = LoopbackServer(database_.Folder(), database_.Database().DatabaseName);
    return server_->Start("127.0.0.1", 0);
  }

private:
  SchemaDatabase database_;
  std::unique_ptr<iw::TIWServerController> server_;
};

} // namespace testsupport
