#pragma once
// The gameplay scenery, back to front: the sky, the sun, drifting clouds, the scenery panorama,
// transition patches and the near ground band. The foreground band (bgLayer1, frontGround) is
// driven here but drawn by the gameplay screen in front of the actors.
//
// Each band moves left by its share of the ground speed (Data.parallax) on every display frame
// while the background is active. The panorama and the near band share a factor, so they wrap
// together every 2048 points; then the scenery may change kind by weighted chance
// (Data.layerChangeProb, Data.layer3Weights), with a transition patch when it really changes.
// The foreground band wraps on its own and gets a ground type at random.

#include <memory>
#include <vector>

#include "engine/app/Random.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"

namespace nimbrel {

class BgLayer;
class Data;
class CloudLayer;
class Patch;

class GameBackground final : public engine::DisplayObjectContainer {
  public:
    // Layer speeds and scenery changes from `data`, which must outlive the background; random
    // choices from a source of its own, seeded with a fixed value,
    explicit GameBackground(const Data& data);
    // or from `random`, which must outlive the background.
    GameBackground(const Data& data, engine::Random& random);
    ~GameBackground() override;

    // Scroll speed of the world in points per unit of frame factor (0 stands still).
    double speed() const { return speed_; }
    void setSpeed(double v) { speed_ = v; }
    // Starts the per-frame motion (reading the layer speeds from Data.parallax); stopping it
    // resets the frame clock, so the first frame after the next start moves nothing.
    void activate();
    void deactivate();
    bool active() const { return active_; }
    // The foreground band, drawn in front of every actor; the gameplay screen places it.
    const std::shared_ptr<engine::DisplayObjectContainer>& frontGround() const { return frontGround_; }

    // One background frame `elapsedMs` after the previous one (run by the background itself on
    // every display frame while active).
    void frame(double elapsedMs);

    BgLayer& bgLayer1() const { return *bgLayer1_; }
    BgLayer& bgLayer2() const { return *bgLayer2_; }
    BgLayer& bgLayer3() const { return *bgLayer3_; }
    BgLayer& bgLayer4() const { return *bgLayer4_; }
    CloudLayer& cloudLayer() const { return *cloudLayer_; }
    engine::Image& sun() const { return *sun_; }
    const std::vector<std::shared_ptr<Patch>>& patches() const { return patches_; }
    // The scenery kind shown (an index of GameConstants.layer3); the city at first.
    int currentScenery() const { return currentScenery_; }

  private:
    GameBackground(const Data& data, std::unique_ptr<engine::Random> own);
    void build();
    void readLayerSpeeds();
    void changeScenery();

    const Data& data_;
    std::unique_ptr<engine::Random> ownRandom_;
    engine::Random* random_;
    std::shared_ptr<BgLayer> bgLayer1_, bgLayer2_, bgLayer3_, bgLayer4_;
    std::shared_ptr<engine::DisplayObjectContainer> frontGround_;
    std::shared_ptr<engine::Image> sun_;
    std::shared_ptr<CloudLayer> cloudLayer_;
    std::shared_ptr<engine::DisplayObjectContainer> patchContainer_;
    std::vector<std::shared_ptr<Patch>> patches_;
    double layerSpeeds_[4] = {0, 0, 0, 0};
    double speed_ = 0;
    int currentScenery_ = 3;
    bool active_ = false;
    bool freshClock_ = true;
};

}  // namespace nimbrel
