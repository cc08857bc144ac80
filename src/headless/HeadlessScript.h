#pragma once
// Scripts for headless runs: timed lines of input, one per line, times in milliseconds of the
// game clock (which starts at 0 and runs at exactly 60 frames per second).
//
//   at 1500 touch began 700 300     touch phases: began, moved, ended, hover; stage points
//   at 1500 touch moved 710 300 finger 2   a finger other than the mouse's (finger 0)
//   at 2000 key back                keys: back, home, enter, tab, backspace, left, right
//   at 2100 key tab shift           the key with Shift held
//   at 2500 app deactivate          app deactivate | app activate
//   at 3000 type player1            the rest of the line is typed as text
//   at 4000 screenshot title        writes title.png into the screenshot folder
//   at 90000 quit                   ends the run
//
// Blank lines and lines starting with '#' are skipped. Lines may come in any order; lines with
// the same time keep their order. `nimbrel --record` writes this format (scriptLineFor).

#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/PlatformEvent.h"

namespace nimbrel {

struct ScriptLine {
    enum class Kind { Touch, Key, App, Type, Screenshot, Quit };
    double atMs = 0;
    Kind kind = Kind::Quit;
    engine::TouchPhase phase = engine::TouchPhase::Began;
    engine::Point stage;  // touch position in stage points
    int finger = 0;       // touch: the finger's id
    engine::Key key = engine::Key::Back;
    bool shift = false;     // key: with Shift held
    bool activate = false;  // app activate (true) or deactivate (false)
    std::string text;       // typed text, or the screenshot's name
    int lineNumber = 0;
};

class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws ScriptError "<source>:<line>: <reason>" for the first bad line.
std::vector<ScriptLine> parseScript(std::istream& in, const std::string& source);
std::vector<ScriptLine> loadScript(const std::filesystem::path& file);

// The script line that replays `event` at `atMs` (written so that reading it back gives the same
// numbers exactly); a touch at `stage`, in stage points. Nothing for typed text with a line break
// in it, which no line can hold.
std::optional<std::string> scriptLineFor(const engine::PlatformEvent& event, double atMs,
                                         engine::Point stage);

}  // namespace nimbrel
