#include "engine/app/TextEntry.h"

namespace engine {

void showTextEntry(bool) {}

}  // namespace engine
