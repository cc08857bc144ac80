#include <emscripten/emscripten.h>

#include "engine/app/Application.h"

namespace engine {

// In the browser the page's animation frames call each turn; nothing may block. A frame may
// start a quarter frame early, so a display at 60 Hz whose callbacks jitter by a millisecond
// still gets every frame.
void Application::run(std::function<void()> ended) {
    ended_ = std::move(ended);
    startRealTime();
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto& app = *static_cast<Application*>(self);
            app.realTimeTurn(false, kFrameMs / 4);
            if (!app.quitting_) return;
            emscripten_cancel_main_loop();
            // May destroy this application: nothing of it is touched afterwards.
            const auto end = std::move(app.ended_);
            if (end) end();
        },
        this, 0, 0);
}

}  // namespace engine
