#include "platform/rtl/dialogs.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/log/log.h"

namespace rtl {

namespace {

void WriteLine(std::string_view text) {
  // The server's threads tell of what they meet at once. Each message goes out as one line in one
  // write, under a lock so that a line the system takes in parts is not broken by another's.
  std::string line(text);
  line += '\n';
  {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    for (size_t written = 0; written < line.size();) {
      const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break; // nowhere to tell it; the log below may still take it
      written += static_cast<size_t>(n);
    }
  }
}

} // namespace

void ShowMessage(std::string_view text) {
  WriteLine(text);
  si::LogMessage(text);
}

void ShowError(std::string_view text) {
  WriteLine(text);
  si::LogError(text);
}

} // namespace rtl
