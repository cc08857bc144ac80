// Gameplay records from the gameplay screen: every one carries the standard snapshot of the
// game (wind, distances, energy percentage, raven position and rotation, efficiency, speed,
// difficulty, multiplier and every body in the space) taken at the moment of the record.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/Data.h"
#include "src/Logger.h"
#include "src/layers/ScoreLayer.h"
#include "src/screens/InGame.h"

namespace nimbrel {

// Turns a gameplay event into one Logger::logData() call filled from the live state. logActor()
// takes activity and contact from the raven and passes them to record(), which goes through
// recordTouch() without a click; recordAt() calls the logger itself. Since the values are read
// during the call, callers must record before they clear whatever the record should show.
void InGame::logActor(std::uint32_t eventID, std::string data) const {
    record(eventID, calculateActivity(), ravenState_.contact(), ravenState_.lastContactID(), std::move(data));
}

// Grows linearly with score distance up to 1: 250 of 1000 gives 0.25, and 1500 still gives 1.
double InGame::difficulty() const {
    return std::min(1.0, scoreLayer_->scoreDistance() / data_.distanceForMaxDifficulty);
}

void InGame::record(std::uint32_t eventID, std::optional<std::string> activity,
                    std::optional<std::string> contact, std::int32_t contactID,
                    std::optional<std::string> data) const {
    // NAN_CLICK in both coordinates stands for an event without a click position.
    recordTouch(eventID, std::move(activity), std::move(contact), contactID, std::move(data), NAN_CLICK,
                NAN_CLICK);
}

void InGame::recordTouch(std::uint32_t eventID, std::optional<std::string> activity,
                         std::optional<std::string> contact, std::int32_t contactID,
                         std::optional<std::string> data, double clickX, double clickY, bool delayed) const {
    const auto p = raven_->position();
    // The energy percentage is rounded up, so 301 of 1000 is logged as 31. The body angle is
    // converted from radians to degrees.
    Logger::logData(eventID, wind_.wind(), scoreLayer_->pixelDistance(), scoreLayer_->scoreDistance(),
                    std::ceil(double(ravenState_.energy()) / data_.maxEnergy * 100), p.x, p.y,
                    scoreLayer_->efficiency(), scoreLayer_->speed(), raven_->angle() * 180 / std::numbers::pi,
                    std::move(activity), difficulty(), static_cast<std::uint32_t>(scoreLayer_->multiplier()),
                    space_.bodies(), std::move(contact), contactID, std::move(data), clickX, clickY, delayed);
}

// Speed and angle come from the caller instead of the current state. The angle is passed on
// unconverted, so it must already be in degrees to match recordTouch().
void InGame::recordAt(std::uint32_t eventID, std::optional<std::string> activity,
                      std::optional<std::string> contact, std::int32_t contactID,
                      std::optional<std::string> data, double speed, double angle) const {
    const auto p = raven_->position();
    Logger::logData(eventID, wind_.wind(), scoreLayer_->pixelDistance(), scoreLayer_->scoreDistance(),
                    std::ceil(double(ravenState_.energy()) / data_.maxEnergy * 100), p.x, p.y,
                    scoreLayer_->efficiency(), speed, angle, std::move(activity), difficulty(),
                    static_cast<std::uint32_t>(scoreLayer_->multiplier()), space_.bodies(),
                    std::move(contact), contactID, std::move(data));
}

}  // namespace nimbrel
