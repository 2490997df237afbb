#include "free_memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nimbra {

void returnFreeMemory() {
#if defined(__GLIBC__)
  // Every arena, and whole free pages inside them too, not only their tops.
  malloc_trim(0);
#endif
}

}  // namespace nimbra
