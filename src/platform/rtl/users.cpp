/*
 * Maps user and group IDs to names through the reentrant passwd and group lookups, falling back to
 * the decimal ID. It also tests whether the process belongs to a group. One template serves both
 * lookups by way of a member pointer to the name field.
 */
#include "platform/rtl/users.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace rtl {

namespace {

// The name that `lookup` (getpwuid_r or getgrgid_r) finds for `id`, else the number.
template <typename Entry, typename Id>
std::string Name(int (*lookup)(Id, Entry *, char *, size_t, Entry **), Id id, char *Entry::*name) {
  // If an entry's strings need more than 16 KiB, the lookup fails and the number is returned.
  std::vector<char> buffer(16384);
  Entry entry{};
  Entry *found = nullptr;
  if (lookup(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->*name;
  return std::to_string(id);
}

} // namespace

std::string UserName(uid_t user) { return Name(getpwuid_r, user, &passwd::pw_name); }

std::string GroupName(gid_t group) { return Name(getgrgid_r, group, &::group::gr_name); }

bool InGroup(gid_t group) {
  if (getegid() == group)
    return true;
  // A size of 0 only asks for the count of supplementary groups.
  const int size = getgroups(0, nullptr);
  if (size <= 0)
    return false;
  std::vector<gid_t> groups(static_cast<size_t>(size));
  // Only the count entries returned by this call are searched.
  const int count = getgroups(size, groups.data());
  return count > 0 &&
         std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

} // namespace rtl
