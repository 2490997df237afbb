#include "free_memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NIMBRA_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NIMBRA_OWN_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && !defined(NIMBRA_OWN_ALLOCATOR)
#include <malloc.h>
#endif

namespace nimbra {

void returnFreeMemory() {
#if defined(__GLIBC__) && !defined(NIMBRA_OWN_ALLOCATOR)
  // Every arena, and whole free pages inside them too, not only their tops.
  malloc_trim(0);
#endif
  // Under a sanitizer, memory comes from the sanitizer's allocator, not glibc's. glibc's heap is
  // then never set up, and the first malloc_trim sets it up itself, unguarded: two render threads
  // ending at once crashed in that set-up (a null arena). There is nothing of glibc's to trim.
}

}  // namespace nimbra
