/*
 * Shows the persons the data module's presence test finds absent: building the page runs the test
 * and copies its kN table into the grid.
 */
#include "web/uNepritomni.h"

#include "web/iwRelated.h"

namespace web {

TfiwNepritomni::TfiwNepritomni()
    : iw::TIWAppForm("fiwNepritomni"), iwLeft1(*this),
      lbPersonal(*this, "lbPersonal", "Nepřítomné osoby"), iwHere(*this, "iwHere") {
  Title = "Docházka";
  lbPersonal.Font.Color = "navy";
  lbPersonal.Font.Name = "Verdana";
  iwHere.Caption = "iwHere";
  IWAppFormCreate();
}

std::string TfiwNepritomni::RenderBody() const {
  return RenderControls(R"(<div class="iw-titlebar">{{{lbPersonal}}}</div>
<div class="iw-row">{{{iwHere}}}</div>)");
}

void TfiwNepritomni::SeznamNepritomnych() {
  // The test runs anew on each call, so the list reflects the moment the page is built.
  fTest = Dmd().fTestPritomnosti.get();
  fTest->TestPritomnosti();
  iwHere.Top = 20;
  copyGridPrit(fTest->kN(), iwHere);
  iwHere.Visible = true;
}

} // namespace web
