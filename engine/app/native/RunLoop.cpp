#include "engine/app/Application.h"

namespace engine {

// Natively the loop waits for events between frames and paces itself.
void Application::run(std::function<void()> ended) {
    startRealTime();
    while (!quitting_)
        realTimeTurn(true, 0);
    if (ended) ended();
}

}  // namespace engine
