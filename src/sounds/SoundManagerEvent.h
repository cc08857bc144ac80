/*
 * Carries one report to a listener: a type string, and values fixed at construction and read
 * through getters. The event shares ownership of its item, so a sound just removed stays usable
 * while the event is handled.
 */
#pragma once
// What the sound manager reports: the item concerned (or none), and for URL loads a duration
// estimate in seconds and a percentage.

#include <memory>
#include <string_view>

#include "engine/display/Event.h"

namespace nimbrel {

class SoundItem;

class SoundManagerEvent final : public engine::Event {
  public:
    static constexpr std::string_view SOUND_ITEM_ADDED = "sound.item.added";
    static constexpr std::string_view SOUND_ITEM_REMOVED = "sound.item.removed";
    static constexpr std::string_view SOUND_ITEM_PLAY_START = "sound.item.play.start";
    static constexpr std::string_view SOUND_ITEM_PAUSE = "sound.item.pause";
    static constexpr std::string_view SOUND_ITEM_STOP = "sound.item.stop";
    // This one and SOUND_ITEM_FADE_COMPLETE start at the item itself; the manager listens for them
    // there and sends them on under the same type.
    static constexpr std::string_view SOUND_ITEM_PLAY_COMPLETE = "sound.item.play.complete";
    static constexpr std::string_view SOUND_ITEM_FADE = "sound.item.fade";
    static constexpr std::string_view SOUND_ITEM_FADE_COMPLETE = "sound.item.fade.complete";
    // Carries no item, and is sent for a failed load even if a later one is being tracked.
    static constexpr std::string_view SOUND_ITEM_LOAD_ERROR = "sound.item.load.error";
    static constexpr std::string_view SOUND_ITEM_LOAD_PROGRESS = "sound.item.load.progress";
    static constexpr std::string_view SOUND_ITEM_LOAD_COMPLETE = "sound.item.load.complete";
    static constexpr std::string_view REMOVED_ALL = "removed.all";
    static constexpr std::string_view PLAY_ALL = "play.all";
    static constexpr std::string_view STOP_ALL = "stop.all";
    static constexpr std::string_view PAUSE_ALL = "pause.all";
    static constexpr std::string_view MUTE_ALL = "mute.all";
    static constexpr std::string_view UNMUTE_ALL = "unmute.all";

    explicit SoundManagerEvent(std::string_view type, std::shared_ptr<SoundItem> soundItem = nullptr,
                               double duration = 0, double percent = 0)
        : engine::Event(std::string(type)),
          soundItem_(std::move(soundItem)),
          duration_(duration),
          percent_(percent) {}

    const std::shared_ptr<SoundItem>& soundItem() const { return soundItem_; }
    // Seconds.
    double duration() const { return duration_; }
    // Set just for load progress, as a rounded share of 100; a total size of 0 also gives 0. Load
    // completion leaves it at 0, not 100.
    double percent() const { return percent_; }

  private:
    std::shared_ptr<SoundItem> soundItem_;
    double duration_;
    double percent_;
};

}  // namespace nimbrel
