/*
 * Reads the running program's path from the Linux /proc/self/exe link.
 */
#include "platform/rtl/program.h"

#include <filesystem>
#include <system_error>

namespace rtl {

std::string ProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  // A failure is reported through the error code instead of thrown, and gives an empty text.
  return error ? std::string() : path.string();
}

} // namespace rtl
