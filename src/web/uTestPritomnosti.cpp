/*
 * Shows the persons the data module's presence test finds present: construction runs the test and
 * copies its kY table into the grid, and Enter raises a browser alert.
 */
#include "web/uTestPritomnosti.h"

#include "platform/web/session.h"
#include "web/iwRelated.h"

namespace web {

TiwTestPritomnosti::TiwTestPritomnosti()
    : iw::TIWAppForm("iwTestPritomnosti"), iwLeft1(*this),
      lbPersonal(*this, "lbPersonal", "Test přítomnosti"), iwHere(*this, "iwHere") {
  Title = "Docházka";
  lbPersonal.Font.Color = "navy";
  lbPersonal.Font.Name = "Verdana";
  iwHere.Caption = "iwHere";
  OnDefaultAction([this] { IWAppFormDefaultAction(); });
  // The test runs during construction, after the default action is registered.
  TestButtonClick();
}

std::string TiwTestPritomnosti::RenderBody() const {
  return RenderControls(R"(<div class="iw-titlebar">{{{lbPersonal}}}</div>
<div class="iw-row">{{{iwHere}}}</div>)");
}

void TiwTestPritomnosti::TestButtonClick() {
  fTest = Dmd().fTestPritomnosti.get();
  fTest->TestPritomnosti();
  iwHere.Top = 20;
  // kY is copied here, where the absence page copies kN.
  copyGridPrit(fTest->kY(), iwHere);
  iwHere.Visible = true;
}

void TiwTestPritomnosti::IWAppFormDefaultAction() { iw::TSession::Current().Alert("hello"); }

} // namespace web
