/*
 * Keeps sounds by name, turns calls on a name into calls on its item, and reports what happened as
 * events. Registration puts an item into both table_ and sounds_ and removal takes it out of both,
 * so lookups and loops see the same set. A URL sound is registered empty and gets its clip later
 * from load handlers that point at the item without owning it, so its load has to end before the
 * item goes.
 */
#include "src/sounds/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "engine/app/Application.h"
#include "engine/audio/AudioProbe.h"
#include "src/GameContext.h"

namespace nimbrel {

// A URL load in progress. The item is not owned and serves as the key for endLoad; the transfer is
// owned and goes with the Load.
struct SoundManager::Load {
    SoundItem* item;
    std::unique_ptr<SoundTransfer> transfer;
};

SoundManager& SoundManager::getInstance() {
    return GameContext::current().soundManager();
}

void SoundManager::destroyInstance() {
    GameContext::current().resetSoundManager();
}

SoundManager::SoundManager() {
    throw std::logic_error("Error: Use SoundManager.getInstance() instead of the new keyword.");
}

SoundManager::SoundManager(Token) {}

SoundManager::~SoundManager() {
    // Transfer handlers and item listeners capture this manager. Items are shared and may outlive
    // it, so their listeners are taken off here.
    loads_.clear();
    for (const auto& item : sounds_)
        detachItem(*item);
    for (const auto& item : removedPlaying_)
        detachItem(*item);
}

void SoundManager::attach(engine::AudioBackend& backend, engine::AnimationClock& tweens,
                          SoundFetcher fetcher) {
    backend_ = &backend;
    tweens_ = &tweens;
    fetcher_ = std::move(fetcher);
}

void SoundManager::attach(engine::Application& app, engine::AudioBackend& backend) {
    attach(backend, app.animationClock(), fileSoundFetcher(app.timers()));
}

// ---- registration ----

void SoundManager::registerItem(const std::shared_ptr<SoundItem>& item) {
    // The listeners live in the item, so a shared pointer captured in them would make the item
    // keep itself alive.
    std::weak_ptr<SoundItem> weak = item;
    auto& ids = forwarding_[item.get()];
    ids.push_back(
        item->addEventListener(SoundManagerEvent::SOUND_ITEM_PLAY_COMPLETE, [this, weak](engine::Event&) {
            if (auto self = weak.lock()) forward(SoundManagerEvent::SOUND_ITEM_PLAY_COMPLETE, self);
        }));
    ids.push_back(
        item->addEventListener(SoundManagerEvent::SOUND_ITEM_FADE_COMPLETE, [this, weak](engine::Event&) {
            if (auto self = weak.lock()) forward(SoundManagerEvent::SOUND_ITEM_FADE_COMPLETE, self);
        }));
    table_.emplace(item->name(), item);
    sounds_.push_back(item);
    // Sent last, so a listener can already find the sound by name.
    send(SoundManagerEvent::SOUND_ITEM_ADDED, item);
}

// Passes an item's event on as the manager's. A sound that removeAllSounds left playing is let go
// here on completion; the caller's locked pointer keeps it alive past the erase.
void SoundManager::forward(std::string_view type, const std::shared_ptr<SoundItem>& item) {
    if (type == SoundManagerEvent::SOUND_ITEM_PLAY_COMPLETE) {
        auto it = std::find(removedPlaying_.begin(), removedPlaying_.end(), item);
        if (it != removedPlaying_.end()) {
            detachItem(*item);
            removedPlaying_.erase(it);
        }
    }
    send(type, item);
}

// Does nothing if the item has no entry. The map is keyed by address, so the entry has to go
// before the item is freed, or a later item at that address would inherit its ids.
void SoundManager::detachItem(SoundItem& item) {
    auto it = forwarding_.find(&item);
    if (it == forwarding_.end()) return;
    for (engine::ListenerId id : it->second)
        item.removeEventListener(id);
    forwarding_.erase(it);
}

bool SoundManager::addLibrarySound(const SoundType& soundType, const std::string& name) {
    if (table_.contains(name) || !soundType) return false;
    std::shared_ptr<const engine::AudioClip> sound;
    // Only AudioError becomes a false result; other exceptions from the factory reach the caller.
    try {
        sound = soundType();
    } catch (const engine::AudioError& e) {
        std::cerr << "sound: cannot make \"" << name << "\": " << e.what() << '\n';
        return false;
    }
    return addPreloadedSound(std::move(sound), name);
}

bool SoundManager::addPreloadedSound(std::shared_ptr<const engine::AudioClip> sound,
                                     const std::string& name) {
    if (table_.contains(name) || !sound) return false;
    // A sound added while all are muted is told so at construction.
    registerItem(std::make_shared<SoundItem>(name, std::move(sound), areAllMuted_));
    return true;
}

bool SoundManager::addExternalSound(const std::string& url, const std::string& name, double, bool) {
    if (table_.contains(name)) return false;
    auto item = std::make_shared<SoundItem>(name, nullptr, areAllMuted_);
    // Registered without a clip, so the name is taken at once and stays taken if the load fails;
    // trying again needs removeSound first.
    registerItem(item);
    SoundItem* raw = item.get();
    // Replaces the tracked load. An earlier one still runs and gives its item the clip, but its
    // progress and completion are no longer reported; a failure still is.
    loading_ = raw;
    if (!fetcher_ || !backend_) {
        // The failure is reported by event; the call returns true because the name was registered.
        loadFailed(raw, "no way to load sounds from URLs yet");
        return true;
    }
    SoundTransferHandlers handlers;
    handlers.progress = [this, raw](std::uint64_t loaded, std::uint64_t total,
                                    std::span<const std::uint8_t> bytes) {
        loadProgress(raw, loaded, total, bytes);
    };
    handlers.complete = [this, raw](std::vector<std::uint8_t> content) {
        loadComplete(raw, std::move(content));
    };
    handlers.error = [this, raw](const std::string& message) { loadFailed(raw, message); };
    auto load = std::make_unique<Load>(Load{raw, nullptr});
    Load& slot = *load;
    loads_.push_back(std::move(load));
    slot.transfer = fetcher_(url, std::move(handlers));
    return true;
}

// ---- URL loads ----

void SoundManager::loadProgress(SoundItem* item, std::uint64_t loaded, std::uint64_t total,
                                std::span<const std::uint8_t> received) {
    if (item != loading_) return;
    const double percent = total ? std::round(100.0 * double(loaded) / double(total)) : 0.0;
    const double lengthSoFar = engine::audioLengthSoFarMs(received);
    // Applies the bytes per millisecond so far to the whole size: 250000 bytes holding 5000 ms are
    // 50 per ms, so 1000000 bytes make 20000 ms, or 20 seconds. The estimate is 0 until a length
    // is known.
    const double estimate =
        lengthSoFar > 0 && loaded > 0 ? double(total) / (double(loaded) / lengthSoFar) * 0.001 : 0.0;
    send(SoundManagerEvent::SOUND_ITEM_LOAD_PROGRESS, getSoundItem(item->name()), estimate, percent);
}

void SoundManager::loadComplete(SoundItem* item, std::vector<std::uint8_t> content) {
    std::shared_ptr<const engine::AudioClip> sound;
    try {
        sound = backend_->decode(content);
    } catch (const engine::AudioError& e) {
        loadFailed(item, e.what());
        return;
    }
    auto shared = getSoundItem(item->name());
    endLoad(item);
    item->setSound(sound);
    if (item == loading_) {
        // Cleared before the event, so that a load started by a listener stays the tracked one.
        loading_ = nullptr;
        send(SoundManagerEvent::SOUND_ITEM_LOAD_COMPLETE, shared, sound->durationMs() * 0.001);
    }
}

void SoundManager::loadFailed(SoundItem* item, const std::string& message) {
    // Written before endLoad, because the transfer destroyed there may own the message.
    std::cerr << "sound: cannot load \"" << item->name() << "\": " << message << '\n';
    endLoad(item);
    if (item == loading_) loading_ = nullptr;
    send(SoundManagerEvent::SOUND_ITEM_LOAD_ERROR);
}

void SoundManager::endLoad(SoundItem* item) {
    // The transfer may be the caller: it is destroyed last, and reports nothing afterwards.
    auto it = std::find_if(loads_.begin(), loads_.end(), [item](const auto& l) { return l->item == item; });
    if (it == loads_.end()) return;
    std::unique_ptr<Load> done = std::move(*it);
    loads_.erase(it);
}

// ---- one sound ----

SoundItem* SoundManager::find(const std::string& name) const {
    auto it = table_.find(name);
    return it == table_.end() ? nullptr : it->second.get();
}

// Returns a shared copy; the callers below hold it so that the item survives a listener removing
// the sound during the call.
std::shared_ptr<SoundItem> SoundManager::getSoundItem(const std::string& name) const {
    auto it = table_.find(name);
    return it == table_.end() ? nullptr : it->second;
}

void SoundManager::send(std::string_view type, std::shared_ptr<SoundItem> item, double duration,
                        double percent) {
    SoundManagerEvent e(type, std::move(item), duration, percent);
    dispatchEvent(e);
}

void SoundManager::playSound(const std::string& name, double volume, double startTime, std::int32_t loops,
                             bool resumeTween) {
    auto item = getSoundItem(name);
    if (!item) return;
    item->play(volume, startTime, loops, resumeTween);
    send(SoundManagerEvent::SOUND_ITEM_PLAY_START, item);
}

void SoundManager::pauseSound(const std::string& name, bool pauseTween) {
    auto item = getSoundItem(name);
    if (!item) return;
    item->pause(pauseTween);
    send(SoundManagerEvent::SOUND_ITEM_PAUSE, item);
}

void SoundManager::stopSound(const std::string& name) {
    auto item = getSoundItem(name);
    if (!item) return;
    item->stop();
    send(SoundManagerEvent::SOUND_ITEM_STOP, item);
}

void SoundManager::fadeSound(const std::string& name, double targetVolume, double fadeLength,
                             bool stopOnComplete) {
    auto item = getSoundItem(name);
    if (!item) return;
    // Sent before the fade starts, so it precedes the completion event even if the fade ends at
    // once.
    send(SoundManagerEvent::SOUND_ITEM_FADE, item);
    item->fade(tweens_, targetVolume, fadeLength, stopOnComplete);
}

void SoundManager::setSoundVolume(const std::string& name, double volume) {
    if (SoundItem* item = find(name)) item->setVolume(volume);
}

double SoundManager::getSoundVolume(const std::string& name) const {
    const SoundItem* item = find(name);
    return item ? item->volume() : 0;
}

double SoundManager::getSoundPosition(const std::string& name) const {
    const SoundItem* item = find(name);
    return item ? item->currentPosition() : 0;
}

double SoundManager::getSoundDuration(const std::string& name) const {
    const SoundItem* item = find(name);
    return item ? item->duration() : 0;
}

bool SoundManager::isSoundPaused(const std::string& name) const {
    const SoundItem* item = find(name);
    // False for an unknown name too, so false does not prove that the sound is playing.
    return item && item->paused();
}

bool SoundManager::isSoundPausedByAll(const std::string& name) const {
    const SoundItem* item = find(name);
    return item && item->pausedByAll();
}

void SoundManager::muteSoundByName(const std::string& name) {
    if (SoundItem* item = find(name)) item->muteByName();
}

void SoundManager::unMuteSoundByName(const std::string& name) {
    if (SoundItem* item = find(name)) item->unmuteByName();
}

void SoundManager::removeSound(const std::string& name) {
    auto item = getSoundItem(name);
    if (!item) return;
    // The listeners go first, so that stopping the item forwards nothing; the load ends while the
    // item its handlers point at still exists.
    detachItem(*item);
    endLoad(item.get());
    if (loading_ == item.get()) loading_ = nullptr;
    item->stop();  // releases its channel
    sounds_.erase(std::find(sounds_.begin(), sounds_.end(), item));
    table_.erase(name);
    // By now the name is free, so a listener may register it again.
    send(SoundManagerEvent::SOUND_ITEM_REMOVED, item);
}

// ---- all sounds ----

void SoundManager::playAllSounds(bool resumeTweens, bool useCurrentlyPausedByAll) {
    // Works on a copy, because a listener reached from play() may add or remove sounds and so
    // change sounds_.
    const auto items = sounds_;
    for (const auto& item : items) {
        if (useCurrentlyPausedByAll && !item->pausedByAll()) continue;
        item->setPausedByAll(false);
        // A muted item hands over its saved volume rather than its present one.
        item->play(item->muted() ? item->savedVolume() : item->volume(), 0, item->loops(), resumeTweens);
    }
    send(SoundManagerEvent::PLAY_ALL);
}

void SoundManager::pauseAllSounds(bool pauseTweens, bool useCurrentlyPlayingOnly) {
    const auto items = sounds_;
    for (const auto& item : items) {
        if (useCurrentlyPlayingOnly) {
            // Sounds already paused are skipped and not marked. With A playing and B paused and
            // unmarked, A alone is marked here, and playAllSounds(true, true) then plays A but
            // leaves B.
            if (item->paused()) continue;
            item->pause(pauseTweens);
            item->setPausedByAll(true);
        } else {
            item->pause(pauseTweens);
        }
    }
    send(SoundManagerEvent::PAUSE_ALL);
}

void SoundManager::stopAllSounds(bool useCurrentlyPlayingOnly) {
    const auto items = sounds_;
    for (const auto& item : items) {
        if (useCurrentlyPlayingOnly) {
            if (item->paused()) continue;
            item->stop();
            // Sets the same mark as pauseAllSounds, so playAllSounds limited to marked sounds
            // plays stopped ones as well.
            item->setPausedByAll(true);
        } else {
            item->stop();
        }
    }
    send(SoundManagerEvent::STOP_ALL);
}

void SoundManager::muteAllSounds() {
    areAllMuted_ = true;
    for (const auto& item : sounds_)
        item->muteKeepingVolume();
    send(SoundManagerEvent::MUTE_ALL);
}

void SoundManager::unmuteAllSounds() {
    areAllMuted_ = false;
    for (const auto& item : sounds_)
        item->unmuteToSavedVolume();
    send(SoundManagerEvent::UNMUTE_ALL);
}

void SoundManager::removeAllSounds() {
    // Dropped before the items, whose addresses the handlers hold; no load error is sent for them.
    loads_.clear();
    loading_ = nullptr;
    for (const auto& item : sounds_) {
        // Nothing is stopped here. A playing sound keeps its listeners and waits in
        // removedPlaying_ until forward() sees it complete, out of reach of calls by name or for
        // all sounds.
        if (item->paused())
            detachItem(*item);
        else
            removedPlaying_.push_back(item);
    }
    sounds_.clear();
    table_.clear();
    send(SoundManagerEvent::REMOVED_ALL);
}

}  // namespace nimbrel
