// Fuzz target: a posted form. The bytes are the body of a post, after the fields that a page of
// the session puts in every form; the server's HTTP library decodes it into fields as it does for
// a request, and the session runs the post on a page with one control of each kind that takes a
// value, then renders the page with what was posted. Nothing of this raises, and nothing posted
// turns into markup.
#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/web/controls.h"
#include "platform/web/form.h"
#include "platform/web/grid.h"
#include "platform/web/session.h"
#include "support/manualclock.h"

namespace {

class TFuzzPage : public iw::TIWAppForm {
public:
  TFuzzPage() : TIWAppForm("fFuzz") {
    password.Password = true;
    combo.Add("Leden", 1);
    combo.Add("Únor", 2);
    combo.Add("Březen", 3);
    grid.UseHeaderRow = true;
    OnEvent("bSave", [this] { grid.Cell(1, 1).Text = edit.Text; });
    OnEvent("cMonth", [this] { grid.Cell(1, 0).Text = std::to_string(combo.ItemIndex); });
    OnDefaultAction([this] { memo.Lines.push_back(password.Text); });
  }

  iw::TIWEdit edit{*this, "eName", "Novák"};
  iw::TIWEdit password{*this, "ePassword"};
  iw::TIWComboBox combo{*this, "cMonth"};
  iw::TIWCheckBox check{*this, "chAll", "Všichni"};
  iw::TIWMemo memo{*this, "mNote"};
  iw::TIWButton save{*this, "bSave", "Uložit"};
  iw::TIWGrid grid{*this, "gDays", 2, 2};
};

// The characters that make up tags and attributes, counted.
std::array<size_t, 3> Markup(const std::string &html) {
  return {static_cast<size_t>(std::count(html.begin(), html.end(), '<')),
          static_cast<size_t>(std::count(html.begin(), html.end(), '>')),
          static_cast<size_t>(std::count(html.begin(), html.end(), '"'))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TManualMonotonicClock clock;
  iw::TSessionManager sessions(clock.Clock(), std::chrono::minutes(2), [](iw::TSession &session) {
    session.Move(std::make_unique<TFuzzPage>());
  });
  const iw::TSessionLease lease(sessions, "");
  iw::TSession &session = lease.Session();
  const std::string body = "page=fFuzz&token=" + session.Token() + "&" +
                           std::string(reinterpret_cast<const char *>(data), size);
  httplib::Params params;
  httplib::detail::parse_query_text(body, params);
  iw::TFormValues values;
  for (const auto &[name, value] : params)
    values.Add(name, value);
  session.Post(values);
  session.Render();
  // Every posted text is escaped where the page shows it, so the page has the tags and attributes
  // of a fresh page that shows the same choice.
  const auto &page = static_cast<const TFuzzPage &>(*session.ActivePage());
  TFuzzPage fresh;
  fresh.combo.ItemIndex = page.combo.ItemIndex;
  if (Markup(page.RenderBody()) != Markup(fresh.RenderBody()))
    std::abort();
  return 0;
}
