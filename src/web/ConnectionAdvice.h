// What a start that could not open its database tells after the pinned message: what went wrong,
// in the terms of the settings that named the database, and what to do.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace web {

// Where the connection's settings came from: vk.ini, whether it was there, and which of the
// connection's keys its [INWEB] gave (the others took their defaults).
struct TConnectionSettings {
  std::filesystem::path File;
  bool Found = false;
  bool PathGiven = false;
  bool UserGiven = false;
  bool PasswordGiven = false;
};

// The advice after `database` could not be opened with these settings, from what the database
// reported in `e`. It names the keys, never the password.
std::string ConnectionAdvice(const std::string &database, const std::exception &e,
                             const TConnectionSettings &settings);

} // namespace web
