#pragma once
// The loading screen, on the native overlay: the loading animation counting up to the loading
// progress (Data::loaderPercentage) one percent per frame, then disposing of itself. The empty
// loading screen stays in place afterwards, so what lies beneath it shows.

#include <memory>

#include "engine/anim/Animatable.h"
#include "engine/app/Application.h"
#include "engine/app/Timer.h"
#include "engine/audio/AudioBackend.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/overlay/NativeOverlay.h"
#include "src/LoadingAnimation.h"

namespace nimbrel {

class Data;
class GameContext;

class Preloader final : public engine::DisplayObjectContainer {
  public:
    // Being added to the overlay starts it; it shows the loading progress of `context`'s game.
    Preloader(GameContext& context, engine::NativeOverlay& overlay, engine::AudioBackend* audio);
    ~Preloader() override;

    // The percentage shown: climbs by one per frame, never above Data::loaderPercentage.
    double percentage() const { return percentage_; }
    bool loaded() const { return loaded_; }
    // The running loading animation, or null before the first frame and after dispose.
    LoadingAnimation* animation() const { return animation_.get(); }

    void start();
    void updateLoading(double percentage);
    void dispose();
    // The animation's sound volume (1 or 0); kept for an animation made later.
    void setSoundVolume(double volume);
    double soundVolume() const { return soundVolume_; }

  private:
    class FrameHandler;
    void onFrame();

    const Data& data_;
    engine::NativeOverlay& overlay_;
    engine::AudioBackend* audio_;
    std::shared_ptr<FrameHandler> handler_;
    std::shared_ptr<LoadingAnimation> animation_;
    engine::Timer disposeTimer_;
    double percentage_ = 0;
    bool firstFrame_ = false;
    bool loaded_ = false;
    double soundVolume_ = 1;
};

}  // namespace nimbrel
