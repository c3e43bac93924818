// The web application serving a fresh schema database in process, on a free port of the loopback
// address; the rows are the given test scripts' and whatever the test adds before Start.
#pragma once

#include <fstream>
#include <initializer_list>
#include <memory>

#include "support/schemadb.h"
#include "web/ServerController.h"

namespace testsupport {

class WebServer {
public:
  explicit WebServer(std::initializer_list<const char *> scripts) : database_(scripts) {}
  ~WebServer() { server_.reset(); }

  SchemaDatabase &Database() { return database_; }
  iw::TIWServerController &Server() { return *server_; }

  // Commits the rows, writes vk.ini and starts the server; returns its port.
  int Start() {
    database_.Transaction().Commit();
    std::ofstream(database_.Folder() / "vk.ini")
        << "[INWEB]\nDBPATH=" << database_.Database().DatabaseName
        << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
    web::TServerOptions options;
    options.SettingsFolder = database_.Folder();
    options.BindAddress = "127.0.0.1";
    options.Port = 0;
    server_ = web::CreateServerController(options);
    return server_->Start("127.0.0.1", 0);
  }

private:
  SchemaDatabase database_;
  std::unique_ptr<iw::TIWServerController> server_;
};

} // namespace testsupport
