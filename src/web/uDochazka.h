// The attendance page: a person's month evaluated by the shift or the month evaluator, shown as
// one grid row per day row, filtered by the two check boxes as they were at the evaluation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/aShift.h"
#include "engine/shadow.h"
#include "platform/web/controls.h"
#include "platform/web/form.h"
#include "platform/web/grid.h"
#include "web/sideMenu.h"
#include "web/topFrame.h"

namespace web {

// The text with every "." made "_", for file names.
std::string VyhodTecky(std::string_view text);
// The download's file name: the person's entry, the date by "ddd_mm_yyyy" and "_", without Czech
// diacritics and dots, then ".xlsx".
std::string ExportFileName(const std::string &Gids, rtl::TDateTime now);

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
  void topFramebExcelClick() { PrepareExport(); }
  // Sends the last evaluation of the selected person as a spreadsheet; it does not evaluate.
  // Raises iw::ERefused with the selector's "List index out of bounds (-1)" when no person is
  // selected, and with "Nejprve vyhodnoťte zvolenou osobu (Start)" when the data module's tables
  // hold no successful evaluation of that person; SetGid's other errors and the export's errors
  // propagate. Each goes to the error page and no file is sent.
  void PrepareExport();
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

  // The saved workbook of the last download.
  std::string fxStream;
  uint16_t fYear = 0;
  uint16_t fMonth = 0;
  engine::TWorkaday *fWorkDay = nullptr;
  engine::TShift *fShift = nullptr;
};

} // namespace web
