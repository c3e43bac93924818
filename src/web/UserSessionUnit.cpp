#include "web/UserSessionUnit.h"

namespace web {

Tdmd &TIWUserSession::DataMain() {
  if (fDmd == nullptr)
    fDmd = &dynamic_cast<Tdmd &>(*pool_.Lock());
  if (!fConnectionChecked) {
    fDmd->CheckConnection();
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
