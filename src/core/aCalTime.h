// The selected period, normally one calendar month, with notifications of its changes. The data
// module holds one, set to the month of the server's start.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace core {

// A month number outside 1..12.
class ECalendarException : public rtl::Exception {
  using rtl::Exception::Exception;
};

class TCal : public rtl::TObject {
public:
  // The current month: from its first day + 1e-11 to its last day + 0.9999. Calls no callback.
  explicit TCal(const rtl::Clock &now);

  rtl::TDateTime dFrom() const { return fFrom; }
  rtl::TDateTime dTo() const { return fTo; }
  // 1..12, or 0 when the period spans more than a month.
  uint16_t Month() const { return fMonth; }
  // The bounds as date-time texts of the regional settings.
  std::string getFormatFrom() const;
  std::string getFormatTO() const;

  // The following or preceding calendar month, ending at its last day + 0.99999.
  void NextMonth();
  void PrevMonth();
  // Month Value of the start's year; ECalendarException with message text 1 for 0 or above 12.
  void setNewMonth(int Value);
  // A new start; an end before it moves to the start's day + 0.998.
  void setFr(rtl::TDateTime Value);
  // A new end; a start after it moves to the end's day.
  void setTo(rtl::TDateTime Value);
  // Both bounds, unchecked; the month is kept when the two lie in different months.
  void SetFromTo(rtl::TDateTime dFrom, rtl::TDateTime dTo);

  rtl::TNotifyEvent OnFrom, OnTo, OnMonth, OnChange, OnCube;

private:
  void SetMonth(int year, int month);
  void MonthRule();
  void DoResolveFrom();
  void DoResolveTo();
  void DoResolveMonth();
  void DoResolveChange();

  rtl::TDateTime fFrom = 0;
  rtl::TDateTime fTo = 0;
  uint16_t fMonth = 0;
};

} // namespace core
