// The presence page: who is in the building now, among the persons of the group selected in the
// group model. The test runs each time the page opens.
#pragma once

#include "engine/aTestPritomnosti.h"
#include "platform/web/controls.h"
#include "platform/web/form.h"
#include "platform/web/grid.h"
#include "web/sideMenu.h"

namespace web {

class TiwTestPritomnosti : public iw::TIWAppForm {
public:
  // Runs the presence test; its errors reach the framework's error page.
  TiwTestPritomnosti();
  std::string RenderBody() const override;
  std::string RenderMenu() const override { return iwLeft1.Render(); }

  void TestButtonClick();
  // Enter without a control of its own: the browser's alert "hello".
  void IWAppFormDefaultAction();

  TiwLeft iwLeft1;
  iw::TIWLabel lbPersonal;
  iw::TIWGrid iwHere;
  engine::TTestPritomnosti *fTest = nullptr;
};

} // namespace web
