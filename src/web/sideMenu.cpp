#include "web/sideMenu.h"

#include "web/iwRelated.h"
#include "web/uZmenHeslo.h"

namespace web {

TiwLeft::TiwLeft(iw::TIWAppForm &owner)
    : Autorizace(owner, "Autorizace", "Odhlášení"), ZmenaHesla(owner, "ZmenaHesla", "Změna hesla") {
  owner.OnEvent("Autorizace", [] {
    iw::TSession::Current().SetLoggedIn(false);
    Move<TfLogin>();
  });
  owner.OnEvent("ZmenaHesla", [] { Move<TfiwZmenaHesla>(); });
}

std::string TiwLeft::Render() const { return Autorizace.Render() + ZmenaHesla.Render(); }

} // namespace web
