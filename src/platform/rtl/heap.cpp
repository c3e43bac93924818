// The heap's free memory returned through glibc's malloc_trim.
#include "platform/rtl/heap.h"

#include <malloc.h>

namespace rtl {

void ReleaseFreeMemory() {
  // Freed memory goes back to the system on its own only from the top of the main heap. A freed
  // block below a block still in use, and every block of the other threads' arenas, stays
  // resident until malloc_trim walks the free lists and gives their whole pages back.
  malloc_trim(0);
}

} // namespace rtl
