/*
 * Simulates playback by arithmetic on the application's clock. A channel computes at its start
 * when its last run will end and enters itself in the backend's State; a poller registered with
 * the application then finishes the channels that have come due. The backend owns State, while
 * clips, channels and the poller hold weak references, so once the backend is gone no completion
 * is delivered.
 */
#include "engine/audio/NullAudioBackend.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/app/Application.h"
#include "engine/audio/AudioProbe.h"
#include "engine/audio/SilentChannel.h"

namespace engine {

class NullChannel;

struct NullAudioBackend::State {
    explicit State(const Clock& c) : clock(c) {}
    void deliverDue();

    const Clock& clock;
    // The pointers do not own: a channel removes its entry when it stops, finishes or is
    // destroyed, so none is left dangling.
    std::map<std::uint64_t, NullChannel*> active;  // by start order
    std::uint64_t nextSeq = 1;
};

class NullChannel final : public AudioChannel {
  public:
    NullChannel(std::weak_ptr<NullAudioBackend::State> state, double durationMs, const PlayRequest& r)
        : state_(std::move(state)),
          duration_(std::max(0.0, durationMs)),
          startMs_(std::clamp(r.startMs, 0.0, duration_)),
          runMs_(duration_ - startMs_),
          runs_(std::max(1, r.repeatCount)),
          volume_(std::clamp(r.volume, 0.0, 1.0)),
          onComplete_(r.onComplete) {
        // Not checked for null: the state must be alive here, which NullClip::play tests before it
        // makes a channel.
        auto s = state_.lock();
        startedAt_ = s->clock.nowMs();
        // A 1000 ms sound from 400 played 3 times has runs of 600 ms and is due 1800 ms after its
        // start.
        dueAt_ = startedAt_ + runMs_ * runs_;
        seq_ = s->nextSeq++;
        s->active.emplace(seq_, this);
    }
    ~NullChannel() override { detach(); }

    double positionMs() const override {
        if (!playing_) return frozen_;
        auto s = state_.lock();
        // An empty run would make fmod divide by zero.
        if (!s || runMs_ <= 0) return startMs_;
        const double elapsed = s->clock.nowMs() - startedAt_;
        // Past the end but not yet polled, fmod would wrap round to the start, so the end is
        // reported until finish runs.
        if (elapsed >= runMs_ * runs_) return duration_;
        // In that example, 700 ms after the start is 100 ms into the second run: position 500.
        return startMs_ + std::fmod(elapsed, runMs_);
    }
    void setVolume(double volume) override { volume_ = std::clamp(volume, 0.0, 1.0); }
    double volume() const override { return volume_; }
    void stop() override {
        if (!playing_) return;
        // Taken while playing_ is still true; afterwards positionMs would return the old frozen_.
        frozen_ = positionMs();
        playing_ = false;
        detach();
    }
    bool playing() const override { return playing_; }

    double dueAt() const { return dueAt_; }
    void finish() {
        frozen_ = duration_;
        playing_ = false;
        detach();
        // Moved to a local so that the function survives if it destroys this channel. No member
        // may be touched after the call.
        auto done = std::move(onComplete_);
        if (done) done();  // may destroy this channel
    }

  private:
    void detach() {
        if (auto s = state_.lock()) s->active.erase(seq_);
    }

    std::weak_ptr<NullAudioBackend::State> state_;
    double duration_, startMs_, runMs_;
    int runs_;
    double volume_;
    std::function<void()> onComplete_;
    double startedAt_ = 0, dueAt_ = 0, frozen_ = 0;
    std::uint64_t seq_ = 0;
    bool playing_ = true;
};

void NullAudioBackend::State::deliverDue() {
    const double now = clock.nowMs();
    // Collected first: a completion may start new playbacks, which end on a later turn at the
    // earliest, or stop and destroy others.
    std::vector<std::pair<double, std::uint64_t>> due;
    for (const auto& [seq, channel] : active)
        if (channel->dueAt() <= now) due.emplace_back(channel->dueAt(), seq);
    // Earliest due first, and start order among equals: (500, 3), (300, 4), (500, 1) finish as 4,
    // 1, 3.
    std::sort(due.begin(), due.end());
    for (const auto& entry : due) {
        // Looked up again by number, since an earlier completion may have removed the channel;
        // numbers are not reused, so a new playback cannot be taken for it.
        auto it = active.find(entry.second);
        if (it != active.end()) it->second->finish();
    }
}

namespace {

class NullClip final : public AudioClip {
  public:
    NullClip(std::weak_ptr<NullAudioBackend::State> state, double durationMs)
        : state_(std::move(state)), duration_(durationMs) {}
    double durationMs() const override { return duration_; }
    std::unique_ptr<AudioChannel> play(const PlayRequest& r) const override {
        if (state_.expired())
            return std::make_unique<SilentChannel>(std::clamp(r.startMs, 0.0, duration_), r.volume);
        return std::make_unique<NullChannel>(state_, duration_, r);
    }

  private:
    std::weak_ptr<NullAudioBackend::State> state_;
    double duration_;
};

}  // namespace

NullAudioBackend::NullAudioBackend(Application& app) : state_(std::make_shared<State>(app.clock())) {
    // Held weakly so that the poller does not keep State alive after the backend.
    app.addPoller([weak = std::weak_ptr<State>(state_)] {
        if (auto s = weak.lock()) s->deliverDue();
    });
}

NullAudioBackend::~NullAudioBackend() = default;

std::shared_ptr<const AudioClip> NullAudioBackend::decode(std::span<const std::uint8_t> bytes) {
    return clipOfLength(probeAudio(bytes).durationMs);
}

std::shared_ptr<const AudioClip> NullAudioBackend::clipOfLength(double durationMs) {
    return std::make_shared<NullClip>(state_, std::max(0.0, durationMs));
}

std::size_t NullAudioBackend::activeChannels() const {
    return state_->active.size();
}

}  // namespace engine
