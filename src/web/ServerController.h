// The server of the web application: its fixed settings, the pool with the one data module, which
// is created (and the database opened) before the server listens, and the session object that
// every new browser session gets. Every session starts on the login page, and only a logged-in
// session keeps the data module beyond its request.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/web/server.h"
#include "web/UserSessionUnit.h"

namespace web {

struct TServerOptions {
  std::filesystem::path SettingsFolder; // where vk.ini and morvex.ini are
  std::string BindAddress = "0.0.0.0";
  int Port = 8888;
  std::chrono::milliseconds SessionTimeout = std::chrono::minutes(2);
  // Limits of the HTTP connections given on the command line. One not given comes from vk.ini,
  // [INWEB] MAXCONNECTIONSPERADDRESS and MAXBODYMEMORY, or is the server's default.
  std::optional<size_t> MaxConnectionsPerAddress;
  std::optional<size_t> MaxBodyMemory; // in megabytes
};

// Creates the server and its data module; reads the limits of the HTTP connections that the options
// do not give from vk.ini in the settings folder. Raises rtl::Exception "Nelze se pripojit k ..."
// when the data module cannot start.
std::unique_ptr<iw::TIWServerController> CreateServerController(const TServerOptions &options);

// The session object of the request being served.
TIWUserSession &UserSession();
// The data module of the request's session, taken from the pool on first use.
Tdmd &Dmd();

} // namespace web
