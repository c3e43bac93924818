/*
 * Builds the left menu's links as controls of the owning page and binds each link's event to a
 * page switch through Move. Move sends a session that is not logged in to the login page. Render
 * concatenates the links in display order.
 */
#include "web/sideMenu.h"

#include "web/iwRelated.h"
#include "web/uDochazka.h"
#include "web/uNepritomni.h"
#include "web/uTestPritomnosti.h"
#include "web/uZmenHeslo.h"

namespace web {

TiwLeft::TiwLeft(iw::TIWAppForm &owner)
    : testNep(owner, "testNep", "Nepřítomní"), TestPrit(owner, "TestPrit", "Osoby v objektu"),
      Dochazka(owner, "Dochazka", "Docházka osob"), Autorizace(owner, "Autorizace", "Odhlášení"),
      ZmenaHesla(owner, "ZmenaHesla", "Změna hesla") {
  owner.OnEvent("testNep", [] { Move<TfiwNepritomni>(); });
  owner.OnEvent("TestPrit", [] { Move<TiwTestPritomnosti>(); });
  owner.OnEvent("Dochazka", [] { Move<TiwDochazka>(); });
  owner.OnEvent("Autorizace", [] {
    // The session is logged out first, so the login page, which Move shows without a login, is
    // where the user lands.
    iw::TSession::Current().SetLoggedIn(false);
    Move<TfLogin>();
  });
  owner.OnEvent("ZmenaHesla", [] { Move<TfiwZmenaHesla>(); });
}

std::string TiwLeft::Render() const {
  return testNep.Render() + TestPrit.Render() + Dochazka.Render() + Autorizace.Render() +
         ZmenaHesla.Render();
}

} // namespace web
