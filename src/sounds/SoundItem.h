#pragma once
// One named sound of the sound manager: its sound data, its current playback and what the
// next play continues from. The manager drives it; listeners of the manager hear what it does.
//
// The item sends two events itself, both forwarded by the manager: SOUND_ITEM_PLAY_COMPLETE
// when a playback reaches its end, SOUND_ITEM_FADE_COMPLETE when a fade reaches its target.
//
// Restarting: stopping a sound, and a sound playing to its end, both return it to its start,
// so stop-then-play always plays from the beginning. Only a pause keeps the position.
//
// Muting: while an item is muted its channel stays silent; volumes asked for meanwhile (by a
// play, a volume change or a fade) are kept as the saved volume that an unmute restores.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/display/EventDispatcher.h"

namespace engine {
class AnimationClock;
class Tween;
}  // namespace engine

namespace nimbrel {

class SoundItem final : public engine::EventDispatcher, public std::enable_shared_from_this<SoundItem> {
  public:
    // `sound` may be null for a sound still loading from a URL; `muted` is the manager's
    // all-muted flag at registration.
    SoundItem(std::string name, std::shared_ptr<const engine::AudioClip> sound, bool muted);
    ~SoundItem() override;

    const std::string& name() const { return name_; }
    const std::shared_ptr<const engine::AudioClip>& sound() const { return sound_; }
    const engine::AudioChannel& channel() const { return *channel_; }
    // Where the next play starts, milliseconds.
    std::int32_t position() const { return position_; }
    // Not playing: never played, paused, stopped or played to its end.
    bool paused() const { return paused_; }
    double savedVolume() const { return savedVolume_; }
    double startTime() const { return startTime_; }
    std::int32_t loops() const { return loops_; }
    bool pausedByAll() const { return pausedByAll_; }
    bool muted() const { return muted_; }
    // The channel's volume, 0..1.
    double volume() const { return volume_; }
    bool fading() const { return fade_ != nullptr; }
    // Current position in milliseconds: the channel's while playing, else where the next play
    // starts.
    double currentPosition() const;
    // Milliseconds; 0 while a URL sound has not loaded.
    double duration() const;

    // --- driven by the manager ---

    // Does nothing and returns false while playing. Otherwise starts at the position (a
    // non-zero `startTime` becomes the position first) with `loops` as the repeat count. A
    // sound still loading starts once it has loaded, if it is not paused or stopped before.
    bool play(double volume, double startTime, std::int32_t loops, bool resumeFade);
    void pause(bool pauseFade);
    void stop();
    // Moves the volume to `target` over `seconds` on `tweens` (at once without a clock).
    void fade(engine::AnimationClock* tweens, double target, double seconds, bool stopAtEnd);
    void setVolume(double volume);
    void setPausedByAll(bool mark) { pausedByAll_ = mark; }
    // Mute-all: keeps the volume as the saved volume (an item already muted keeps the one it has).
    void muteKeepingVolume();
    // Unmute-all: back to the saved volume.
    void unmuteToSavedVolume();
    // Mute and unmute by name: the volume becomes 0, or 1.
    void muteByName();
    void unmuteByName();
    // The sound of a URL item, once loaded.
    void setSound(std::shared_ptr<const engine::AudioClip> sound);

  private:
    void startChannel();
    void ended();
    void applyVolume(double volume);
    void cancelFade();
    void idleChannel();

    std::string name_;
    std::shared_ptr<const engine::AudioClip> sound_;
    std::unique_ptr<engine::AudioChannel> channel_;
    std::int32_t position_ = 0;
    bool paused_ = true;
    double savedVolume_;
    double startTime_ = 0;
    std::int32_t loops_ = 0;
    bool pausedByAll_ = false;
    bool muted_;
    double volume_;
    bool waitingForSound_ = false;

    std::shared_ptr<engine::Tween> fade_;
    engine::AnimationClock* fadeClock_ = nullptr;
    bool fadePaused_ = false;
    std::uint64_t fadeGeneration_ = 0;
};

}  // namespace nimbrel
