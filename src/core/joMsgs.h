// The message texts: 44 texts read at program start from the language file czech.isl beside the
// program and referred to by index.
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace core {

constexpr int SetupMessageCount = 44;

extern std::array<std::string, SetupMessageCount> SetupMessages;

// Fills SetupMessages from czech.isl beside the running program: text i is what follows the first
// "=" of line i, trimmed; the part before "=" and the lines after the 44th are not read.
// Raises EFOpenError when the file cannot be read and EStringListError "List index out of bounds
// (%d)" when it has fewer than 44 lines; SetupMessages is then unchanged.
void LoadSetupMessage();
void LoadSetupMessage(const std::filesystem::path &file);

} // namespace core
