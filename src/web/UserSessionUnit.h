// The object each browser session holds: the data module, once the session first needs data, and
// what the pages remember between requests. Ending the session gives the module back to the pool,
// and so does the end of any request of a session that nobody is logged in to.
#pragma once

#include <string>

#include "platform/rtl/object.h"
#include "platform/web/pool.h"
#include "platform/web/throttle.h"
#include "web/DatamoduleUnit.h"

namespace web {

// What a page says when the database cannot be reached, without naming where it is.
inline constexpr const char *DatabaseUnreachable =
    "Databáze není dostupná, zkuste to prosím později";

class TIWUserSession : public rtl::TObject {
public:
  TIWUserSession(iw::TDataModulePool &pool, iw::TFailureThrottle &loginThrottle)
      : LoginThrottle(loginThrottle), pool_(pool) {}
  ~TIWUserSession() override { ReleaseModule(); }
  TIWUserSession(const TIWUserSession &) = delete;
  TIWUserSession &operator=(const TIWUserSession &) = delete;

  // The data module; the first call takes it from the pool and the session keeps it. Raises the
  // pool's error when another session holds it. The first call of each request makes sure that
  // the module's connection stands; when it cannot, the connection's error goes to the server's
  // messages and the call raises iw::EUnavailable DatabaseUnreachable.
  Tdmd &DataMain();
  void ReleaseModule();
  // The end of a request: a session that nobody is logged in to gives the module back.
  void EndRequest(bool loggedIn);

  // The person selected in the held module's group model.
  int Gid();
  void SetGid(int Value);
  const std::string &Gids() const { return fGids; }
  void SetGids(std::string Value) { fGids = std::move(Value); }
  void SetPsid(int Value);

  bool f_jen_prichod_odchod = false;
  bool f_jen_vysledky = false;

  // The server's throttle of failed logins.
  iw::TFailureThrottle &LoginThrottle;

private:
  iw::TDataModulePool &pool_;
  Tdmd *fDmd = nullptr;
  bool fConnectionChecked = false;
  int fGid = 0;
  std::string fGids;
};

} // namespace web
