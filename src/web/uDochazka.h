// The attendance page: a person's month evaluated by the shift or the month evaluator, shown as
// one grid row per day row, filtered by the two check boxes as they were at the evaluation.
#pragma once

#include <cstdint>
#include <string>

#include "engine/aShift.h"
#include "engine/shadow.h"
#include "platform/web/controls.h"
#include "platform/web/form.h"
#include "platform/web/grid.h"
#include "web/sideMenu.h"
#include "web/topFrame.h"

namespace web {

class TiwDochazka : public iw::TIWAppForm {
public:
  TiwDochazka();
  std::string RenderBody() const override;
  std::string RenderMenu() const override { return iwLeft1.Render(); }

  // Evaluates the selected person's selected month and fills the grid. Any error hides the grid
  // and shows its text in iwError instead; the page stays.
  void CompDoch();
  // Takes the person of the person selector. Raises rtl::Exception "Nelze nalezt osobu gid: %d"
  // for a person the group model does not hold, and the selector's "List index out of bounds
  // (-1)" when none is selected.
  void SetGid();
  void topFramebSTartClick() { CompDoch(); }
  void topFrameiwPersonChange();
  void topFrameiwLeftClick();
  void topFrameiwRightClick();

  TiwLeft iwLeft1;
  iw::TIWLabel lbPersonal;
  iw::TIWLabel iwInfo;
  TtopFrame topFrame;
  iw::TIWCheckBox JenPrichodOdchod;
  iw::TIWCheckBox JenVysledky;
  iw::TIWGrid iwGR;
  iw::TIWMemo iwError;

  uint16_t fYear = 0;
  uint16_t fMonth = 0;
  engine::TWorkaday *fWorkDay = nullptr;
  engine::TShift *fShift = nullptr;
};

} // namespace web
