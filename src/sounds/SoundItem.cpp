/*
 * Keeps one sound's playback state and moves it between idle, waiting for data and playing. A play
 * either opens a channel from the stored position or, without sound data, waits until the data is
 * set; a pause saves the channel's position, while a stop or a natural end clears it. Volume
 * changes, fades included, pass through one function that diverts them to the saved volume while
 * muted. Fades carry a generation number, so a cancelled one can no longer touch the item. Items
 * must be owned by a shared_ptr, because the callbacks hold weak references to them.
 */
#include "src/sounds/SoundItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/AnimationClock.h"
#include "engine/anim/Tween.h"
#include "engine/audio/SilentChannel.h"
#include "src/sounds/SoundManagerEvent.h"

namespace nimbrel {

namespace {
// Milliseconds kept as a whole number, truncated toward zero.
std::int32_t wholeMs(double ms) {
    // Infinity and NaN have no whole value and become 0; otherwise 1234.9 gives 1234 and -5 gives
    // 0.
    if (!std::isfinite(ms)) return 0;
    return static_cast<std::int32_t>(
        std::clamp(std::trunc(ms), 0.0, double(std::numeric_limits<std::int32_t>::max())));
}
}  // namespace

// A silent channel stands in until the first playback, so channel_ is never null and needs no
// checks.
SoundItem::SoundItem(std::string name, std::shared_ptr<const engine::AudioClip> sound, bool muted)
    : name_(std::move(name)),
      sound_(std::move(sound)),
      channel_(std::make_unique<engine::SilentChannel>(0, muted ? 0 : 1)),
      savedVolume_(muted ? 0 : 1),
      muted_(muted),
      volume_(muted ? 0 : 1) {}

SoundItem::~SoundItem() = default;

double SoundItem::currentPosition() const {
    return !paused_ && !waitingForSound_ ? channel_->positionMs() : position_;
}

double SoundItem::duration() const {
    return sound_ ? sound_->durationMs() : 0;
}

bool SoundItem::play(double volume, double startTime, std::int32_t loops, bool resumeFade) {
    if (!paused_) return false;
    // The volume is set before the channel starts, because the play request copies volume_.
    applyVolume(volume);
    if (!muted_) savedVolume_ = volume_;
    startTime_ = startTime;
    loops_ = loops;
    // A start time of 0 leaves the position alone, which is how a play after a pause resumes where
    // it stopped.
    if (startTime != 0) position_ = wholeMs(startTime);
    paused_ = false;
    pausedByAll_ = false;
    if (sound_)
        startChannel();
    else
        waitingForSound_ = true;
    if (fade_ && fadePaused_ && resumeFade) {
        fadePaused_ = false;
        if (fadeClock_) fadeClock_->add(fade_);
    }
    return true;
}

void SoundItem::startChannel() {
    waitingForSound_ = false;
    engine::PlayRequest request;
    request.startMs = position_;
    request.repeatCount = loops_;
    request.volume = volume_;
    // A strong reference here would form a cycle, since the item owns the channel that is given
    // this callback.
    request.onComplete = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->ended();
    };
    channel_ = sound_->play(request);
}

// The item is idle again before listeners hear of the end, so a listener can call play at once and
// have it accepted.
void SoundItem::ended() {
    // The finished channel is still on the stack: replacing it here is its last use.
    idleChannel();
    auto self = shared_from_this();  // listeners may drop the item
    SoundManagerEvent e(SoundManagerEvent::SOUND_ITEM_PLAY_COMPLETE, self);
    dispatchEvent(e);
}

void SoundItem::idleChannel() {
    channel_->stop();
    channel_ = std::make_unique<engine::SilentChannel>(0, volume_);
    paused_ = true;
    waitingForSound_ = false;
    position_ = 0;
    cancelFade();
}

void SoundItem::pause(bool pauseFade) {
    if (!paused_) {
        // While waiting for data the channel is only a silent one, so the position already stored
        // is kept.
        if (!waitingForSound_) position_ = wholeMs(channel_->positionMs());
        channel_->stop();
        paused_ = true;
        waitingForSound_ = false;
    }
    // This is outside the check above, so a fade can be paused even when the item is not playing.
    if (fade_ && pauseFade && !fadePaused_) {
        fadePaused_ = true;
        if (fadeClock_) fadeClock_->remove(fade_.get());
    }
}

void SoundItem::stop() {
    idleChannel();
}

void SoundItem::applyVolume(double volume) {
    volume = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
    if (muted_) {
        savedVolume_ = volume;
        volume_ = 0;
    } else {
        volume_ = volume;
    }
    channel_->setVolume(volume_);
}

void SoundItem::setVolume(double volume) {
    applyVolume(volume);
}

void SoundItem::muteKeepingVolume() {
    // A repeated mute must not overwrite the saved volume with 0: after 0.6 is muted twice, 0.6 is
    // still restored.
    if (!muted_) savedVolume_ = volume_;
    muted_ = true;
    volume_ = 0;
    channel_->setVolume(0);
}

void SoundItem::unmuteToSavedVolume() {
    muted_ = false;
    applyVolume(savedVolume_);
}

void SoundItem::muteByName() {
    muted_ = true;
    volume_ = 0;
    channel_->setVolume(0);
}

void SoundItem::unmuteByName() {
    // The flag is cleared first; otherwise applyVolume would store the 1 as the saved volume and
    // stay silent.
    muted_ = false;
    applyVolume(1);
}

void SoundItem::cancelFade() {
    ++fadeGeneration_;  // the old tween's setter and completion now do nothing
    if (fade_ && fadeClock_) fadeClock_->remove(fade_.get());
    fade_.reset();
    fadeClock_ = nullptr;
    fadePaused_ = false;
}

void SoundItem::fade(engine::AnimationClock* tweens, double target, double seconds, bool stopAtEnd) {
    cancelFade();
    // Read after cancelFade has raised the counter, so this fade matches until the next cancel.
    const std::uint64_t generation = fadeGeneration_;
    std::weak_ptr<SoundItem> weak = weak_from_this();
    auto finish = [weak, generation, stopAtEnd] {
        auto self = weak.lock();
        if (!self || self->fadeGeneration_ != generation) return;
        // The fade is cleared before the stop and the event, so a listener can start a new fade
        // without this one wiping it.
        self->fade_.reset();
        self->fadeClock_ = nullptr;
        self->fadePaused_ = false;
        if (stopAtEnd) self->stop();
        SoundManagerEvent e(SoundManagerEvent::SOUND_ITEM_FADE_COMPLETE, self);
        self->dispatchEvent(e);
    };
    if (!tweens) {
        applyVolume(target);
        finish();
        return;
    }
    auto tween = std::make_shared<engine::Tween>(this, seconds);
    tween->animate(
        [weak] {
            // A muted item fades from its saved volume, the same value the setter below writes
            // while muted.
            auto self = weak.lock();
            return !self ? 0.0 : self->muted_ ? self->savedVolume_ : self->volume_;
        },
        [weak, generation](double v) {
            auto self = weak.lock();
            if (self && self->fadeGeneration_ == generation) self->applyVolume(v);
        },
        target);
    tween->onComplete(finish);
    fade_ = tween;
    fadeClock_ = tweens;
    tweens->add(tween);
}

void SoundItem::setSound(std::shared_ptr<const engine::AudioClip> sound) {
    sound_ = std::move(sound);
    // A pause or stop during loading clears the waiting flag, so data arriving later starts
    // nothing.
    if (sound_ && waitingForSound_ && !paused_) startChannel();
}

}  // namespace nimbrel
