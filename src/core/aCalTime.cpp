/*
 * Holds a date range and its month number and keeps them consistent as either end or the month
 * changes, announcing each change through optional callbacks. The navigation and setter methods
 * update fFrom, fTo and fMonth before firing, so handlers see the final state. OnChange follows
 * the specific notifications. An fMonth of 0 marks a range longer than a month.
 */
#include "core/aCalTime.h"

#include "core/joMsgs.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"

namespace core {

namespace {

int YearOf(rtl::TDateTime dt) {
  int year, month, day;
  rtl::DecodeDate(dt, year, month, day);
  return year;
}

int MonthOf(rtl::TDateTime dt) {
  int year, month, day;
  rtl::DecodeDate(dt, year, month, day);
  return month;
}

} // namespace

TCal::TCal(const rtl::Clock &now) {
  const rtl::TDateTime today = now();
  const int year = YearOf(today), month = MonthOf(today);
  // The range starts on day 1 and ends late on the last day of the current month.
  fFrom = rtl::EncodeDate(year, month, 1) + 1e-11;
  fTo = rtl::EncodeDate(year, month, rtl::DaysInAMonth(year, month)) + 0.9999;
  fMonth = static_cast<uint16_t>(month);
}

std::string TCal::getFormatFrom() const { return rtl::DateTimeToStr(fFrom); }

std::string TCal::getFormatTO() const { return rtl::DateTimeToStr(fTo); }

void TCal::SetMonth(int year, int month) {
  fFrom = rtl::EncodeDate(year, month, 1);
  fTo = rtl::EncodeDate(year, month, rtl::DaysInAMonth(year, month)) + 0.99999;
  fMonth = static_cast<uint16_t>(month);
}

void TCal::NextMonth() {
  const int month = MonthOf(fFrom);
  // December wraps to January of the next year: month % 12 + 1 gives 1 for 12 and 5 for 4.
  SetMonth(YearOf(fFrom) + (month == 12), month % 12 + 1);
  DoResolveMonth();
  DoResolveFrom();
  DoResolveTo();
  DoResolveChange();
}

void TCal::PrevMonth() {
  const int month = MonthOf(fFrom);
  SetMonth(YearOf(fFrom) - (month == 1), month == 1 ? 12 : month - 1);
  DoResolveMonth();
  DoResolveFrom();
  DoResolveTo();
  DoResolveChange();
}

void TCal::setNewMonth(int Value) {
  if (Value <= 0 || Value > 12)
    throw ECalendarException(rtl::Format(SetupMessages[1], {Value}));
  SetMonth(YearOf(fFrom), Value);
  DoResolveFrom();
  DoResolveTo();
  DoResolveChange();
}

void TCal::MonthRule() {
  const int days = rtl::DaysInAMonth(YearOf(fFrom), MonthOf(fFrom));
  // For example, 1 March to 31 March gives a span of 30, within 31 days, so fMonth is 3; 1 March
  // to 5 April gives 35, so fMonth is 0.
  const int64_t span = rtl::Trunc(fTo + 1e-11) - rtl::Trunc(fFrom + 1e-11);
  fMonth = span > days ? 0 : static_cast<uint16_t>(MonthOf(fFrom));
}

void TCal::setFr(rtl::TDateTime Value) {
  fFrom = Value;
  // A start after the end pushes the end to late on the start's day, keeping fFrom <= fTo.
  if (fFrom > fTo)
    fTo = static_cast<rtl::TDateTime>(rtl::Trunc(fFrom)) + 0.998;
  MonthRule();
  DoResolveTo();
  DoResolveMonth();
  DoResolveChange();
}

void TCal::setTo(rtl::TDateTime Value) {
  fTo = Value;
  if (fFrom > fTo)
    fFrom = static_cast<rtl::TDateTime>(rtl::Trunc(fTo));
  MonthRule();
  DoResolveFrom();
  DoResolveMonth();
  DoResolveChange();
}

void TCal::SetFromTo(rtl::TDateTime dFrom, rtl::TDateTime dTo) {
  fFrom = dFrom;
  fTo = dTo;
  DoResolveFrom();
  DoResolveTo();
  // Only the month numbers are compared; otherwise fMonth keeps its old value and OnMonth is not
  // fired.
  if (MonthOf(fFrom) == MonthOf(fTo)) {
    fMonth = static_cast<uint16_t>(MonthOf(fFrom));
    DoResolveMonth();
  }
  DoResolveChange();
  if (OnCube)
    OnCube(this);
}

void TCal::DoResolveFrom() {
  if (OnFrom)
    OnFrom(this);
}

void TCal::DoResolveTo() {
  if (OnTo)
    OnTo(this);
}

void TCal::DoResolveMonth() {
  if (OnMonth)
    OnMonth(this);
}

void TCal::DoResolveChange() {
  if (OnChange)
    OnChange(this);
}

} // namespace core
