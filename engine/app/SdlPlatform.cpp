/*
 * Turns SDL's window, input and lifecycle events into PlatformEvents, and owns the window with its
 * renderer. Each poll drains SDL's queue through Impl::translate, which appends at most one engine
 * event per SDL event and gives pointer positions in renderer output pixels. Construction goes in
 * a fixed order: the video system, then the window, then the renderer that draws to it. An event
 * type registered for wake() lets another thread end a waiting poll without the caller seeing an
 * event for it.
 */
#include "engine/app/SdlPlatform.h"

#include <SDL.h>

#include <cmath>
#include <stdexcept>

#include "engine/app/TextEntry.h"
#include "engine/gfx/SdlRenderer.h"

namespace engine {

struct SdlPlatform::Impl {
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowRenderer> renderer;
    Uint32 wakeEvent = 0;
    // Remembers a left press across polls, so motion counts as Moved rather than Hover while it
    // lasts and a release with no recorded press is dropped.
    bool mouseDown = false;

    // The renderer goes before the window it draws to, and both before the video system shuts
    // down. This also runs when the SdlPlatform constructor throws, since impl_ is already built
    // by then; window is still null if none was opened.
    ~Impl() {
        renderer.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Window coordinates to renderer output pixels (they differ on high-density screens).
    Point toPixels(double wx, double wy) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        const PixelSize out = renderer->outputSize();
        // With a window 1024 wide and an output 2048 wide, x = 100 becomes 200. The max keeps a
        // zero-sized window from causing a division by zero.
        return {wx * out.width / std::max(1, ww), wy * out.height / std::max(1, wh)};
    }

    void translate(const SDL_Event& ev, std::vector<PlatformEvent>& out) {
        switch (ev.type) {
            case SDL_QUIT:
                out.push_back(PlatformEvent::of(PlatformEvent::Kind::Quit));
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                out.push_back(PlatformEvent::of(PlatformEvent::Kind::Deactivate));
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                out.push_back(PlatformEvent::of(PlatformEvent::Kind::Activate));
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    // Minimising may raise both of these events, giving two Deactivates in a row;
                    // they are passed on unmerged.
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        out.push_back(PlatformEvent::of(PlatformEvent::Kind::Deactivate));
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        out.push_back(PlatformEvent::of(PlatformEvent::Kind::Activate));
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN: {
                const bool shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
                const SDL_Keycode k = ev.key.keysym.sym;
                // Editing keys repeat while held; Back and Home act once per press.
                if (k == SDLK_BACKSPACE)
                    out.push_back(PlatformEvent::keyDown(Key::Backspace, shift));
                else if (k == SDLK_LEFT)
                    out.push_back(PlatformEvent::keyDown(Key::Left, shift));
                else if (k == SDLK_RIGHT)
                    out.push_back(PlatformEvent::keyDown(Key::Right, shift));
                else if (ev.key.repeat)
                    break;
                else if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
                    out.push_back(PlatformEvent::keyDown(Key::Back));
                else if (k == SDLK_AC_HOME)
                    out.push_back(PlatformEvent::keyDown(Key::Home));
                else if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
                    out.push_back(PlatformEvent::keyDown(Key::Enter));
                else if (k == SDLK_TAB)
                    out.push_back(PlatformEvent::keyDown(Key::Tab, shift));
                break;
            }
            case SDL_TEXTINPUT:
                out.push_back(PlatformEvent::textInput(ev.text.text));
                break;
            // The mouse acts as finger 0; mouse events that SDL synthesises from touches are
            // skipped, since the touches arrive themselves.
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                mouseDown = true;
                out.push_back(PlatformEvent::touch(0, TouchPhase::Began, toPixels(ev.button.x, ev.button.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseDown)
                    break;
                mouseDown = false;
                out.push_back(PlatformEvent::touch(0, TouchPhase::Ended, toPixels(ev.button.x, ev.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                out.push_back(PlatformEvent::touch(0, mouseDown ? TouchPhase::Moved : TouchPhase::Hover,
                                                   toPixels(ev.motion.x, ev.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives finger positions as fractions of the window, so they scale by the
                // output size directly, without toPixels: 0.5 on a 2048-pixel width is 1024.
                const PixelSize s = renderer->outputSize();
                const TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                         : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                                   : TouchPhase::Moved;
                // Finger ids start above the mouse's 0.
                const int id = 1 + static_cast<int>(ev.tfinger.fingerId & 0x3FFFFFFF);
                out.push_back(
                    PlatformEvent::touch(id, phase, {ev.tfinger.x * s.width, ev.tfinger.y * s.height}));
                break;
            }
            default:
                break;
        }
    }
};

SdlPlatform::SdlPlatform(const WindowOptions& o) : impl_(std::make_unique<Impl>()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Android Back then arrives as the SDLK_AC_BACK key that translate handles, instead of the
    // system leaving the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                     o.height, flags);
    if (!impl_->window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    impl_->renderer = std::make_unique<WindowRenderer>(impl_->window, o.vsync, o.onlyRenderer);
    // Reserves an event type of its own for wake(), so poll can tell it from real input.
    impl_->wakeEvent = SDL_RegisterEvents(1);
    // Text input runs only while an input field has the focus, so no keyboard pops up at start.
    SDL_StopTextInput();
}

void SdlPlatform::setTextInput(bool on) {
    // Asking for the state already in force does nothing, so showTextEntry is called only on a
    // change.
    if (on == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    showTextEntry(on);
}

SdlPlatform::~SdlPlatform() = default;

// Only the first event is waited for; the rest of the queue is drained without waiting, and a
// timeout leaves `out` as it was.
void SdlPlatform::poll(std::vector<PlatformEvent>& out, double maxWaitMs) {
    SDL_Event ev;
    // Rounding up matters: 0.4 ms would truncate to 0, and the caller's loop would spin instead of
    // sleeping through the remainder.
    bool got = maxWaitMs > 0 ? SDL_WaitEventTimeout(&ev, static_cast<int>(std::ceil(maxWaitMs))) != 0
                             : SDL_PollEvent(&ev) != 0;
    while (got) {
        if (ev.type != impl_->wakeEvent) impl_->translate(ev, out);
        got = SDL_PollEvent(&ev) != 0;
    }
}

// SDL_PushEvent may be called from any thread. With no wait in progress the event stays queued and
// makes the next poll return at once.
void SdlPlatform::wake() {
    SDL_Event ev{};
    ev.type = impl_->wakeEvent;
    SDL_PushEvent(&ev);
}

Renderer& SdlPlatform::renderer() {
    return *impl_->renderer;
}

std::string SdlPlatform::rendererName() const {
    return impl_->renderer->backendName();
}

}  // namespace engine
