// The machine's users and groups, by the names the system's texts give them.
#pragma once

#include <sys/types.h>

#include <string>

namespace rtl {

// The user's name, or its number where the machine knows no name for it.
std::string UserName(uid_t user);

// The group's name, or its number where the machine knows no name for it.
std::string GroupName(gid_t group);

// True when the program runs with `group` as its group or one of its supplementary groups.
bool InGroup(gid_t group);

} // namespace rtl
