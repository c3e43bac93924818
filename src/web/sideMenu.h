// The menu on the left of every page after the login: links to the other pages, the logout and
// the password change.
#pragma once

#include <string>

#include "platform/web/controls.h"
#include "platform/web/form.h"

namespace web {

class TiwLeft {
public:
  // The links become controls of the page that shows the menu.
  explicit TiwLeft(iw::TIWAppForm &owner);
  std::string Render() const;

  iw::TIWLink testNep;
  iw::TIWLink TestPrit;
  iw::TIWLink Dochazka;
  iw::TIWLink Autorizace;
  iw::TIWLink ZmenaHesla;
};

} // namespace web
