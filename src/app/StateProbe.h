#pragma once
// A snapshot of where the game stands, as JSON, for tests that drive the program from outside
// (the browser tests read it through engine::PageProbe). Rectangles are [x, y, width, height] in
// the renderer's output pixels, where touches land; "skip" is the tutorial's skip button while it
// shows; "bestScore" is the player's best as the research server has it, once known;
// "storageError" says why the data folder could not be kept, while it could not. Screens and
// game states are the numbers of GameConstants.
//
//   {"loader": 100, "screen": 1, "gameState": 0, "frames": 812, "surface": [1688, 780],
//    "login": {"shown": true, "enabled": true, "user": [...], "password": [...], "button": [...],
//              "userText": "jay", "error": ""},
//    "title": {"play": [...]}, "skip": [...], "bestScore": 120,
//    "records": {"queued": 14, "refused": 0, "accepted": 14}}

#include <string>

namespace engine {
class Application;
}

namespace nimbrel {

class NimbrelMobile;

// How many gameplay records this run handed to the server client, and what became of them.
struct RecordCounts {
    long queued = 0;
    long refused = 0;
    long accepted = 0;
};

std::string stateProbe(engine::Application& app, NimbrelMobile& mobile, const RecordCounts& records);

}  // namespace nimbrel
