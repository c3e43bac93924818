// What the pages share: switching pages, and filling their grids from the data module's tables.
//
// Switching pages. Every page but the login page belongs to a logged-in session: a session that is
// not logged in gets the login page instead, so nothing a previous user saw stays reachable after
// "Odhlášení".
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/web/grid.h"
#include "platform/web/session.h"
#include "web/ServerController.h"
#include "web/uLogin.h"

namespace web {

template <class TPage> void Move() {
  if constexpr (!std::is_same_v<TPage, TfLogin>) {
    if (!iw::TSession::Current().LoggedIn()) {
      iw::TSession::Current().Move(std::make_unique<TfLogin>());
      return;
    }
  }
  iw::TSession::Current().Move(std::make_unique<TPage>());
}

// Fills the attendance grid from the day-row table: the header in row 0, then each row that
// MamTisknout accepts, with its colours. The session's two filters are those of the last
// evaluation.
void CopyAttendGrid(iw::TIWGrid &AGrid);
void CopyAttendGrid(memtable::TkbmMemTable &kTb, bool AJenVysledky, bool AJenPrichodOdchod,
                    iw::TIWGrid &AGrid);
// The row filter of the attendance grid: with neither flag every row; "only results" accepts day
// totals, fund and holiday rows, empty days, edited and flagged rows; "only arrival and departure"
// accepts rows with an arrival or a departure; with both, either test.
bool MamTisknout(memtable::TkbmMemTable &kTb, bool AJenVysledky, bool AJenPrichodOdchod);
// The bounds of a month as the evaluation takes them: from just after midnight of its first day
// to 23:59:51 of its last.
void Vrat_Zac_Kon_Mes(uint16_t ARok, uint16_t AMesic, rtl::TDateTime &AZac, rtl::TDateTime &AKon);

// One grid row per row of a presence-test table, from its first row: surname, first name,
// terminal, probe and the time of the deciding punch (empty when there is none). Returns the
// grid's row count.
int copyGridPrit(memtable::TkbmMemTable &ADataSet, iw::TIWGrid &AGrid);

} // namespace web
