#include "web/uZmenHeslo.h"

#include "platform/db/query.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "web/iwRelated.h"

namespace web {

namespace {

// The longest password the users table holds, in characters of its code page.
int LongestPassword(Tdmd &module) {
  db::TIBQuery column(module.fTr);
  column.Select("select LGPASS from SHAD where 1=0");
  return column.FieldByName("LGPASS").Size();
}

} // namespace

TfiwZmenaHesla::TfiwZmenaHesla()
    : iw::TIWAppForm("fiwZmenaHesla"), lblSignIn(*this, "lblSignIn", "Změňte prosím vaše heslo"),
      lbpassword(*this, "lbpassword", "nové heslo"), edPassword(*this, "edPassword"),
      lbpassword2(*this, "lbpassword2", "nové heslo znovu"), edPassword2(*this, "edPassword2"),
      iwLogin(*this, "iwLogin", "Nastav"), lAuth(*this, "lAuth"),
      lnkSignIn(*this, "lnkSignIn", "login "),
      AuthLogin(*this, "AuthLogin", "Přihlašovací jméno a heslo se shodují."),
      lblUserInvalid(*this, "lblUserInvalid"), lblPassInvalid(*this, "lblPassInvalid") {
  Title = "Změna hesla";
  lblSignIn.Font.Color = "gray";
  lblSignIn.Font.Size = 18;
  edPassword.Password = true;
  edPassword2.Password = true;
  lAuth.Font.Color = "red";
  lAuth.Visible = false;
  lnkSignIn.Font.Color = "red";
  AuthLogin.Visible = false;
  for (iw::TIWLabel *invalid : {&lblUserInvalid, &lblPassInvalid}) {
    invalid->Font.Color = "red";
    invalid->Visible = false;
  }
  ActiveControl = &edPassword;
  OnEvent("iwLogin", [this] { iwLoginClick(); });
  OnDefaultAction([this] { iwLoginClick(); }); // Enter in either edit
}

std::string TfiwZmenaHesla::RenderBody() const {
  return RenderControls(R"(<div class="iw-row">{{{lblSignIn}}}</div>
<div class="iw-row">{{{lbpassword}}}<br>{{{edPassword}}}</div>
<div class="iw-row">{{{lbpassword2}}}<br>{{{edPassword2}}}</div>
<div class="iw-row">{{{iwLogin}}}</div>
<div class="iw-row">{{{lAuth}}}</div>
<div class="iw-row">{{{lnkSignIn}}}</div>
<div class="iw-row">{{{AuthLogin}}}{{{lblUserInvalid}}}{{{lblPassInvalid}}}</div>)");
}

void TfiwZmenaHesla::iwLoginClick() {
  Tdmd &module = Dmd();
  const int user = module.fGroup->LGNUM();
  const auto refuse = [this](std::string message) {
    lAuth.Caption = std::move(message);
    lAuth.Visible = true;
    edPassword.Text.clear();
    edPassword2.Text.clear();
  };
  if (edPassword.Text != edPassword2.Text)
    return refuse("Hesla se neshodují, opakujte zadání znovu");
  // The database would put "?" in place of what its code page lacks, and would refuse a longer
  // text with an error of its own; neither may pass as a changed password.
  if (!rtl::FitsCp1250(edPassword.Text))
    return refuse("Heslo obsahuje znak, který nelze uložit; zvolte jiné heslo");
  if (const int longest = LongestPassword(module);
      static_cast<int>(rtl::Utf8ToCp1250(edPassword.Text).size()) > longest)
    return refuse(rtl::Format("Heslo může mít nejvýše %d znaků", {longest}));
  if (module.ZmenHeslo(user, edPassword.Text)) {
    module.ReloadSHAD();
    // The new password counts from the next login.
    iw::TSession::Current().SetLoggedIn(false);
    Move<TfLogin>();
  }
}

} // namespace web
