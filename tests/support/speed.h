// Tests of a speed figure compare times measured in one run. Under the sanitizers those times say
// nothing about the program, and the longest of the runs would outlast its time limit, so such
// tests run in the plain build only.
#pragma once

namespace testsupport {

#ifdef RAVK_SANITIZED
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

} // namespace testsupport
