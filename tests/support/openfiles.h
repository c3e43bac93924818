// Room for the files of thousands of connections whose both ends are in one process.
#pragma once

#include <sys/resource.h>

#include <algorithm>

#include "platform/web/server.h"

namespace testsupport {

// Takes the hard limit of open files as the server's programs do, and raises that too where the
// machine lets root do it; false when the limit stays below `files`.
inline bool AllowOpenFiles(rlim_t files) {
  iw::RaiseOpenFileLimit();
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return false;
  if (limit.rlim_cur >= files)
    return true;
  limit.rlim_max = std::max(limit.rlim_max, files);
  limit.rlim_cur = files;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace testsupport
