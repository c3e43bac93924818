// Reading a text file as a list of lines, as a string list loads it: a byte-order mark selects
// UTF-8 or UTF-16, and a file without one is in code page 1250. Lines end at CR LF, LF or CR.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rtl {

// The lines as UTF-8. Raises EFOpenError "Cannot open file "%s". %s" when the file cannot be read.
std::vector<std::string> LoadTextLines(const std::filesystem::path &file);

} // namespace rtl
