#pragma once
// A real window through SDL: mouse and touch input, the Back (Escape, Android Back) and Home
// keys, focus and minimise as deactivate/activate, and a GPU renderer.

#include <memory>
#include <string>

#include "engine/app/Platform.h"

namespace engine {

struct WindowOptions {
    std::string title = "Nimbrel";
    int width = 1024;
    int height = 768;
    bool fullscreen = false;
    bool vsync = true;
    // The window's renderer is the program's only one: textures keep no memory copy once
    // uploaded (see TextureSource).
    bool onlyRenderer = false;
};

class SdlPlatform final : public Platform {
  public:
    // Throws std::runtime_error when no window can be opened (no display, for example).
    explicit SdlPlatform(const WindowOptions& options);
    ~SdlPlatform() override;

    void poll(std::vector<PlatformEvent>& out, double maxWaitMs) override;
    void wake() override;
    Renderer& renderer() override;
    // SDL_StartTextInput / SDL_StopTextInput: the on-screen keyboard on touch devices.
    void setTextInput(bool on) override;
    std::string rendererName() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
