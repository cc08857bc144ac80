#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iostream>
#include <string>

#include "engine/app/Application.h"
#include "engine/audio/SilentChannel.h"

namespace engine {

class SdlChannel;

namespace {
constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 256;
// The device is asked for the format the game's sounds are made in (22,050 Hz, mono): a
// decoded sound then costs what its samples hold, where a 44.1 kHz stereo device held each one
// four times over (the music alone 11 MiB). Where the hardware wants another format, SDL
// converts the mix a buffer at a time as it plays. 512 samples keep the 23 ms of latency that
// 1,024 had at 44.1 kHz.
constexpr int kDeviceRate = 22050;
constexpr int kDeviceChannels = 1;
constexpr int kDeviceBufferSamples = 512;

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
}  // namespace

struct SdlAudioBackend::State {
    explicit State(Application& a) : app(a) {}
    // On the main loop: a playback reported finished by the mixer.
    void finished(int channel, std::uint64_t playback);
    // A free mixer channel, growing the mixer's channel count if needed; -1 when none is left.
    int freeChannel();

    Application& app;
    int frequency = 0;
    int frameBytes = 0;
    int allocated = 0;
    // Written on the main loop before a channel starts; read by the mixer's callback.
    std::array<std::atomic<std::uint64_t>, kMaxChannels> playbacks{};
    std::array<SdlChannel*, kMaxChannels> owners{};
    std::uint64_t nextPlayback = 1;
    std::weak_ptr<State> self;
};

namespace {

// The mixer's callback is a plain function: it reaches the open backend through this pointer,
// which is set before the callback is installed and cleared after it is removed.
std::atomic<SdlAudioBackend::State*> openState{nullptr};

void channelFinished(int channel) {
    SdlAudioBackend::State* s = openState.load();
    if (!s || channel < 0 || channel >= kMaxChannels) return;
    const std::uint64_t playback = s->playbacks[static_cast<std::size_t>(channel)].load();
    if (playback == 0) return;  // stopped on purpose
    s->app.post([weak = s->self, channel, playback] {
        if (auto state = weak.lock()) state->finished(channel, playback);
    });
}

}  // namespace

class SdlChannel final : public AudioChannel {
  public:
    SdlChannel(std::shared_ptr<SdlAudioBackend::State> state, std::shared_ptr<const AudioClip> clip,
               double durationMs, const PlayRequest& r)
        : state_(state),
          clip_(std::move(clip)),
          duration_(durationMs),
          startMs_(std::clamp(r.startMs, 0.0, durationMs)),
          runMs_(durationMs - startMs_),
          runs_(std::max(1, r.repeatCount)),
          volume_(std::clamp(r.volume, 0.0, 1.0)),
          onComplete_(r.onComplete),
          startedAt_(state->app.clock().nowMs()) {}
    ~SdlChannel() override { stop(); }

