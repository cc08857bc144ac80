/*
 * Reads named body outlines from an XML file into a table of prototype bodies and clones one for
 * each body asked for. While reading, each outline is shifted so that its centroid becomes the
 * body's origin, and that shift is kept as the anchor. createBody uses the anchor to work out
 * where an attached graphic sits relative to the body, and graphicsUpdate later applies that
 * offset to make the graphic follow. The table is shared by the whole program and is read on first
 * use unless load has filled it before.
 */
#include "src/PhysicsData.h"

#include <cmath>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/Numbers.h"
#include "src/Assets.h"

namespace nimbrel {

namespace {

// An empty optional means that nothing has been read yet, which differs from a file that was read
// and holds no bodies.
std::optional<std::map<std::string, BodyPair>>& storedTable() {
    static std::optional<std::map<std::string, BodyPair>> t;
    return t;
}

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what) {
    throw std::runtime_error("cannot read the body outlines " + file.string() + ": " + what);
}

double finiteNumber(std::string_view text, const std::filesystem::path& file, const std::string& where) {
    const double v = engine::toNumber(text);
    // Blank text gets its own test, so a missing attribute, which reads as "", is reported instead
    // of depending on what toNumber makes of it.
    if (!std::isfinite(v) || text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        fail(file, where + ": '" + std::string(text) + "' is not a number");
    }
    return v;
}

engine::PolygonShape readPolygon(const char* text, const std::filesystem::path& file,
                                 const std::string& where) {
    engine::PolygonShape poly;
    std::istringstream in(text);
    std::string pair;
    // Vertices are split at white space, so "0,0 10,0 0,10" is a triangle, but "0, 0" fails
    // because nothing follows the comma in its first part.
    while (in >> pair) {
        const auto comma = pair.find(',');
        if (comma == std::string::npos) fail(file, where + ": vertex '" + pair + "' is not x,y");
        poly.vertices.push_back({finiteNumber(std::string_view(pair).substr(0, comma), file, where),
                                 finiteNumber(std::string_view(pair).substr(comma + 1), file, where)});
    }
    if (poly.vertices.size() < 3) fail(file, where + ": a polygon needs at least 3 vertices");
    return poly;
}

std::map<std::string, BodyPair> readTable(const std::filesystem::path& file) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed) fail(file, parsed.description());
    const pugi::xml_node root = doc.child("bodies");
    if (!root) fail(file, "its root element is not <bodies>");

    std::map<std::string, BodyPair> table;
    for (const pugi::xml_node body : root.children("body")) {
        const std::string name = body.attribute("name").value();
        const std::string where = "body '" + name + "'";
        if (name.empty()) fail(file, "a body without a name");
        std::vector<engine::Shape> shapes;
        for (const pugi::xml_node piece : body.children()) {
            // Comments and stray text between the pieces are passed over; an unknown element is an
            // error.
            if (piece.type() != pugi::node_element) continue;
            const std::string kind = piece.name();
            if (kind == "polygon") {
                shapes.push_back(readPolygon(piece.text().get(), file, where));
            } else if (kind == "circle") {
                const double r = finiteNumber(piece.attribute("radius").value(), file, where);
                if (r <= 0) fail(file, where + ": a circle needs a positive radius");
                shapes.push_back(
                    engine::CircleShape{{finiteNumber(piece.attribute("x").value(), file, where),
                                         finiteNumber(piece.attribute("y").value(), file, where)},
                                        r});
            } else {
                fail(file, where + ": unknown piece <" + kind + ">");
            }
        }
        if (shapes.empty()) fail(file, where + ": no pieces");
        // Local origin at the centroid: every piece moves by minus the anchor.
        const engine::Point anchor = engine::centroidOf(shapes);
        // With the centroid at 50,30 a vertex at 60,30 becomes 10,0.
        for (engine::Shape& s : shapes)
            s = engine::translated(s, {-anchor.x, -anchor.y});
        // Coordinates too large for the centroid arithmetic come out of it as infinities, which
        // the physics engine refuses: reported here like every other fault of the file.
        std::shared_ptr<engine::PhysicsBody> prototype;
        try {
            prototype = engine::PhysicsBody::create(std::move(shapes));
        } catch (const std::invalid_argument& e) {
            fail(file, where + ": " + e.what());
        }
        if (!table.emplace(name, BodyPair{std::move(prototype), anchor}).second) {
            fail(file, where + ": the name appears twice");
        }
    }
    return table;
}

}  // namespace

std::map<std::string, BodyPair>& PhysicsData::table() {
    auto& t = storedTable();
    // The optional is filled only once readTable returns, so after a failure it is still empty and
    // the next call reads the file again.
    if (!t) t = readTable(Assets::directory() / "Bodies.xml");
    return *t;
}

void PhysicsData::load(const std::filesystem::path& file) {
    // The new file is read completely before the old table is replaced, so a faulty file throws
    // and leaves the old one in use. References obtained from lookup must not be kept across this
    // call or clear.
    storedTable() = readTable(file);
}

void PhysicsData::clear() {
    storedTable().reset();
}

const BodyPair& PhysicsData::lookup(const std::string& name) {
    const auto& t = table();
    const auto it = t.find(name);
    if (it == t.end()) throw std::runtime_error("Error: Body with name '" + name + "' does not exist");
    return it->second;
}

std::shared_ptr<engine::PhysicsBody> PhysicsData::createBody(const std::string& name,
                                                             std::shared_ptr<engine::DisplayObject> graphic) {
    const BodyPair& pair = lookup(name);
    // The prototype stays in the table untouched; the caller gets a body of its own.
    auto body = pair.body->clone();
    if (graphic) {
        // Any placement the caller gave the graphic is dropped here, as graphicsUpdate sets
        // position and rotation from the body.
        graphic->setPosition(0, 0);
        graphic->setRotation(0);
        const engine::Rect r = graphic->bounds(graphic.get());
        // For bounds starting at 0,0 and an anchor of 50,30 the offset is -50,-30.
        body->userData() =
            BodyUserData{std::move(graphic), {r.left() - pair.anchor.x, r.top() - pair.anchor.y}};
    }
    return body;
}

const BodyUserData* PhysicsData::userData(const engine::PhysicsBody& body) {
    // The pointer form of any_cast gives null instead of throwing when the body carries no
    // BodyUserData. The result points into the body, so it must not outlive it.
    return std::any_cast<BodyUserData>(&body.userData());
}

GraphicPlacement PhysicsData::graphicsPosition(const engine::PhysicsBody& body) {
    const BodyUserData* data = userData(body);
    // The offset turns with the body. Unrotated at 200,100, an offset of -50,-30 places the
    // graphic at 150,70; without user data the result is the body's own origin.
    const engine::Point p = body.localToWorld(data ? data->graphicOffset : engine::Point{});
    return {p.x, p.y, body.angle()};
}

void PhysicsData::graphicsUpdate(const engine::PhysicsBody& body) {
    const BodyUserData* data = userData(body);
    // Bodies created without a graphic are left alone, so this can be called for them too.
    if (!data || !data->graphic) return;
    const GraphicPlacement g = graphicsPosition(body);
    data->graphic->setPosition(g.x, g.y);
    data->graphic->setRotation(g.rotation);
}

}  // namespace nimbrel
