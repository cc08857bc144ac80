#pragma once
// The library of named body prototypes that trace the game's art, and the functions that turn
// a prototype into a live body tied to its graphic.
//
// Prototypes are read from Bodies.xml in the asset folder on the first lookup (or from a
// chosen file through load). Each prototype's pieces are shifted so that its local origin is
// the area-weighted centroid (its anchor): a body's position is where that centroid lies.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Geometry.h"
#include "engine/display/DisplayObject.h"
#include "engine/physics/PhysicsBody.h"
#include "src/LoggedActor.h"

namespace nimbrel {

// A live body's user data: what is drawn for it, and where the graphic's origin sits in
// body-local coordinates.
struct BodyUserData {
    BodyUserData(std::shared_ptr<engine::DisplayObject> g, engine::Point offset)
        : graphic(std::move(g)),
          graphicOffset(offset),
          actor(dynamic_cast<const LoggedActor*>(graphic.get())) {}

    std::shared_ptr<engine::DisplayObject> graphic;
    engine::Point graphicOffset;
    // The graphic as the event log reads it, or null for a graphic that is no actor; found once
    // here, since every record lists every actor.
    const LoggedActor* actor;
};

// A prototype and its anchor (graphic pixels). The prototype is never placed in a space.
struct BodyPair {
    std::shared_ptr<const engine::PhysicsBody> body;
    engine::Point anchor;
};

// Where a graphic goes: position in the world and rotation in radians.
struct GraphicPlacement {
    double x = 0, y = 0, rotation = 0;
};

class PhysicsData {
  public:
    PhysicsData() = delete;

    // A new body from the prototype `name` (std::runtime_error
    // "Error: Body with name '<name>' does not exist" for an unknown name). With a graphic, the
    // graphic's x, y and rotation are set to 0 first, and the body's user data gets the graphic
    // and the offset (graphic bounds' left and top minus the anchor).
    static std::shared_ptr<engine::PhysicsBody> createBody(
        const std::string& name, std::shared_ptr<engine::DisplayObject> graphic = nullptr);

    // The world position of the body's graphicOffset, and the body's angle. A body without
    // user data places an origin offset.
    static GraphicPlacement graphicsPosition(const engine::PhysicsBody& body);
    // Moves the body's graphic (if it has one) to graphicsPosition.
    static void graphicsUpdate(const engine::PhysicsBody& body);

    // The prototype and anchor of `name` (same error as createBody).
    static const BodyPair& lookup(const std::string& name);
    // The user data of a body made by createBody with a graphic, else null.
    static const BodyUserData* userData(const engine::PhysicsBody& body);

    // Reads the table from `file` now, replacing any table read before. Throws
    // std::runtime_error naming the file and the fault for a file that cannot be read or holds
    // a malformed body.
    static void load(const std::filesystem::path& file);
    // Forgets the table; the next lookup reads Bodies.xml from the asset folder again (tests).
    static void clear();

  private:
    static std::map<std::string, BodyPair>& table();
};

}  // namespace nimbrel
