/*
 * Paints its own dot, cloud and bird textures pixel by pixel in memory, then builds the whole
 * scene once, in the constructor. Objects go onto the stage from back to front, so the order of
 * the addChild calls decides what covers what. Whatever moves also goes onto the animation clock,
 * which drives it from then on. The scene object itself keeps only the reference to the
 * application; the stage and the clock receive everything else.
 */
#include "src/PlaceholderScene.h"

#include <cmath>
#include <numbers>

#include "engine/anim/Tween.h"
#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"
#include "engine/particles/ParticleSystem.h"

namespace nimbrel {

namespace {

using engine::Bitmap;
using engine::Rgba8;
using engine::Texture;
using engine::TextureSource;

// A soft round dot: the sparkle particle.
Texture dotTexture() {
    Bitmap b(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The centre lies between pixels 15 and 16, and alpha falls in a straight line to 0 at
            // distance 16. Pixel (15, 15) is 0.71 away and gets alpha 243; a corner is 21.9 away,
            // so the clamp is what keeps its alpha from going negative.
            const double d = std::hypot(x - 15.5, y - 15.5) / 16.0;
            b.setPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(255 * std::clamp(1 - d, 0.0, 1.0))});
        }
    return Texture::whole(std::make_shared<TextureSource>(std::move(b), "dot"));
}

// A puffy cloud: three overlapping soft discs.
Texture cloudTexture() {
    Bitmap b(200, 90);
    // Each row is centre x, centre y and radius in pixels.
    const double discs[3][3] = {{60, 55, 34}, {105, 40, 40}, {150, 58, 30}};
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 200; ++x) {
            double a = 0;
            // The strongest disc wins instead of a sum, so overlaps never pass 1 and overflow the
            // byte. Dividing by 2 gives a soft rim two pixels wide: with radius 34, distance 32 is
            // opaque, 33 is half and 34 is clear.
            for (const auto& d : discs)
                a = std::max(a, std::clamp((d[2] - std::hypot(x - d[0], y - d[1])) / 2, 0.0, 1.0));
            // Flattens the underside by fading rows 63 to 70: row 66 keeps half its alpha, row 70
            // none.
            if (y > 62) a *= std::clamp((70 - y) / 8.0, 0.0, 1.0);
            b.setPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255)});
        }
    return Texture::whole(std::make_shared<TextureSource>(std::move(b), "cloud"));
}

// A wing-beat cycle of a simple dark bird, drawn per frame.
std::vector<Texture> birdFrames() {
    std::vector<Texture> frames;
    const int n = 8;
    for (int f = 0; f < n; ++f) {
        Bitmap b(96, 64);
        // Swings from 0 up to 22 at frame 2, back through 0 at frame 4 and down to -22 at frame 6,
        // so frame 7 leads smoothly into frame 0.
        const double wing = std::sin(f * 2 * std::numbers::pi / n) * 22;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const double bx = (x - 48) / 26.0, by = (y - 36) / 9.0;
                bool ink = bx * bx + by * by <= 1.0;                            // body
                ink |= std::hypot(x - 74, y - 32) <= 8;                         // head
                // Integer division narrows the beak in steps: half-height 3 at x 80, 2 at x 84 and
                // 0 at x 88.
                ink |= x >= 80 && x <= 90 && std::abs(y - 33) <= (90 - x) / 3;  // beak
                // Wings: a triangle from the shoulder up or down to the tip.
                const double t = (x - 28) / 36.0;
                if (t >= 0 && t <= 1) {
                    // The tip is farthest out at t = 0.5, which is x 46. There a wing of 22 gives
                    // row 6 and a wing of -22 gives row 50; min and max below order the span for
                    // either direction.
                    const double tipY = 34 - wing * (1 - std::abs(t - 0.5) * 2) - 6;
                    const double lo = std::min(34.0, tipY), hi = std::max(34.0, tipY);
                    ink |= y >= lo && y <= hi + 3;
                }
                if (ink) b.setPixel(x, y, {34, 30, 48, 255});
            }
        // The eye is set after the loops, since the head's ink would otherwise paint over it.
        b.setPixel(76, 29, {255, 255, 255, 255});
        frames.push_back(Texture::whole(std::make_shared<TextureSource>(std::move(b), "bird")));
    }
    return frames;
}

}  // namespace

