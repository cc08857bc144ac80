/*
 * Scatters impact images around the origin, all from one seeded source, so equal seeds and calls
 * give equal effects. The first display frame puts up picture 1 three times, unless reset has
 * already filled the effect with random pictures.
 */
#include "src/objects/Hit.h"

#include <string>

#include "engine/core/Numbers.h"
#include "engine/display/Event.h"
#include "src/Assets.h"

namespace nimbrel {

namespace {
// Images are scattered over x in [−100, 100) and y in [−45, 45) around the origin.
constexpr double kSpreadX = 100, kSpreadY = 45;
}  // namespace

Hit::Hit(std::uint64_t seed) : random_(seed) {
    firstFrame_ = addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event&) {
        // The listener removes itself, so the default images are put up at most once.
        removeEventListener(firstFrame_);
        firstFrame_ = 0;
        if (!pictures_.empty()) return;  // reset has already put images up
        for (int i = 0; i < IMAGES; ++i)
            addImage(1);
    });
}

Hit::~Hit() = default;

void Hit::reset() {
    removeChildren();
    pictures_.clear();
    for (int i = 0; i < IMAGES; ++i)
        addImage(engine::randomInt0(random_.next(), IMAGES) + 1);
}

void Hit::addImage(int picture) {
    auto image =
        std::make_shared<engine::Image>(Assets::getTexture("hit/Hit" + std::to_string(picture) + ".png"));
    // A draw of 0.75 gives x = 50, and for y it gives 22.5.
    image->setX(random_.next() * 2 * kSpreadX - kSpreadX);
    image->setY(random_.next() * 2 * kSpreadY - kSpreadY);
    image->setTouchable(false);
    addChild(image);
    pictures_.push_back(picture);
}

}  // namespace nimbrel
