#include "web/uLogin.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/dialogs.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/web/layout.h"
#include "web/Welcome.h"
#include "web/iwRelated.h"
#include "web/uZmenHeslo.h"

namespace web {

namespace {

// At most 255 characters of a typed text, as the users table holds them; bytes of no valid
// character count one each, as U+FFFD.
std::string Cut255(const std::string &text) { return rtl::Utf8Left(rtl::ValidUtf8(text), 255); }

// Whether a character, shown as it is, would break a line of the server's log or turn the
// direction of its text in a viewer: the controls (C0, DEL, and C1 with NEL and the one-character
// CSI), the line and paragraph separators, and the bidirectional marks, embeddings, overrides and
// isolates.
bool ForgesLogLine(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C ||
         c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A text that a client typed as the server's log may show it: one line, with "?" for each
// character that could forge another line or reorder this one, and at most 64 characters.
std::string Printable(std::string_view text) {
  std::string line;
  for (size_t chars = 0; !text.empty(); ++chars) {
    if (chars == 64)
      return line + "...";
    const rtl::TUtf8Char c = rtl::DecodeUtf8(text);
    const size_t length = std::max<size_t>(c.Length, 1);
    if (c.Length == 0 || ForgesLogLine(c.Code))
      line += '?';
    else
      line += text.substr(0, length);
    text.remove_prefix(length);
  }
  return line;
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

void TfLogin::SessionExpired(const iw::TFormValues &form) {
  iwLog.Caption = "Relace vypršela, přihlaste se prosím znovu";
  // As after a failed login: the typed name stays and the password is typed anew, so that Enter
  // does not send the field's initial text as a password.
  if (form.Get(iw::PageField) == Name()) {
    iwLogin.Text = Cut255(form.Get(iwLogin.Name()));
    iwPassword.Text.clear();
  }
}

iw::TFormValues TfLogin::Carried() const {
  iw::TFormValues values = {{iwLog.Name(), iwLog.Caption}, {iwLogin.Name(), Cut255(iwLogin.Text)}};
  if (iwPassword.Text.empty())
    values.Add(iwPassword.Name(), ""); // only that the field was cleared
  return values;
}

void TfLogin::Restore(const iw::TFormValues &values) {
  iwLog.Caption = values.Get(iwLog.Name());
  iwLogin.Text = values.Get(iwLogin.Name());
  if (values.Has(iwPassword.Name()))
    iwPassword.Text.clear();
}

void TfLogin::DoLogin() {
  const std::string name = Cut255(iwLogin.Text);
  const std::string password = Cut255(iwPassword.Text);
  const std::string &address = iw::TSession::Current().ClientAddress();
  // Before the data module is taken: a refused attempt must not keep other users from it. An
  // attempt whose check is not made (the module is taken, the database cannot be reached, or
  // anything raises) gives its place back as it ends.
  using TRefusal = iw::TFailureThrottle::TRefusal;
  auto attempt = UserSession().LoginThrottle.Attempt(address);
  // As many attempts from the address as it has free failures are being checked. This one has
  // not failed: it is answered as a login that finds the data module taken, as it all but always
  // would with those under way, and the browser tries again as it does then.
  if (attempt.Refusal() == TRefusal::OthersInFlight)
    throw iw::EPoolBusy(iw::NoAvailableObjects);
  const bool checked = attempt.Refusal() == TRefusal::None;
  const bool passed = checked && Dmd().fLogin->CheckPassword(name, password);
  if (checked)
    attempt.Checked(passed);
  if (!passed) {
    rtl::ShowMessage(rtl::Format("Neúspěšné přihlášení uživatele \"%s\" z adresy %s",
                                 {Printable(name), address}));
    iwLog.Caption = checked ? "Spatne zadany login/password"
                            : "Příliš mnoho neúspěšných pokusů, zkuste to prosím za chvíli znovu";
    iwPassword.Text.clear();
    return;
  }
  Tdmd &module = Dmd();
  iwLog.Caption = "login OK";
  module.Prihlaseni(module.fLogin->lgNum());
  iw::TSession::Current().SetLoggedIn(true);
  if (iwLogin.Text == iwPassword.Text)
    Move<TfiwZmenaHesla>();
  else
    Move<TfWelcome>();
}

} // namespace web
