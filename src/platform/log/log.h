// The diagnostic log of ravk: messages and errors at fixed points of the start, the evaluation and
// the pages, written to a file for whoever looks after the server. It is off until Enable is
// called, and ravkservice never calls it. Nothing secret is ever handed to it.
#pragma once

#include <filesystem>
#include <string_view>

namespace si {

// Starts writing to the file (kept to a few megabytes, older parts rotated away). A file that
// cannot be opened for writing (its folder missing or not a folder, no right to write) raises
// std::runtime_error "Cannot write the diagnostic log <file>: <reason>" and leaves the log as it
// was. A write that fails later (a full disk, the folder gone) turns the log off and says so once,
// with the same text, on the standard error stream; whoever logs never sees the failure.
void Enable(const std::filesystem::path &file);
void Disable();
bool Enabled();

void LogMessage(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

} // namespace si
