#pragma once
// All game sounds, by name. The manager holds the registered sounds (SoundItems) in the order
// of registration, plays, pauses, stops, fades, mutes and sets the volume of each by name or
// of all at once, and reports what happens as SoundManagerEvents. A request naming a sound
// that is not registered does nothing. Whether a sound should be heard at all (the player's
// music and effects settings) is for the callers to decide.
//
// It plays through whatever audio backend made the sounds and needs, once, before fades and
// URL sounds work: the animation clock that runs fades, the backend that decodes URL sounds
// and the fetcher that reads them (`attach`). Everything runs on the application's thread.
//
// One manager per game, held by its GameContext: getInstance() is the current context's, made on
// first use. destroyInstance() ends it (at shutdown, before the application and the backend go;
// and between tests).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/display/EventDispatcher.h"
#include "src/sounds/SoundFetcher.h"
#include "src/sounds/SoundItem.h"
#include "src/sounds/SoundManagerEvent.h"

namespace engine {
class AnimationClock;
class Application;
}  // namespace engine

namespace nimbrel {

class GameContext;

class SoundManager final : public engine::EventDispatcher {
  public:
    // Makes a new instance of an embedded sound.
    using SoundType = std::function<std::shared_ptr<const engine::AudioClip>()>;

    static SoundManager& getInstance();
    static void destroyInstance();

    // Always fails with std::logic_error: the manager exists only through getInstance().
    SoundManager();
    ~SoundManager() override;

    // Fades run on `tweens`; URL sounds are read by `fetcher` and decoded by `backend`.
    void attach(engine::AudioBackend& backend, engine::AnimationClock& tweens, SoundFetcher fetcher);
    // The same with the application's animation clock and file:// URLs read on its timers.
    void attach(engine::Application& app, engine::AudioBackend& backend);

    // Registration: true, or false when the name is taken (nothing changes then).
    bool addLibrarySound(const SoundType& soundType, const std::string& name);
    bool addPreloadedSound(std::shared_ptr<const engine::AudioClip> sound, const std::string& name);
    // The sound loads from `url`; its errors, progress and completion are reported. Only the
    // last URL load started is tracked. `bufferTime` (ms) and `checkPolicyFile` are accepted
    // for callers that pass them: a URL sound starts playing once it has loaded whole.
    bool addExternalSound(const std::string& url, const std::string& name, double bufferTime = 1000,
                          bool checkPolicyFile = false);

    // Volumes are 0..1 (clamped), times milliseconds, the fade length seconds. `loops` is how
    // many times the sound plays in all, each time from the start time; 0 and 1 play it once.
    void playSound(const std::string& name, double volume = 1, double startTime = 0, std::int32_t loops = 0,
                   bool resumeTween = true);
    void pauseSound(const std::string& name, bool pauseTween = true);
    void stopSound(const std::string& name);
    void fadeSound(const std::string& name, double targetVolume = 0, double fadeLength = 1,
                   bool stopOnComplete = false);
    void setSoundVolume(const std::string& name, double volume);
    double getSoundVolume(const std::string& name) const;
    double getSoundPosition(const std::string& name) const;
    double getSoundDuration(const std::string& name) const;
    std::shared_ptr<SoundItem> getSoundItem(const std::string& name) const;
    bool isSoundPaused(const std::string& name) const;
    bool isSoundPausedByAll(const std::string& name) const;
    void muteSoundByName(const std::string& name);
    void unMuteSoundByName(const std::string& name);
    void removeSound(const std::string& name);

    void playAllSounds(bool resumeTweens = true, bool useCurrentlyPausedByAll = false);
    void pauseAllSounds(bool pauseTweens = true, bool useCurrentlyPlayingOnly = true);
    void stopAllSounds(bool useCurrentlyPlayingOnly = true);
    void muteAllSounds();
    void unmuteAllSounds();
    void removeAllSounds();

    const std::vector<std::shared_ptr<SoundItem>>& sounds() const { return sounds_; }
    bool areAllMuted() const { return areAllMuted_; }

    // Only the game context can make the token.
    class Token {
        Token() = default;
        friend class GameContext;
    };
    explicit SoundManager(Token);

  private:
    struct Load;
    void registerItem(const std::shared_ptr<SoundItem>& item);
    void forward(std::string_view type, const std::shared_ptr<SoundItem>& item);
    void detachItem(SoundItem& item);
    SoundItem* find(const std::string& name) const;
    void send(std::string_view type, std::shared_ptr<SoundItem> item = nullptr, double duration = 0,
              double percent = 0);
    void loadProgress(SoundItem* item, std::uint64_t loaded, std::uint64_t total,
                      std::span<const std::uint8_t> received);
    void loadComplete(SoundItem* item, std::vector<std::uint8_t> content);
    void loadFailed(SoundItem* item, const std::string& message);
    void endLoad(SoundItem* item);

    std::unordered_map<std::string, std::shared_ptr<SoundItem>> table_;
    std::vector<std::shared_ptr<SoundItem>> sounds_;
    std::unordered_map<const SoundItem*, std::vector<engine::ListenerId>> forwarding_;
    // Removed by removeAllSounds while playing: they play on, and their completion is still
    // reported.
    std::vector<std::shared_ptr<SoundItem>> removedPlaying_;
    std::vector<std::unique_ptr<Load>> loads_;
    SoundItem* loading_ = nullptr;  // the tracked URL load
    bool areAllMuted_ = false;

    engine::AudioBackend* backend_ = nullptr;
    engine::AnimationClock* tweens_ = nullptr;
    SoundFetcher fetcher_;
};

}  // namespace nimbrel
