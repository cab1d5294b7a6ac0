#include "platform/FreedMemory.h"

#include <cstdlib>  // says which C library this is: __GLIBC__ is defined by its headers

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::platform {

void ReturnFreedMemory() noexcept {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace corvane::platform
