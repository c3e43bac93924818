// Switching pages. Every page but the login page belongs to a logged-in session: a session that is
// not logged in gets the login page instead, so nothing a previous user saw stays reachable after
// "Odhlášení".
#pragma once

#include <memory>
#include <type_traits>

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

} // namespace web
