/*
 * Picks the atlas picture for an obstacle from its type, variant and part, and gives the obstacle
 * part of a billboard a poster. Joining a container triggers makeArt, which calls requestPoster;
 * that puts a PosterRequest on the animation clock. The request polls the decoding work on each
 * tick and calls showPoster when the pixels are there. A failed poster is logged and leaves the
 * billboard without one.
 */
#include "src/objects/Obstacles.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <stdexcept>

#include "engine/app/BackgroundWork.h"
#include "engine/gfx/Bitmap.h"
#include "engine/gfx/TextureSource.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"

namespace nimbrel {

using GC = GameConstants;

// Waits on the animation clock for the work that decodes a poster (off the game's thread where
// the platform has threads), then hands the picture to
// its billboard (if the billboard still exists) and leaves the clock.
class Obstacles::PosterRequest final : public engine::Animatable {
  public:
    // The weak pointer lets the billboard be destroyed while its picture is still being decoded.
    // The work captures its own copy of the path, so it does not touch the request's members.
    PosterRequest(std::weak_ptr<engine::DisplayObject> owner, std::filesystem::path file)
        : owner_(std::move(owner)), file_(file), pixels_(std::async(engine::backgroundLaunch(), [file] {
              // A missing file is told apart here, before the image reader would leave its own
              // error state behind on this short-lived thread.
              if (!std::filesystem::is_regular_file(file))
                  throw std::runtime_error("cannot read image " + file.string() + ": no such file");
              return engine::Bitmap::load(file);
          })) {}

    void advanceTime(double) override {
        // Polling keeps a tick from blocking on a picture that is not ready.
        if (done_ || !engine::readyNow(pixels_)) return;
        // Set before the result is taken, because get may throw and can be called only once;
        // either way the request is finished.
        done_ = true;
        auto owner = std::static_pointer_cast<Obstacles>(owner_.lock());
        try {
            // An exception thrown in the decoding work comes out again at get, and so reaches the
            // handler below.
            auto source = std::make_shared<engine::TextureSource>(pixels_.get(), file_.filename().string());
            if (owner) owner->showPoster(std::make_shared<engine::Image>(engine::Texture::whole(source)));
        } catch (const std::exception& e) {
            std::cerr << "nimbrel: no billboard poster: " << e.what() << '\n';
            if (owner) owner->posterPending_ = false;
        }
    }
    bool finished() const override { return done_; }

  private:
    std::weak_ptr<engine::DisplayObject> owner_;
    std::filesystem::path file_;
    std::future<engine::Bitmap> pixels_;
    bool done_ = false;
};

Obstacles::Obstacles(Data& data, engine::AnimationClock& clock, std::int32_t type, std::int32_t type2,
                     std::int32_t distance, bool isStatic, std::string part, bool isTutObstacle)
    : data_(data),
      clock_(clock),
      type_(type),
      type2_(type2),
      distance_(distance),
      isStatic_(isStatic),
      part_(std::move(part)),
      isTutObstacle_(isTutObstacle) {
    addEventListener(engine::Event::ADDED, [this](engine::Event& e) {
        if (e.target() == this) makeArt();
    });
}

Obstacles::~Obstacles() = default;

bool Obstacles::isPlainFileName(std::string_view name) {
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Type 3 with variant 2 gives "house/house_02_landing" for a landing part and
// "house/house_02_obstacle" for any other. Bushes and garbage piles ignore the part, and
// billboards ignore the variant.
void Obstacles::makeArt() {
    if (artMade_) return;
    // Marks the art as made at once, so joining another container later neither adds a second
    // picture nor counts another poster.
    artMade_ = true;
    const std::string v = std::to_string(type2_);
    const bool landing = part_ == "landing";
    std::string name;
    switch (type_) {
        case 0:
            name = landing ? "billboard/billboad_landing" : std::string(GC::obstacleName[0]);
            break;
        case 1:
        case 2:
            name = std::string(GC::obstacleName[static_cast<std::size_t>(type_)]) + v;
            break;
        case 3:
            name = "house/house_0" + v + (landing ? "_landing" : "_obstacle");
            break;
        case 4:
            name = "tree/tree_0" + v + (landing ? "_branch" : "_trunk");
            break;
        default:
            throw std::invalid_argument("obstacle: no type " + std::to_string(type_));
    }
    const auto texture = Assets::getObstacle().texture(name);
    if (!texture) throw std::runtime_error("obstacle atlas: no texture " + name);
    art_ = std::make_shared<engine::Image>(*texture);
    addChild(art_);
    if (type_ == 0 && !landing) requestPoster();
}

void Obstacles::requestPoster() {
    const auto& list = data_.billboardImages;
    if (isTutObstacle_)
        addArtName_ = std::string(TUTORIAL_POSTER);
    else if (!list.empty())
        addArtName_ = list[static_cast<std::size_t>(data_.billboardCount) % list.size()];
    // Tutorial billboards count too, so each one moves the next ordinary billboard a step on in
    // the list.
    ++data_.billboardCount;
    // With an empty list, a name given earlier through setAddArtName is still used; without one
    // there is nothing to load.
    if (addArtName_.empty()) return;
    if (!isPlainFileName(addArtName_)) {
        std::cerr << "nimbrel: billboard poster refused, not a plain file name: " << addArtName_ << '\n';
        return;
    }
    posterPending_ = true;
    // weak_from_this needs an obstacle owned by a shared_ptr; otherwise the request finds no owner
    // and drops the picture.
    clock_.add(
        std::make_shared<PosterRequest>(weak_from_this(), Assets::directory() / "BillBoards" / addArtName_));
}

void Obstacles::showPoster(std::shared_ptr<engine::Image> poster) {
    posterPending_ = false;
    poster_ = std::move(poster);
    poster_->setPosition(POSTER_X, POSTER_Y);
    // Added after the art, so the poster is drawn over it.
    addChild(poster_);
}

}  // namespace nimbrel
