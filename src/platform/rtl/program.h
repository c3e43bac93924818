// The running program as a file.
#pragma once

#include <string>

namespace rtl {

// The full path of the running program's file, as the system knows it; empty when the system
// does not tell it.
std::string ProgramPath();

} // namespace rtl
