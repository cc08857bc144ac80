#pragma once
// A journal of live play: a platform that hands on every event of the one it wraps and writes
// each as a line of the headless script format, stamped with the game clock of the turn that
// delivers it. With the run's seed (in the file's first lines) the journal plays back headless:
//   nimbrel --headless --script FILE --seed N
// The run that is recorded must be a stepped one (one frame interval per turn, the headless
// epoch), so that game time and the random source follow the same course in both runs.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/app/Clock.h"
#include "engine/app/Platform.h"

namespace nimbrel {

class InputJournal final : public engine::Platform {
  public:
    // Opens (replaces) `file`; throws std::runtime_error when it cannot be written.
    InputJournal(std::unique_ptr<engine::Platform> inner, const std::filesystem::path& file,
                 std::uint64_t seed);
    InputJournal(const InputJournal&) = delete;
    InputJournal& operator=(const InputJournal&) = delete;
    // Ends the journal at the clock's time if finish() was not called.
    ~InputJournal() override;

    // The clock events are stamped with; until it is set nothing is polled.
    void setClock(const engine::Clock* clock) { clock_ = clock; }
    // Writes the closing quit line at the clock's time and flushes. Returns false (after one line
    // on stderr) when the file could not be written in full.
    bool finish();

    void poll(std::vector<engine::PlatformEvent>& out, double maxWaitMs) override;
    void wake() override { inner_->wake(); }
    engine::Renderer& renderer() override { return inner_->renderer(); }
    void setTextInput(bool on) override { inner_->setTextInput(on); }

  private:
    std::unique_ptr<engine::Platform> inner_;
    std::filesystem::path path_;
    std::ofstream out_;
    const engine::Clock* clock_ = nullptr;
    bool finished_ = false;
};

}  // namespace nimbrel