    // Starts on a mixer channel; false when the mixer refused.
    bool start(Mix_Chunk* whole) {
        auto s = state_.lock();
        const auto frames = static_cast<Uint32>(std::floor(startMs_ * s->frequency / 1000.0));
        const Uint32 offset = std::min<Uint32>(whole->alen, frames * static_cast<Uint32>(s->frameBytes));
        if (offset >= whole->alen) {
            // Nothing left to play: it ends at once, on the next turn of the loop.
            channel_ = -1;
            s->app.post([weak = std::weak_ptr<bool>(alive_), this] {
                if (weak.lock() && playing_) finish();
            });
            return true;
        }
        view_.reset(Mix_QuickLoad_RAW(whole->abuf + offset, whole->alen - offset));
        const int ch = s->freeChannel();
        if (!view_ || ch < 0) return false;
        const std::size_t slot = static_cast<std::size_t>(ch);
        s->playbacks[slot] = s->nextPlayback++;
        s->owners[slot] = this;
        Mix_Volume(ch, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
        if (Mix_PlayChannel(ch, view_.get(), runs_ - 1) < 0) {
            s->playbacks[slot] = 0;
            s->owners[slot] = nullptr;
            return false;
        }
        channel_ = ch;
        return true;
    }

    double positionMs() const override {
        if (!playing_) return frozen_;
        if (runMs_ <= 0) return startMs_;
        auto s = state_.lock();
        if (!s) return startMs_;
        const double elapsed = s->app.clock().nowMs() - startedAt_;
        // The mixer may lag the clock by a buffer: hold the position at the end until it reports.
        if (elapsed >= runMs_ * runs_) return duration_;
        return startMs_ + std::fmod(elapsed, runMs_);
    }
    void setVolume(double volume) override {
        volume_ = std::clamp(volume, 0.0, 1.0);
        if (channel_ >= 0 && playing_ && !state_.expired())
            Mix_Volume(channel_, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
    }
    double volume() const override { return volume_; }
    void stop() override {
        if (!playing_) return;
        frozen_ = positionMs();
        playing_ = false;
        release(true);
    }
    bool playing() const override { return playing_; }

    void finish() {
        frozen_ = duration_;
        playing_ = false;
        release(false);
        auto done = std::move(onComplete_);
        if (done) done();  // may destroy this channel
    }

  private:
    void release(bool halt) {
        auto s = state_.lock();
        if (!s || channel_ < 0) return;
        const std::size_t slot = static_cast<std::size_t>(channel_);
        if (s->owners[slot] == this) {
            s->playbacks[slot] = 0;  // the report of this halt is dropped
            s->owners[slot] = nullptr;
            if (halt) Mix_HaltChannel(channel_);
        }
        channel_ = -1;
    }

    std::weak_ptr<SdlAudioBackend::State> state_;
    std::shared_ptr<const AudioClip> clip_;  // owns the sound data the view points into
    ChunkPtr view_;
    double duration_, startMs_, runMs_;
    int runs_;
    double volume_;
    std::function<void()> onComplete_;
    double startedAt_;
    double frozen_ = 0;
    int channel_ = -1;
    bool playing_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void SdlAudioBackend::State::finished(int channel, std::uint64_t playback) {
    const std::size_t slot = static_cast<std::size_t>(channel);
    SdlChannel* owner = owners[slot];
    if (!owner || playbacks[slot].load() != playback) return;
    owner->finish();
}

int SdlAudioBackend::State::freeChannel() {
    for (int ch = 0; ch < allocated; ++ch)
        if (!owners[static_cast<std::size_t>(ch)] && !Mix_Playing(ch)) return ch;
    if (allocated >= kMaxChannels) return -1;
    const int first = allocated;
    allocated = Mix_AllocateChannels(std::min(kMaxChannels, std::max(kInitialChannels, allocated * 2)));
    return allocated > first ? first : -1;
}

namespace {

class SdlClip final : public AudioClip, public std::enable_shared_from_this<SdlClip> {
  public:
    SdlClip(std::weak_ptr<SdlAudioBackend::State> state, ChunkPtr chunk, double durationMs)
        : state_(std::move(state)), chunk_(std::move(chunk)), duration_(durationMs) {}
    double durationMs() const override { return duration_; }
    std::unique_ptr<AudioChannel> play(const PlayRequest& r) const override {
        auto s = state_.lock();
        if (!s) return std::make_unique<SilentChannel>(std::clamp(r.startMs, 0.0, duration_), r.volume);
        auto channel = std::make_unique<SdlChannel>(s, shared_from_this(), duration_, r);
        if (!channel->start(chunk_.get())) {
            std::cerr << "audio: cannot start a playback: " << Mix_GetError() << '\n';
            return std::make_unique<SilentChannel>(std::clamp(r.startMs, 0.0, duration_), r.volume);
        }
        return channel;
    }

  private:
    std::weak_ptr<SdlAudioBackend::State> state_;
    ChunkPtr chunk_;
    double duration_;
};

}  // namespace

SdlAudioBackend::SdlAudioBackend(Application& app) : state_(std::make_shared<State>(app)) {
    if (openState.load()) throw AudioError("the audio device is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw AudioError(std::string("cannot start SDL audio: ") + SDL_GetError());
    if (Mix_OpenAudio(kDeviceRate, MIX_DEFAULT_FORMAT, kDeviceChannels, kDeviceBufferSamples) != 0) {
        const std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioError("cannot open the audio device: " + why);
    }
    Mix_Init(MIX_INIT_OGG);
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&state_->frequency, &format, &channels);
    state_->frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    state_->allocated = Mix_AllocateChannels(kInitialChannels);
    state_->self = state_;
    openState = state_.get();
    Mix_ChannelFinished(channelFinished);
}

SdlAudioBackend::~SdlAudioBackend() {
    // Once the callback is removed (under the mixer's lock) no report is under way or to come.
    Mix_ChannelFinished(nullptr);
    openState = nullptr;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<const AudioClip> SdlAudioBackend::decode(std::span<const std::uint8_t> bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) throw AudioError(std::string("cannot read sound data: ") + SDL_GetError());
    ChunkPtr chunk(Mix_LoadWAV_RW(rw, 1));
    if (!chunk) throw AudioError(std::string("cannot decode sound: ") + Mix_GetError());
    // The mixer converts to the device's format in a buffer sized for the conversion's widest
    // stage (for a mono 22 kHz file, four times the result); only the result is kept.
    if (chunk->allocated && chunk->alen > 0)
        if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fitted);
    const double ms = static_cast<double>(chunk->alen) / state_->frameBytes * 1000.0 /
                      static_cast<double>(state_->frequency);
    return std::make_shared<SdlClip>(state_, std::move(chunk), ms);
}

}  // namespace engine
