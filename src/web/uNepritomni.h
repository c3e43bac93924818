// The absence page: who is not in the building now, among the persons of the group selected in
// the group model. The test runs each time the page opens.
#pragma once

#include "engine/aTestPritomnosti.h"
#include "platform/web/controls.h"
#include "platform/web/form.h"
#include "platform/web/grid.h"
#include "web/sideMenu.h"

namespace web {

class TfiwNepritomni : public iw::TIWAppForm {
public:
  // Runs the presence test; its errors reach the framework's error page.
  TfiwNepritomni();
  std::string RenderBody() const override;
  std::string RenderMenu() const override { return iwLeft1.Render(); }

  // The page's creation: the absent list.
  void IWAppFormCreate() { SeznamNepritomnych(); }
  void SeznamNepritomnych();

  TiwLeft iwLeft1;
  iw::TIWLabel lbPersonal;
  iw::TIWGrid iwHere;
  engine::TTestPritomnosti *fTest = nullptr;
};

} // namespace web
