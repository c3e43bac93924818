/*
 * Builds the top bar of a page: year and month combos set from a given date, group and person
 * combos filled from the group object, and the arrow, start and Excel controls. Changing the group
 * stores it and refills the persons with none selected. Changing the person stores the person. The
 * arrows step the month, carrying into the year combo at the year's ends.
 */
#include "web/topFrame.h"

#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"

namespace web {

namespace {

// A negative selection leaves the combo with no item selected. Otherwise the item whose number
// equals the selection is chosen.
void Fill(iw::TIWComboBox &combo, const core::TItemList &items, int selected) {
  combo.Clear();
  for (const core::TListItem &item : items)
    combo.Add(item.Text, item.Number);
  combo.ItemIndex = selected < 0 ? -1 : combo.IndexOfNumber(selected);
}

} // namespace

TtopFrame::TtopFrame(iw::TIWAppForm &owner, core::TCal &ACal, core::TGroup &AGroup,
                     rtl::TDateTime ADnes)
    : fCal(ACal), fGroup(AGroup), iwRok(owner, "iwRok"), iwMesic(owner, "iwMesic"),
      iwGroups(owner, "iwGroups"), iwPerson(owner, "iwPerson"), iwLeft(owner, "iwLeft", "<-"),
      iwRight(owner, "iwRight", "->"), bSTart(owner, "bSTart", "Start"),
      bExcel(owner, "bExcel", "Excel") {
  createMonth(ADnes);
  createYear(ADnes);
  createGroups();
  CreatePerson();
}

std::string TtopFrame::Render() const {
  return iwRok.Render() + iwMesic.Render() + iwGroups.Render() + iwPerson.Render() +
         iwLeft.Render() + iwRight.Render() + bSTart.Render() + bExcel.Render();
}

void TtopFrame::createMonth(rtl::TDateTime ADate) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(ADate, year, month, day);
  iwMesic.Clear();
  for (int m = 1; m <= 12; ++m)
    iwMesic.Add(rtl::FormatSettings().LongMonthNames[m - 1], m);
  // Months are numbered 1 to 12, so month m sits at index m − 1. Their names come from the
  // locale's long month names.
  iwMesic.ItemIndex = month - 1;
}

void TtopFrame::createYear(rtl::TDateTime ADate) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(ADate, year, month, day);
  iwRok.Clear();
  // For year Y the list runs from Y − 4 to Y + 2, and index 4 is Y itself.
  for (int i = 0; i <= 6; ++i)
    iwRok.Add(rtl::Format("%d", {year + i - 4}), year + i - 4);
  iwRok.ItemIndex = 4;
}

void TtopFrame::createGroups() { Fill(iwGroups, fGroup.Skupiny(), fGroup.PSID()); }

void TtopFrame::CreatePerson() { Fill(iwPerson, fGroup.Osoby(), fGroup.GID()); }

void TtopFrame::iwGroupsChange() {
  // A group is taken only from the entries offered; "-- No Selection --" changes nothing.
  if (iwGroups.ItemIndex < 0)
    return;
  // The person list is rebuilt for the new group with no person selected.
  fGroup.SetPsid(iwGroups.Selected().Number);
  Fill(iwPerson, fGroup.Osoby(), -1);
}

void TtopFrame::iwPersonChange() {
  if (iwPerson.ItemIndex < 0)
    return;
  fGroup.setGID(iwPerson.Selected().Number);
}

void TtopFrame::MonthBack() { web::MonthBack(iwRok, iwMesic); }

void TtopFrame::MonthForward() { web::MonthForward(iwRok, iwMesic); }

void MonthBack(iw::TIWComboBox &iwRok, iw::TIWComboBox &iwMesic) {
  // In January the step goes to December of the previous year. At January of the first listed year
  // nothing changes.
  if (iwMesic.ItemIndex > 0) {
    --iwMesic.ItemIndex;
  } else if (iwRok.ItemIndex > 0) {
    --iwRok.ItemIndex;
    iwMesic.ItemIndex = 11;
  }
}

void MonthForward(iw::TIWComboBox &iwRok, iw::TIWComboBox &iwMesic) {
  // In December the step goes to January of the next year. The last listed year's December is the
  // limit.
  if (iwMesic.ItemIndex < 11) {
    ++iwMesic.ItemIndex;
  } else if (iwRok.ItemIndex < static_cast<int>(iwRok.Items.size()) - 1) {
    ++iwRok.ItemIndex;
    iwMesic.ItemIndex = 0;
  }
}

} // namespace web
