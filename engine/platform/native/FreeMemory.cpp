/*
 * Asks glibc to trim its heap; with any other C library the body is empty.
 */
#include "engine/platform/FreeMemory.h"

#include <malloc.h>

namespace engine {

void returnFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace engine
