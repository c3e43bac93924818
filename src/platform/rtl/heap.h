// The program's heap as the system sees it: memory that the allocator keeps for reuse after a
// peak of work goes back to the system, so that a long-running server does not keep the size of
// its largest request for good.
#pragma once

namespace rtl {

// Gives the system back the whole pages of free memory that the allocator holds in all of its
// arenas (those of every thread, not only the main heap's top). Memory in use is untouched, and
// what is given back is simply taken again when it is needed. Never fails.
void ReleaseFreeMemory();

} // namespace rtl
