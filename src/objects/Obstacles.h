#pragma once
// An obstacle of the world: a billboard, bush, garbage pile, house or tree. Billboards, houses and
// trees come as two actors sharing one instance number: a landing part (a surface to land on)
// and an obstacle part (a body to crash into). The art is made when the actor first joins the
// display list; the spawner places and the obstacle animator scrolls it.
//
// A billboard's obstacle part shows a poster read from "BillBoards/" in the asset folder. The
// picture is decoded on a worker thread and put up on a later frame of the animation clock;
// until then, and if it cannot be read, the billboard shows none.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/AnimationClock.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "src/Logger.h"

namespace nimbrel {

class Data;

class Obstacles final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    // Poster of a tutorial billboard.
    static constexpr std::string_view TUTORIAL_POSTER = "billboad_poster12.png";
    // Where the poster sits over the billboard art.
    static constexpr double POSTER_X = 9, POSTER_Y = 33;

    // type 0 billboard, 1 bush, 2 garbage pile, 3 house, 4 tree; type2 the art variant from 1;
    // distance the hold-back in ground pixels. A billboard takes the next of `data`'s
    // billboardImages, counting data.billboardCount on.
    Obstacles(Data& data, engine::AnimationClock& clock, std::int32_t type, std::int32_t type2,
              std::int32_t distance, bool isStatic = false, std::string part = "obstacle",
              bool isTutObstacle = false);
    ~Obstacles() override;

    Kind actorKind() const override { return Kind::Obstacle; }
    std::int32_t id() const override { return id_; }
    void setId(std::int32_t v) { id_ = v; }
    std::int32_t type() const override { return type_; }
    void setType(std::int32_t v) { type_ = v; }
    std::int32_t type2() const override { return type2_; }
    void setType2(std::int32_t v) { type2_ = v; }
    std::int32_t distance() const { return distance_; }
    void setDistance(std::int32_t v) { distance_ = v; }
    bool isStatic() const { return isStatic_; }
    void setIsStatic(bool v) { isStatic_ = v; }
    std::string part() const override { return part_; }
    void setPart(std::string v) { part_ = std::move(v); }
    // True for a landing part (what the animator asks on every tick, without a copy).
    bool isLanding() const { return part_ == "landing"; }
    bool hasEntered() const override { return hasEntered_; }
    void setHasEntered(bool v) { hasEntered_ = v; }
    const std::string& addArtName() const { return addArtName_; }
    void setAddArtName(std::string v) { addArtName_ = std::move(v); }
    bool isTutObstacle() const { return isTutObstacle_; }
    void setIsTutObstacle(bool v) { isTutObstacle_ = v; }

    // Makes the art unless it exists (it is made when the actor first joins a container).
    void makeArt();
    // The poster image once it has loaded, else null.
    engine::Image* poster() const { return poster_.get(); }
    // True while the poster is still being read.
    bool posterPending() const { return posterPending_; }
    // Whether `name` may name a poster: a plain file name, with no path separator and no "..",
    // so a poster list can never reach files outside the poster folder.
    static bool isPlainFileName(std::string_view name);

  private:
    class PosterRequest;
    void requestPoster();
    void showPoster(std::shared_ptr<engine::Image> poster);

    Data& data_;
    engine::AnimationClock& clock_;
    std::int32_t id_ = 0, type_ = 0, type2_ = 1, distance_ = 0;
    bool isStatic_ = false;
    std::string part_;
    bool hasEntered_ = false;
    std::string addArtName_;
    bool isTutObstacle_ = false;
    bool artMade_ = false, posterPending_ = false;
    std::shared_ptr<engine::Image> art_, poster_;
};

}  // namespace nimbrel
