/*
 * Builds the loading artwork from image files and steps it through a looping timeline whose length
 * is the number of logo pictures. gotoAndPlay, gotoAndStop and advanceTime all move through
 * showFrame, which clamps the frame and sets the logo clip to match. Stopping on the last frame
 * swaps that clip for a one-picture clip, and showFrame swaps the full one back before it shows an
 * earlier frame.
 */
#include "src/LoadingAnimation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "src/Assets.h"

namespace nimbrel {

namespace {

// Every frame file of `prefix` in ui/loading/, in name order.
std::vector<engine::Texture> frames(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Assets::directory() / "ui" / "loading")) {
        const std::string n = entry.path().filename().string();
        // rfind with position 0 tests whether the name starts with the prefix.
        if (n.rfind(prefix, 0) == 0 && entry.path().extension() == ".png") names.push_back(n);
    }
    // Directory order is unspecified, so the sort decides the frame order. It compares characters:
    // "10" comes before "2" unless the numbers are zero-padded.
    std::sort(names.begin(), names.end());
    std::vector<engine::Texture> out;
    for (const auto& n : names)
        out.push_back(Assets::getTexture("ui/loading/" + n));
    return out;
}

constexpr const char* kLogoPrefix = "logo_";

// Where the parts sit on the 1024 × 768 artwork.
constexpr double kLogoX = 192, kLogoY = 150;
constexpr double kStarX = 470, kStarY = 160;  // inside the logo, by the title's last letter

}  // namespace

LoadingAnimation::LoadingAnimation(engine::AudioBackend* audio) {
    background_ = std::make_shared<engine::Image>(Assets::getTexture("ui/loading/background.png"));
    addChild(background_);
    logoBox_ = std::make_shared<engine::DisplayObjectContainer>();
    logoBox_->setPosition(kLogoX, kLogoY);
    addChild(logoBox_);
    logo_ = std::make_shared<engine::MovieClip>(frames(kLogoPrefix), STAR_FPS);
    logo_->setName("mc_logo_ani");
    logo_->pause();  // its frames follow the timeline
    logoBox_->addChild(logo_);
    // Kept apart from the clip, whose own count drops to 1 when setLogoFrames(false) replaces it.
    totalFrames_ = logo_->numFrames();
    star_ = std::make_shared<engine::MovieClip>(frames("flash_star_"), STAR_FPS);
    star_->setName("mc_flash_star");
    star_->setPosition(kStarX, kStarY);
    logoBox_->addChild(star_);
    text_ = std::make_shared<engine::TextField>(1024, 60, "", "MyFontName", 30, 0xFFFFFF, true);
    text_->setName("loading_txt");
    text_->setY(600);
    addChild(text_);
    if (audio) {
        // A failed load leaves jingle_ null, which gotoAndPlay checks, so the animation still runs
        // in silence.
        try {
            jingle_ = audio->load(Assets::directory() / "ui" / "loading" / "jingle.wav");
        } catch (const engine::AudioError& e) {
            std::cerr << "nimbrel: the loading jingle is not played: " << e.what() << '\n';
        }
    }
}

LoadingAnimation::~LoadingAnimation() = default;

// The timeline is as long as the logo's intro.
int LoadingAnimation::totalFrames() const {
    return totalFrames_;
}

void LoadingAnimation::setLogoFrames(bool whole) {
    if (whole == logoWhole_) return;
    logoWhole_ = whole;
    std::vector<engine::Texture> textures;
    if (whole) {
        textures = frames(kLogoPrefix);
    } else {
        // The last picture is taken from the old clip before the registry forgets the logo's
        // textures.
        textures.push_back(logo_->frameTexture(logo_->numFrames() - 1));
        // The registry lets go of the others too, so their memory goes with the old clip.
        Assets::forgetTextures("ui/loading/" + std::string(kLogoPrefix));
    }
    auto clip = std::make_shared<engine::MovieClip>(std::move(textures), STAR_FPS);
    clip->setName(logo_->name());
    clip->pause();
    // Timeline frames count from 1 and clip frames from 0: frame 5 is picture 4. The one-picture
    // clip has just picture 0.
    clip->setCurrentFrame(whole ? frame_ - 1 : 0);
    logoBox_->removeChild(logo_.get());
    // Index 0 keeps the logo beneath the star. The clip is a new object, so a reference taken
    // earlier from mc_logo_ani() does not follow the swap.
    logoBox_->addChildAt(clip, 0);
    logo_ = std::move(clip);
}

void LoadingAnimation::showFrame(int frame) {
    frame_ = std::clamp(frame, 1, totalFrames());
    // The last frame needs no reload, as both the full and the one-picture clip can show it.
    if (frame_ != totalFrames()) setLogoFrames(true);
    logo_->setCurrentFrame(logoWhole_ ? frame_ - 1 : 0);
}

void LoadingAnimation::gotoAndPlay(int frame) {
    showFrame(frame);
    playing_ = true;
    // Starting at a later frame plays no jingle. A restart from frame 1 stops the earlier channel
    // first, so two jingles do not overlap.
    if (jingle_ && frame_ == 1) {
        if (channel_) channel_->stop();
        channel_ = jingle_->play({0, 1, volume_, nullptr});
    }
}

void LoadingAnimation::gotoAndStop(int frame) {
    showFrame(frame);
    playing_ = false;
    // Pictures are released on a stop and not when playback passes the last frame; otherwise each
    // loop would read the files again.
    if (frame_ == totalFrames()) setLogoFrames(false);
}

void LoadingAnimation::fitTo(double width, double height) {
    // The axes scale separately: a 2048 × 768 surface gives 2 across and 1 down.
    setScaleX(width / 1024.0);
    setScaleY(height / 768.0);
}

void LoadingAnimation::setSoundVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (channel_) channel_->setVolume(volume_);
}

void LoadingAnimation::advanceTime(double seconds) {
    // Comes before the playing check, so the star goes on twinkling while the timeline is held.
    star_->advanceTime(seconds);
    if (!playing_) return;
    // One timeline frame per displayed frame; the timeline loops until someone holds it, and the
    // logo follows it.
    showFrame(frame_ == totalFrames() ? 1 : frame_ + 1);
}

}  // namespace nimbrel
