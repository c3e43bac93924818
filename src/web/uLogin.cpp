#include "web/uLogin.h"

#include "platform/web/layout.h"
#include "web/Welcome.h"
#include "web/iwRelated.h"
#include "web/uZmenHeslo.h"

namespace web {

namespace {

// At most 255 characters of a typed text, as the users table holds them.
std::string Cut255(const std::string &text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == 255)
      return text.substr(0, i);
  return text;
}

} // namespace

TfLogin::TfLogin()
    : iw::TIWAppForm("fLogin"), IWImage1(*this, "IWImage1", std::string(iw::LogoUrl)),
      iwLog(*this, "iwLog", "Docházkový systém dorvan "),
      IWLabelLogin(*this, "IWLabelLogin", "Login"), iwLogin(*this, "iwLogin", "SUPERVISOR"),
      IWLabelPassword(*this, "IWLabelPassword", "Password"),
      iwPassword(*this, "iwPassword", "*****"), iwButLog(*this, "iwButLog", "Login") {
  Title = "Docházka";
  iwPassword.Password = true;
  iwLog.Font.Color = "coral";
  ActiveControl = &iwPassword;
  OnEvent("iwButLog", [this] { DoLogin(); });
  OnEvent("iwPassword", [this] { DoLogin(); });
  OnDefaultAction([this] { DoLogin(); }); // Enter in the name field
}

std::string TfLogin::RenderBody() const {
  return RenderControls(R"(<div class="login">
<div class="iw-row">{{{IWImage1}}}</div>
<div class="iw-row">{{{iwLog}}}</div>
<div class="iw-row">{{{IWLabelLogin}}}<br>{{{iwLogin}}}</div>
<div class="iw-row">{{{IWLabelPassword}}}<br>{{{iwPassword}}}</div>
<div class="iw-row">{{{iwButLog}}}</div>
</div>)");
}

void TfLogin::DoLogin() {
  const std::string name = Cut255(iwLogin.Text);
  const std::string password = Cut255(iwPassword.Text);
  Tdmd &module = Dmd();
  if (!module.fLogin->CheckPassword(name, password)) {
    iwLog.Caption = "Spatne zadany login/password";
    iwPassword.Text.clear(); // a typed password is never sent back in the page
    return;
  }
  iwLog.Caption = "login OK";
  module.fGroup->setLgNum(module.fLogin->lgNum());
  iw::TSession::Current().SetLoggedIn(true);
  if (iwLogin.Text == iwPassword.Text)
    Move<TfiwZmenaHesla>();
  else
    Move<TfWelcome>();
}

} // namespace web
