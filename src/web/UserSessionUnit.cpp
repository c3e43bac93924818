#include "web/UserSessionUnit.h"

#include "platform/rtl/dialogs.h"
#include "platform/web/form.h"

namespace web {

Tdmd &TIWUserSession::DataMain() {
  if (fDmd == nullptr)
    fDmd = &dynamic_cast<Tdmd &>(*pool_.Lock());
  if (!fConnectionChecked) {
    try {
      fDmd->CheckConnection();
    } catch (const std::exception &e) {
      // The reason names the database's host and file: it is for the server's operator, and
      // whoever is at the browser (anyone, before a login) learns only that it failed.
      rtl::ShowMessage(e.what());
      throw iw::EUnavailable(DatabaseUnreachable);
    }
    fConnectionChecked = true;
  }
  return *fDmd;
}

void TIWUserSession::EndRequest(bool loggedIn) {
  fConnectionChecked = false;
  if (!loggedIn)
    ReleaseModule();
}

void TIWUserSession::ReleaseModule() {
  if (fDmd != nullptr)
    pool_.Unlock(fDmd);
  fDmd = nullptr;
}

int TIWUserSession::Gid() { return DataMain().fGroup->GID(); }

void TIWUserSession::SetGid(int Value) {
  fGid = Value;
  DataMain().fGroup->setGID(Value);
}

void TIWUserSession::SetPsid(int Value) { DataMain().fGroup->SetPsid(Value); }

} // namespace web