PlaceholderScene::PlaceholderScene(engine::Application& app) : app_(app) {
    engine::Stage& stage = app_.stage();
    stage.setColor(0x9AD7F5);
    auto& clock = app_.animationClock();

    // Sky bands and hills.
    auto haze = std::make_shared<engine::Quad>(1024, 300, 0xC8ECFA);
    haze->setY(340);
    stage.addChild(haze);
    for (int i = 0; i < 6; ++i) {
        auto hill = std::make_shared<engine::Quad>(420, 420, i % 2 ? 0x6FBF73 : 0x5AAE61);
        // The pivot must be the centre, so that the quarter-pi turn stands the square on its
        // corner in place. Half its diagonal is 297, so a hill centred at 640 peaks near y 343.
        hill->alignPivotToCenter();
        hill->setRotation(std::numbers::pi / 4);
        hill->setPosition(i * 220.0 - 40, 640 + (i % 2) * 30);
        stage.addChild(hill);
    }
    // Added after the hills, so it hides their lower halves from y 640 down.
    auto ground = std::make_shared<engine::Quad>(1024, 128, 0x4E9A52);
    ground->setY(640);
    stage.addChild(ground);

    // Clouds drifting left for ever.
    const Texture cloudArt = cloudTexture();
    for (int i = 0; i < 3; ++i) {
        auto cloud = std::make_shared<engine::Image>(cloudArt);
        cloud->setAlpha(0.85);
        cloud->setPosition(200 + i * 330.0, 90 + i * 55.0);
        stage.addChild(cloud);
        // The durations 14, 17 and 20 differ so that the clouds do not move in step. The target is
        // worked out from the cloud's current x, so the position must be set first.
        auto drift = std::make_shared<engine::Tween>(cloud.get(), 14 + i * 3);
        drift->moveTo(cloud, cloud->x() - 260, cloud->y()).setRepeatCount(0).setReverse(true);
        clock.add(drift);
    }

    // The bird, flapping as it bobs across the sky.
    auto bird = std::make_shared<engine::MovieClip>(birdFrames(), 12);
    bird->setScale(1.5);
    bird->setPosition(160, 300);
    stage.addChild(bird);
    // The clip needs its own place on the clock to change frames; the tween below only moves it.
    clock.add(bird);
    auto bob = std::make_shared<engine::Tween>(bird.get(), 1.6, engine::Transition::EaseInOut);
    bob->moveTo(bird, 700, 240).setRepeatCount(0).setReverse(true);
    clock.add(bob);

    // Sparkles over the title.
    engine::ParticleConfig sparkle;
    sparkle.maxParticles = 80;
    sparkle.lifespan = 1.4;
    sparkle.lifespanVariance = 0.4;
    sparkle.angle = 270;
    sparkle.angleVariance = 60;
    sparkle.speed = 60;
    sparkle.speedVariance = 30;
    sparkle.gravityY = 30;
    sparkle.sourceVarianceX = 260;
    sparkle.sourceVarianceY = 20;
    sparkle.startSize = 14;
    sparkle.finishSize = 4;
    sparkle.startColor = {1, 0.95, 0.6, 1};
    // The final alpha of 0 lets a sparkle fade out instead of vanishing at once.
    sparkle.finishColor = {1, 0.8, 0.3, 0};
    sparkle.blend = engine::BlendMode::Add;
    auto particles = std::make_shared<engine::ParticleSystem>(sparkle, dotTexture(), 7);
    particles->setEmitterX(512);
    particles->setEmitterY(150);
    particles->start();
    stage.addChild(particles);
    clock.add(particles);

    // Offset 112 centres the 800 wide field in 1024. Added after the particles, the letters lie in
    // front of them.
    auto title = std::make_shared<engine::TextField>(800, 120, "NIMBREL", "ScoreFamily", 110, 0x1E2A3A, true);
    title->setPosition(112, 90);
    stage.addChild(title);
    auto subtitle = std::make_shared<engine::TextField>(
        800, 50, "The game is on its way. Press Back to leave.", "MyFontName", 28, 0x1E2A3A);
    subtitle->setPosition(112, 200);
    stage.addChild(subtitle);
}

}  // namespace nimbrel
