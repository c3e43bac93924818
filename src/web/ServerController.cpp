#include "web/ServerController.h"

#include <algorithm>
#include <string_view>

#include "platform/ini/inifile.h"
#include "platform/web/session.h"
#include "web/uLogin.h"

namespace web {

namespace {

// A limit as the command line gave it, or as vk.ini's [INWEB] `key` says: at least 1, and `def`
// when neither does.
size_t Limit(std::optional<size_t> given, const ini::TIniFile &vk, std::string_view key,
             size_t def) {
  return given.value_or(
      static_cast<size_t>(std::max(1, vk.ReadInteger("INWEB", key, static_cast<int>(def)))));
}

} // namespace

std::unique_ptr<iw::TIWServerController> CreateServerController(const TServerOptions &options) {
  iw::TServerSettings settings;
  settings.BindAddress = options.BindAddress;
  settings.Port = options.Port;
  settings.SessionTimeout = options.SessionTimeout;
  const ini::TIniFile vk(options.SettingsFolder / "vk.ini");
  iw::TConnectionSettings &connections = settings.Connections;
  connections.MaxConnectionsPerAddress =
      Limit(options.MaxConnectionsPerAddress, vk, "MAXCONNECTIONSPERADDRESS",
            connections.MaxConnectionsPerAddress);
  connections.BodyMemory =
      Limit(options.MaxBodyMemory, vk, "MAXBODYMEMORY", connections.BodyMemory >> 20) << 20;
  auto server = std::make_unique<iw::TIWServerController>(settings);
  const std::filesystem::path folder = options.SettingsFolder;
  server->Pool.OnCreateDataModule = [folder]() -> std::unique_ptr<rtl::TObject> {
    return Tdmd::Start(folder);
  };
  server->OnNewSession = [&server = *server](iw::TSession &session) {
    session.SetData(std::make_unique<TIWUserSession>(server.Pool, server.LoginThrottle));
  };
  server->StartPage = [] { return std::make_unique<TfLogin>(); };
  server->OnSessionExpired = [](iw::TSession &session, const iw::TFormValues &form) {
    if (auto *login = dynamic_cast<TfLogin *>(session.ActivePage()))
      login->SessionExpired(form);
  };
  // Only a logged-in session keeps the one data module: a failed login, a logout or a password
  // change gives it back with the end of its request, so that the next user can log in at once.
  server->OnRequestDone = [](iw::TSession &session) {
    dynamic_cast<TIWUserSession &>(*session.Data()).EndRequest(session.LoggedIn());
  };
  server->Pool.Activate();
  return server;
}

TIWUserSession &UserSession() {
  return dynamic_cast<TIWUserSession &>(*iw::TSession::Current().Data());
}

Tdmd &Dmd() { return UserSession().DataMain(); }

} // namespace web
