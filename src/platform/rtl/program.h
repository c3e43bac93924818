// Where the running program lives; its settings and message files lie beside it.
#pragma once

#include <filesystem>

namespace rtl {

// The full path of the running program file.
std::filesystem::path ProgramPath();

} // namespace rtl
