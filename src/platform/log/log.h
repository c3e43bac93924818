// The diagnostic log of ravk: messages and errors at fixed points of the start, the evaluation and
// the pages, written to a file for whoever looks after the server. It is off until Enable is
// called, and ravkservice never calls it. Nothing secret is ever handed to it.
#pragma once

#include <filesystem>
#include <string_view>

namespace si {

// Starts writing to the file (kept to a few megabytes, older parts rotated away).
void Enable(const std::filesystem::path &file);
void Disable();
bool Enabled();

void LogMessage(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

} // namespace si
