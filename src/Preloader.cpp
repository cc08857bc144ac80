#include "src/Preloader.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/platform/FreeMemory.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameContext.h"

namespace nimbrel {

// Calls the loading screen once per frame while it is registered on the overlay's clock.
class Preloader::FrameHandler final : public engine::Animatable {
  public:
    explicit FrameHandler(Preloader& owner) : owner_(owner) {}
    void advanceTime(double) override { owner_.onFrame(); }

  private:
    Preloader& owner_;
};

namespace {
// A percentage as the loading text shows it: whole numbers without decimals.
std::string formatPercent(double p) {
    std::ostringstream s;
    if (p == std::floor(p))
        s << static_cast<long long>(p);
    else
        s << p;
    return s.str();
}
}  // namespace

Preloader::Preloader(GameContext& context, engine::NativeOverlay& overlay, engine::AudioBackend* audio)
    : data_(context.data()),
      overlay_(overlay),
      audio_(audio),
      handler_(std::make_shared<FrameHandler>(*this)),
      disposeTimer_(context.app().timers(), 500, [this] { dispose(); }) {
    addEventListener(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) { start(); });
}

Preloader::~Preloader() {
    overlay_.clock().remove(handler_.get());
    if (animation_) overlay_.clock().remove(animation_.get());
}

void Preloader::start() {
    firstFrame_ = true;
    overlay_.clock().add(handler_);
}

void Preloader::setSoundVolume(double volume) {
    soundVolume_ = volume;
    if (animation_) animation_->setSoundVolume(volume);
}

void Preloader::onFrame() {
    if (firstFrame_) {
        firstFrame_ = false;
        animation_ = std::make_shared<LoadingAnimation>(audio_);
        animation_->setPosition(0, 0);
        const engine::PixelSize s = overlay_.size();
        animation_->fitTo(s.width, s.height);
        animation_->gotoAndStop(1);
        animation_->loading_txt().setText("");
        animation_->setSoundVolume(soundVolume_);
        // The loading screen only shows: touches go through it to the login dialog over it.
        animation_->setTouchable(false);
        addChild(animation_);
        overlay_.clock().add(animation_);
        return;
    }
    if (!animation_) return;
    if (percentage_ == 100 && animation_->currentFrame() == animation_->totalFrames()) {
        loaded_ = true;
        // One dispose, half a second after the first frame that found everything done.
        if (!disposeTimer_.running()) disposeTimer_.start();
        return;
    }
    percentage_ = std::min(percentage_ + 1, data_.loaderPercentage);
    updateLoading(percentage_);
}

void Preloader::updateLoading(double p) {
    if (!animation_) return;
    LoadingAnimation& a = *animation_;
    if (a.currentFrame() == 1) {
        a.gotoAndPlay(1);
    } else if (a.currentFrame() == a.totalFrames()) {
        a.setSoundVolume(0);
        a.mc_flash_star().pause();
        a.mc_flash_star().setCurrentFrame(a.mc_flash_star().numFrames() - 1);
        a.mc_logo_ani().pause();
        a.mc_logo_ani().setCurrentFrame(a.mc_logo_ani().numFrames() - 1);
        a.gotoAndStop(a.totalFrames());
        if (loaded_) {
            dispose();
            return;
        }
    }
    a.loading_txt().setText("LOADING.. " + formatPercent(p) + " %");
}

void Preloader::dispose() {
    overlay_.clock().remove(handler_.get());
    disposeTimer_.stop();
    if (!animation_) return;
    animation_->setSoundVolume(0);
    // Not rewound: it is dropped here, and rewinding would read every frame of the logo's intro
    // again (19 MiB of pictures) only to free them.
    overlay_.clock().remove(animation_.get());
    removeChild(animation_.get());
    animation_.reset();
    // The loading screen never shows again: its frames need not stay in memory, nor what the
    // loading freed.
    Assets::forgetTextures("ui/loading/");
    engine::returnFreeMemory();
}

}  // namespace nimbrel
