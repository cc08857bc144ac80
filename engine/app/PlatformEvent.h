#pragma once
// What the operating system tells the game, already translated into the engine's terms.

#include "engine/display/Touch.h"

namespace engine {

enum class Key { Back, Home };

struct PointerEvent {
    int id = 0;  // finger id; the mouse is finger 0
    TouchPhase phase = TouchPhase::Hover;
    Point physical;  // position in physical pixels of the drawing surface
};

struct PlatformEvent {
    enum class Kind {
        Pointer,
        KeyDown,
        Activate,    // the application came to the foreground or got the focus back
        Deactivate,  // it went to the background, was minimised or lost the focus
        Quit,
    };
    Kind kind = Kind::Quit;
    PointerEvent pointer;
    Key key = Key::Back;

    static PlatformEvent touch(int id, TouchPhase phase, Point physical) {
        PlatformEvent e;
        e.kind = Kind::Pointer;
        e.pointer = {id, phase, physical};
        return e;
    }
    static PlatformEvent keyDown(Key k) {
        PlatformEvent e;
        e.kind = Kind::KeyDown;
        e.key = k;
        return e;
    }
    static PlatformEvent of(Kind k) {
        PlatformEvent e;
        e.kind = k;
        return e;
    }
};

}  // namespace engine
