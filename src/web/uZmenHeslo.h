// The password page: the new password twice; equal entries that the users table can hold are
// written and the login follows. Three labels of the page are never shown.
#pragma once

#include "platform/web/controls.h"
#include "platform/web/form.h"

namespace web {

class TfiwZmenaHesla : public iw::TIWAppForm {
public:
  TfiwZmenaHesla();
  std::string RenderBody() const override;

  iw::TIWLabel lblSignIn;
  iw::TIWLabel lbpassword;
  iw::TIWEdit edPassword;
  iw::TIWLabel lbpassword2;
  iw::TIWEdit edPassword2;
  iw::TIWButton iwLogin;
  iw::TIWLabel lAuth;
  iw::TIWLink lnkSignIn;       // posts nothing that the page answers
  iw::TIWLabel AuthLogin;      // never shown
  iw::TIWLabel lblUserInvalid; // never shown
  iw::TIWLabel lblPassInvalid; // never shown

  void iwLoginClick();
};

} // namespace web
