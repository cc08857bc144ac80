#include "engine/app/BackgroundWork.h"

namespace engine {

// No threads in this build: the work waits for its first readyNow().
std::launch backgroundLaunch() {
    return std::launch::deferred;
}

}  // namespace engine
