/*
 * Wraps a platform, letting its events through unchanged while writing them as script lines.
 * poll() does the copying on each turn, and finish() closes the script with a quit line, called by
 * the destructor if nobody did so earlier.
 */
#include "src/app/InputJournal.h"

#include <iostream>
#include <stdexcept>

#include "engine/display/Stage.h"
#include "src/headless/HeadlessScript.h"

namespace nimbrel {

InputJournal::InputJournal(std::unique_ptr<engine::Platform> inner, const std::filesystem::path& file,
                           std::uint64_t seed)
    : inner_(std::move(inner)), path_(file), out_(file, std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the journal " + file.string());
    out_ << "# A journal of live play (nimbrel --record), seed " << seed << ". Play it back with\n"
         << "#   nimbrel --headless --script " << file.filename().string() << " --seed " << seed << '\n';
}

InputJournal::~InputJournal() {
    if (!finished_) finish();
}

void InputJournal::poll(std::vector<engine::PlatformEvent>& out, double maxWaitMs) {
    // The caller's vector may already hold events; only those the inner platform appends now are
    // journaled. With 2 present and 3 added, the loop covers indices 2 to 4.
    const std::size_t first = out.size();
    inner_->poll(out, maxWaitMs);
    const double atMs = clock_ ? clock_->nowMs() : 0;
    // Read on every poll, so touches are mapped with the current output size.
    const engine::PixelSize surface = inner_->renderer().outputSize();
    for (std::size_t i = first; i < out.size(); ++i) {
        const engine::PlatformEvent& e = out[i];
        // The journal's own closing line ends the playback on the run's last turn.
        if (e.kind == engine::PlatformEvent::Kind::Quit) continue;
        // The stage point the application makes of the touch, as the headless run will.
        const engine::Point stage = e.kind == engine::PlatformEvent::Kind::Pointer
                                        ? engine::Stage::toStage(e.pointer.physical, surface)
                                        : engine::Point{};
        // An event without a script form yields no line but still reaches the caller.
        if (const auto line = scriptLineFor(e, atMs, stage)) out_ << *line << '\n';
    }
}

bool InputJournal::finish() {
    // Set before writing, so the destructor does not add a second quit line even when this attempt
    // fails.
    finished_ = true;
    out_ << *scriptLineFor(engine::PlatformEvent::of(engine::PlatformEvent::Kind::Quit),
                           clock_ ? clock_->nowMs() : 0, {})
         << '\n';
    out_.flush();
    // A stream's error state persists, so this also catches a write that failed during an earlier
    // poll.
    if (!out_) {
        std::cerr << "nimbrel: the journal " << path_.string() << " could not be written in full\n";
        return false;
    }
    return true;
}

}  // namespace nimbrel
