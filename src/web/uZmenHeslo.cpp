#include "web/uZmenHeslo.h"

#include "web/iwRelated.h"

namespace web {

TfiwZmenaHesla::TfiwZmenaHesla()
    : iw::TIWAppForm("fiwZmenaHesla"), lblSignIn(*this, "lblSignIn", "Změňte prosím vaše heslo"),
      lbpassword(*this, "lbpassword", "nové heslo"), edPassword(*this, "edPassword"),
      lbpassword2(*this, "lbpassword2", "nové heslo znovu"), edPassword2(*this, "edPassword2"),
      iwLogin(*this, "iwLogin", "Nastav"), lAuth(*this, "lAuth") {
  Title = "Změna hesla";
  lblSignIn.Font.Color = "gray";
  lblSignIn.Font.Size = 18;
  edPassword.Password = true;
  edPassword2.Password = true;
  lAuth.Font.Color = "red";
  lAuth.Visible = false;
  ActiveControl = &edPassword;
  OnEvent("iwLogin", [this] { iwLoginClick(); });
}

std::string TfiwZmenaHesla::RenderBody() const {
  return RenderControls(R"(<div class="iw-row">{{{lblSignIn}}}</div>
<div class="iw-row">{{{lbpassword}}}<br>{{{edPassword}}}</div>
<div class="iw-row">{{{lbpassword2}}}<br>{{{edPassword2}}}</div>
<div class="iw-row">{{{iwLogin}}}</div>
<div class="iw-row">{{{lAuth}}}</div>)");
}

void TfiwZmenaHesla::iwLoginClick() {
  Tdmd &module = Dmd();
  const int user = module.fGroup->LGNUM();
  if (edPassword.Text != edPassword2.Text) {
    lAuth.Caption = "Hesla se neshodují, opakujte zadání znovu";
    lAuth.Visible = true;
    edPassword.Text.clear(); // typed passwords are never sent back in the page
    edPassword2.Text.clear();
    return;
  }
  if (module.ZmenHeslo(user, edPassword.Text)) {
    module.ReloadSHAD();
    // The new password counts from the next login.
    iw::TSession::Current().SetLoggedIn(false);
    Move<TfLogin>();
  }
}

} // namespace web
