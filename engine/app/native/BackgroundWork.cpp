/*
 * Makes work started with this policy run on its own thread.
 */
#include "engine/app/BackgroundWork.h"

namespace engine {

std::launch backgroundLaunch() {
    return std::launch::async;
}

}  // namespace engine
