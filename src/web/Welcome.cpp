/*
 * Builds the welcome page's labels, puts the logged-in user's name into cLname, and lays the
 * labels out as a title bar and two rows.
 */
#include "web/Welcome.h"

#include "web/ServerController.h"

namespace web {

TfWelcome::TfWelcome()
    : iw::TIWAppForm("fWelcome"), iwLeft1(*this),
      IWLabel1(*this, "IWLabel1", "Zvolte v možnostech vlevo"),
      lCap(*this, "lCap", "Je přihlášen uživatel:"), cLname(*this, "cLname", "xxxxx"),
      lOpravneni(*this, "lOpravneni", "Nemáte oprávnění prohlížet docházku"),
      AuthLogin(*this, "AuthLogin", "Vítejte v testovacím provozu testu přítomnosti a docházky ") {
  Title = "Docházka";
  IWLabel1.Font.Color = "gray";
  IWLabel1.Font.Size = 18;
  lOpravneni.Visible = false;
  AuthLogin.Visible = false;
  // Dmd() takes the session's data module from the pool on first use and checks its connection, so
  // building this page can raise iw::EUnavailable.
  cLname.Caption = Dmd().fLogin->Name();
}

std::string TfWelcome::RenderBody() const {
  return RenderControls(R"(<div class="iw-titlebar">{{{IWLabel1}}}</div>
<div class="iw-row">{{{lCap}}} {{{cLname}}}</div>
<div class="iw-row">{{{lOpravneni}}}{{{AuthLogin}}}</div>)");
}

} // namespace web
