#include "engine/platform/FreeMemory.h"

namespace engine {

// A WebAssembly memory never shrinks: what is freed stays the program's for its next uses.
void returnFreeMemory() {}

}  // namespace engine
