// The welcome page after a login: the menu and the name of the logged-in user. Two labels of the
// page are never shown: a refusal of the attendance and a greeting of a trial run.
#pragma once

#include "platform/web/controls.h"
#include "platform/web/form.h"
#include "web/sideMenu.h"

namespace web {

class TfWelcome : public iw::TIWAppForm {
public:
  TfWelcome();
  std::string RenderBody() const override;
  std::string RenderMenu() const override { return iwLeft1.Render(); }

  TiwLeft iwLeft1;
  iw::TIWLabel IWLabel1;
  iw::TIWLabel lCap;
  iw::TIWLabel cLname;
  iw::TIWLabel lOpravneni; // never shown
  iw::TIWLabel AuthLogin;  // never shown
};

} // namespace web
