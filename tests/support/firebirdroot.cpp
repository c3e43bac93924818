// Linked into every test and benchmark program: its embedded databases open in the build's own
// Firebird root (made by scripts/firebird-root when the build is configured), with the lock folder
// there, whichever way the program is run. The system's lock folder, /tmp/firebird, is only the
// firebird group's. Set before main, ahead of the first connection; the programs a test starts
// (ravk, ravkdemodb) inherit it.
#include <cstdlib>

namespace {

const bool firebirdRootSet = [] {
  setenv("FIREBIRD", RAVK_FIREBIRD_ROOT, 1);
  setenv("FIREBIRD_LOCK", RAVK_FIREBIRD_ROOT "/lock", 1);
  return true;
}();

} // namespace
