// The login page, where every session starts.
#pragma once

#include "platform/web/controls.h"
#include "platform/web/form.h"

namespace web {

class TfLogin : public iw::TIWAppForm {
public:
  TfLogin();
  std::string RenderBody() const override;

  iw::TIWImage IWImage1;
  iw::TIWLabel iwLog;
  iw::TIWLabel IWLabelLogin;
  iw::TIWEdit iwLogin;
  iw::TIWLabel IWLabelPassword;
  iw::TIWEdit iwPassword;
  iw::TIWButton iwButLog;

  // Checks the name and password. A user whose password is his name goes on to change it, any
  // other to the welcome page; a failure stays here with "Spatne zadany login/password" and is
  // told to the server's operator with the name and the client's address (never the password).
  // An address that keeps failing waits before each further attempt, and one whose attempts come
  // at once has no more of them checked than its free failures: the others are answered as
  // logins that find the data module taken.
  void DoLogin();
  // Says on the page that the session of the form the browser sent has ended; a name typed on the
  // login form stays in its field (the password never does).
  void SessionExpired(const iw::TFormValues &form);

  // What the page says, the name typed and whether the password field was cleared, never the
  // password: the browser keeps them between a failed login, a logout or an expired form and the
  // page that follows.
  iw::TFormValues Carried() const override;
  void Restore(const iw::TFormValues &values) override;
};

} // namespace web
