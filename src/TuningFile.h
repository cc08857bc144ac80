#pragma once
// The tuning file Data.xml: its values go into the tuning fields of a game's Data.
//
// Scalars are the number in the element's text (a missing element reads as 0, text that is not
// a number as NaN, or 0 for an integer field). Lists are the texts of every matching element in
// file order, joined with line breaks and split again at line breaks (no match: one empty
// entry); their users convert the entries. The spawn lists of food lose their last entry, which
// is the nest's rate. WindDelay is given in seconds and kept in milliseconds. The version is
// kept both as its number and as its text, trimmed, for the records.
//
// The gameplay screen, when it is first added to the display list, calls
//     TuningFile::request(app, data, TuningFile::shippedFile(), [this] { drawGame(); });
// and builds itself in the callback.

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/app/Application.h"
#include "engine/app/Timer.h"

namespace nimbrel {

class Data;

class TuningFile {
  public:
    TuningFile() = delete;

    // Fills the tuning fields of `data` from the text of a tuning file, in the file's row order.
    // Reading stops at the first failure (a text that is not well-formed XML fails before the
    // first row): fields filled before it keep their new values, the others keep theirs. Returns
    // whether every row was read.
    static bool apply(std::string_view xmlText, Data& data);

    // Reads `file` on a coming turn of the loop, applies it to `data` (which must outlive the
    // request) and then calls `built` exactly once,
    // whether the reading completed or not. A file that cannot be opened is reported on stderr
    // and `built` is not called (there is nothing to build a game from). The returned timer
    // carries the request: dropping it cancels the request.
    [[nodiscard]] static std::unique_ptr<engine::Timer> request(engine::Application& app, Data& data,
                                                                std::filesystem::path file,
                                                                std::function<void()> built);
    // The shipped file: Data.xml in the asset folder.
    static std::filesystem::path shippedFile();
};

}  // namespace nimbrel
