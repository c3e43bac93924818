// The selectors above the attendance grid: year, month, group and person, with the month arrows
// and the start button. The group model of the data module decides which groups and persons are
// offered; the selectors post only positions of their own entries.
#pragma once

#include <string>

#include "core/aCalTime.h"
#include "core/aGroup.h"
#include "platform/rtl/datetime.h"
#include "platform/web/controls.h"
#include "platform/web/form.h"

namespace web {

class TtopFrame {
public:
  // The controls become the page's; they are filled for the date ADnes from the group model.
  TtopFrame(iw::TIWAppForm &owner, core::TCal &ACal, core::TGroup &AGroup, rtl::TDateTime ADnes);
  std::string Render() const;

  void createMonth(rtl::TDateTime ADate);
  // Seven years, from four back to two ahead; the current one selected.
  void createYear(rtl::TDateTime ADate);
  void createGroups();
  void CreatePerson();

  // The group model takes the selected group; the persons are listed anew with none selected.
  void iwGroupsChange();
  // The group model takes the selected person.
  void iwPersonChange();

  // The month arrows; at the ends of the listed years nothing changes.
  void MonthBack();
  void MonthForward();

  core::TCal &fCal;
  core::TGroup &fGroup;
  iw::TIWComboBox iwRok;
  iw::TIWComboBox iwMesic;
  iw::TIWComboBox iwGroups;
  iw::TIWComboBox iwPerson;
  iw::TIWButton iwLeft;
  iw::TIWButton iwRight;
  iw::TIWButton bSTart;
  // Downloads the last evaluation as a spreadsheet.
  iw::TIWButton bExcel;
};

// The month arrows over a year and a month selector.
void MonthBack(iw::TIWComboBox &iwRok, iw::TIWComboBox &iwMesic);
void MonthForward(iw::TIWComboBox &iwRok, iw::TIWComboBox &iwMesic);

} // namespace web
