// What the pages share: switching pages, and filling their grids from the data module's tables.
//
// Switching pages. Every page but the login page belongs to a logged-in session: a session that is
// not logged in gets the login page instead, so nothing a previous user saw stays reachable after
// "Odhlášení".
#pragma once

#include <memory>
#include <type_traits>

#include "platform/memtable/memtable.h"
#include "platform/web/grid.h"
#include "platform/web/session.h"
#include "web/ServerController.h"
#include "web/uLogin.h"

namespace web {

template <class TPage> void Move() {
  if constexpr (!std::is_same_v<TPage, TfLogin>) {
    if (!UserSession().LoggedIn) {
      iw::TSession::Current().Move(std::make_unique<TfLogin>());
      return;
    }
  }
  iw::TSession::Current().Move(std::make_unique<TPage>());
}

// One grid row per row of a presence-test table, from its first row: surname, first name,
// terminal, probe and the time of the deciding punch (empty when there is none). Returns the
// grid's row count.
int copyGridPrit(memtable::TkbmMemTable &ADataSet, iw::TIWGrid &AGrid);

} // namespace web
