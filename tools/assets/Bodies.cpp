/*
 * Turns an XML file of outlines into a map keyed by body name, and works out the anchor and extent
 * of each outline from its polygons and circles. The loader does the checking: a body it hands out
 * has a name, at least one shape, and at least three vertices in each polygon. Anchor and extent
 * are computed afresh on each call and cache nothing.
 */
#include "Bodies.h"

#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/physics/Shape.h"

namespace nimbrel::assets {

namespace {

// Splits on whitespace first and on the comma second, so a vertex must be written without spaces
// inside it: "0,0 40,0 40,30" gives three points. The body name serves only the error messages.
Poly parsePolygon(const std::string& text, const std::string& body) {
    Poly pts;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const auto comma = pair.find(',');
        if (comma == std::string::npos)
            throw std::runtime_error("body '" + body + "': bad vertex '" + pair + "'");
        std::size_t used = 0;
        const double x = std::stod(pair.substr(0, comma), &used);
        const double y = std::stod(pair.substr(comma + 1));
        pts.push_back({x, y});
    }
    // An empty element also ends here, since its text yields no vertices.
    if (pts.size() < 3) throw std::runtime_error("body '" + body + "': a polygon needs at least 3 vertices");
    return pts;
}

}  // namespace

Pt BodyOutline::anchor() const {
    // Polygons, then circles; the sum is the same in any order but for rounding.
    std::vector<engine::Shape> shapes;
    for (const auto& p : polygons) {
        engine::PolygonShape polygon;
        for (const Pt& v : p)
            polygon.vertices.push_back({v.x, v.y});
        shapes.emplace_back(std::move(polygon));
    }
    for (const auto& c : circles)
        shapes.emplace_back(engine::CircleShape{{c.x, c.y}, c.radius});
    const engine::Point centroid = engine::centroidOf(shapes);
    return {centroid.x, centroid.y};
}

void BodyOutline::extent(double& x0, double& y0, double& x1, double& y1) const {
    // Starts inside out, so the first vertex or circle replaces all four bounds. An outline with
    // no shapes would keep these values; load() refuses such bodies.
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    for (const auto& p : polygons) {
        for (const auto& v : p) {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
    }
    // A circle at 57,46 with radius 44.1 spans 12.9 to 101.1 across and 1.9 to 90.1 down.
    for (const auto& c : circles) {
        x0 = std::min(x0, c.x - c.radius);
        y0 = std::min(y0, c.y - c.radius);
        x1 = std::max(x1, c.x + c.radius);
        y1 = std::max(y1, c.y + c.radius);
    }
}

BodyLibrary BodyLibrary::load(const std::filesystem::path& file) {
    pugi::xml_document doc;
    const auto res = doc.load_file(file.c_str());
    if (!res) throw std::runtime_error(file.string() + ": " + res.description());
    BodyLibrary lib;
    // Without a <bodies> root this loop runs zero times, and the check after it reports the file.
    for (const auto& node : doc.child("bodies").children("body")) {
        BodyOutline b;
        b.name = node.attribute("name").as_string();
        b.atlas = node.attribute("atlas").as_string();
        b.texture = node.attribute("texture").as_string();
        if (b.name.empty()) throw std::runtime_error(file.string() + ": a body without a name");
        // Children with other names, XML comments among them, are passed over without an error.
        for (const auto& shape : node.children()) {
            if (std::string(shape.name()) == "polygon") {
                b.polygons.push_back(parsePolygon(shape.text().as_string(), b.name));
            } else if (std::string(shape.name()) == "circle") {
                b.circles.push_back({shape.attribute("x").as_double(), shape.attribute("y").as_double(),
                                     shape.attribute("radius").as_double()});
            }
        }
        if (b.polygons.empty() && b.circles.empty())
            throw std::runtime_error("body '" + b.name + "' has no shape");
        // Copied first because b is moved into the map below, while the key and the error message
        // still need the name.
        const std::string name = b.name;
        if (!lib.bodies_.emplace(name, std::move(b)).second)
            throw std::runtime_error("body '" + name + "' twice");
    }
    if (lib.bodies_.empty()) throw std::runtime_error(file.string() + ": no <body> under <bodies>");
    return lib;
}

// The reference points into the map, so it is good only while this library lives.
const BodyOutline& BodyLibrary::get(const std::string& name) const {
    const auto it = bodies_.find(name);
    if (it == bodies_.end()) throw std::runtime_error("no body outline named '" + name + "'");
    return it->second;
}

}  // namespace nimbrel::assets
