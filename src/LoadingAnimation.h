#pragma once
// The loading screen's artwork: a timeline that plays once through while the raven glides in
// and the title appears, with three named parts the loading screen drives — the text field
// `loading_txt`, the logo animation `mc_logo_ani`, and inside it the flashing star
// `mc_flash_star` — and a jingle of its own that starts when the timeline plays.
//
// Frames are numbered from 1, as in the authoring tool. Like an authored timeline it moves one
// frame per displayed frame; the star inside it twinkles at its own rate. It lives in physical
// pixels on the native overlay.
//
// Held on its last frame (where the loading screen rests until it is disposed of) it keeps only
// the logo's last picture in memory; moving to another frame reads the others again.

#include <memory>
#include <optional>

#include "engine/anim/Animatable.h"
#include "engine/audio/AudioBackend.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/display/TextField.h"

namespace nimbrel {

class LoadingAnimation final : public engine::DisplayObjectContainer, public engine::Animatable {
  public:
    static constexpr double STAR_FPS = 24;

    // Reads its artwork from the asset folder's ui/loading/; `audio` may be null (no jingle).
    explicit LoadingAnimation(engine::AudioBackend* audio);
    ~LoadingAnimation() override;

    int currentFrame() const { return frame_; }
    int totalFrames() const;
    bool isPlaying() const { return playing_; }
    void gotoAndPlay(int frame);
    void gotoAndStop(int frame);
    // Stretches the artwork over a surface of this size.
    void fitTo(double width, double height);

    engine::TextField& loading_txt() { return *text_; }
    engine::MovieClip& mc_logo_ani() { return *logo_; }
    engine::MovieClip& mc_flash_star() { return *star_; }

    // The jingle's volume; 0 silences it.
    void setSoundVolume(double volume);
    double soundVolume() const { return volume_; }

    void advanceTime(double seconds) override;

  private:
    void showFrame(int frame);
    // The logo clip with every frame, or with the last one alone (`whole` false).
    void setLogoFrames(bool whole);
    std::shared_ptr<engine::Image> background_;
    std::shared_ptr<engine::DisplayObjectContainer> logoBox_;
    std::shared_ptr<engine::MovieClip> logo_;
    std::shared_ptr<engine::MovieClip> star_;
    std::shared_ptr<engine::TextField> text_;
    std::shared_ptr<const engine::AudioClip> jingle_;
    std::unique_ptr<engine::AudioChannel> channel_;
    int totalFrames_ = 1;
    bool logoWhole_ = true;
    int frame_ = 1;
    bool playing_ = false;
    double volume_ = 1;
};

}  // namespace nimbrel
