#include "platform/rtl/program.h"

namespace rtl {

std::filesystem::path ProgramPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

} // namespace rtl
