#pragma once
// What the operating system tells the game, already translated into the engine's terms.

#include <string>

#include "engine/display/Touch.h"

namespace engine {

// Back is Escape or Android Back; Home where a platform delivers it; the editing keys serve
// the overlay's input fields.
enum class Key { Back, Home, Enter, Tab, Backspace, Left, Right };

struct PointerEvent {
    int id = 0;  // finger id; the mouse is finger 0
    TouchPhase phase = TouchPhase::Hover;
    Point physical;  // position in physical pixels of the drawing surface
};

struct PlatformEvent {
    enum class Kind {
        Pointer,
        KeyDown,
        TextInput,   // typed text, UTF-8
        Activate,    // the application came to the foreground or got the focus back
        Deactivate,  // it went to the background, was minimised or lost the focus
        Quit,
    };
    Kind kind = Kind::Quit;
    PointerEvent pointer;
    Key key = Key::Back;
    bool shift = false;  // with KeyDown
    std::string text;    // with TextInput

    static PlatformEvent touch(int id, TouchPhase phase, Point physical) {
        PlatformEvent e;
        e.kind = Kind::Pointer;
        e.pointer = {id, phase, physical};
        return e;
    }
    static PlatformEvent keyDown(Key k, bool shift = false) {
        PlatformEvent e;
        e.kind = Kind::KeyDown;
        e.key = k;
        e.shift = shift;
        return e;
    }
    static PlatformEvent textInput(std::string utf8) {
        PlatformEvent e;
        e.kind = Kind::TextInput;
        e.text = std::move(utf8);
        return e;
    }
    static PlatformEvent of(Kind k) {
        PlatformEvent e;
        e.kind = k;
        return e;
    }
};

}  // namespace engine
