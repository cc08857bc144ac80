// The body-outline file: the 45 bodies of the body table, the rows that are fixed
// vertex by vertex, convex pieces, and every outline lying over drawn art.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "AssetFiles.h"

namespace nimbrel::assets::test {
namespace {

// A reader has to test circle before walking pts, because the second pair of a circle is no
// vertex. Taken as one, a radius of 44 would become a false corner at (44, 0) and spoil the
// extents and the sample points.
struct Piece {
    std::vector<std::pair<double, double>> pts;  // polygon vertices, or {centre, (radius, 0)} for a circle
    bool circle = false;
};

struct Body {
    std::string atlas, texture;
    std::vector<Piece> pieces;
};

// Returns the bodies keyed by name. A file that cannot be loaded gives an empty map and no failure
// here. The size check of 45 in the table test is what reports that, since a loop over an empty
// map checks nothing.
std::map<std::string, Body> loadBodies() {
    std::map<std::string, Body> out;
    pugi::xml_document doc;
    if (!doc.load_file((assetDir() / "Bodies.xml").c_str())) return out;
    for (const auto& b : doc.child("bodies").children("body")) {
        Body body{b.attribute("atlas").as_string(), b.attribute("texture").as_string(), {}};
        for (const auto& p : b.children("polygon")) {
            Piece piece;
            std::stringstream ss(p.text().as_string());
            std::string v;
            // Vertices are split at white space first and at the comma second, so "54,12" becomes
            // the pair (54, 12). A vertex must therefore have no space inside it. Text that is not
            // a number makes std::stod throw, which fails the running test.
            while (ss >> v) {
                const auto comma = v.find(',');
                piece.pts.push_back({std::stod(v.substr(0, comma)), std::stod(v.substr(comma + 1))});
            }
            body.pieces.push_back(piece);
        }
        // Circles are added after the polygons, whatever their order in the XML. The piece lists
        // in the body table and the indexes used in the tests depend on this order.
        for (const auto& c : b.children("circle")) {
            body.pieces.push_back({{{c.attribute("x").as_double(), c.attribute("y").as_double()},
                                    {c.attribute("radius").as_double(), 0}},
                                   true});
        }
        // A repeated name replaces the earlier body, so a duplicate shows up as a map smaller than
        // the number of body elements.
        out[b.attribute("name").as_string()] = body;
    }
    return out;
}

// Finds the bounding box over all pieces of a body. The limits start inverted so that the first
// point replaces them, and a body without pieces keeps them inverted, which no real row of the
// table can match.
void extent(const Body& b, double& x0, double& x1, double& y0, double& y1) {
    x0 = y0 = 1e9;
    x1 = y1 = -1e9;
    for (const auto& p : b.pieces) {
        if (p.circle) {
            // A circle reaches one radius to each side of its centre: centre (57, 46) with radius
            // 44.1 spans x 12.9 to 101.1 and y 1.9 to 90.1.
            const auto [cx, cy] = p.pts[0];
            const double r = p.pts[1].first;
            x0 = std::min(x0, cx - r), x1 = std::max(x1, cx + r), y0 = std::min(y0, cy - r),
            y1 = std::max(y1, cy + r);
            continue;
        }
        for (const auto& [x, y] : p.pts)
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
}

TEST(Bodies, TheFileHoldsExactlyTheBodyTableWithItsPiecesAndExtents) {
    const auto bodies = loadBodies();
    const auto table = readTsv(testData("body_table.tsv"));
    ASSERT_EQ(table.size(), 45u);
    EXPECT_EQ(bodies.size(), 45u);
    // Columns are the name, the piece list, then the least x, greatest x, least y and greatest y.
    // As both sides hold 45 entries, finding every row also rules out extra bodies, provided the
    // table names are distinct.
    for (const auto& row : table) {
        SCOPED_TRACE(row[0]);
        ASSERT_TRUE(bodies.count(row[0])) << "missing body";
        const Body& b = bodies.at(row[0]);
        // Builds a short signature in piece order: "p" with the vertex count for a polygon, "c"
        // for a circle. Five polygons of 4, 4, 4, 3 and 5 vertices give "p4,p4,p4,p3,p5", so a
        // reordered piece fails as well as a missing one.
        std::string pieces;
        for (const auto& p : b.pieces)
            pieces += (pieces.empty() ? "" : ",") +
                      (p.circle ? std::string("c") : "p" + std::to_string(p.pts.size()));
        EXPECT_EQ(pieces, row[1]);
        double x0, x1, y0, y1;
        extent(b, x0, x1, y0, y1);
        EXPECT_NEAR(x0, std::stod(row[2]), 1e-3);
        EXPECT_NEAR(x1, std::stod(row[3]), 1e-3);
        EXPECT_NEAR(y0, std::stod(row[4]), 1e-3);
        EXPECT_NEAR(y1, std::stod(row[5]), 1e-3);
    }
}

TEST(Bodies, FixedRowsAreWrittenVertexByVertex) {
    const auto bodies = loadBodies();
    // Vertices are compared exactly and by position. The same shape written from another starting
    // vertex or in the opposite direction fails.
    const struct {
        const char* name;
        std::vector<std::vector<std::pair<double, double>>> polys;
    } fixed[] = {
        {"legs", {{{54, 0}, {0, 0}, {0, 12}, {54, 12}}}},
        {"Cat", {{{59, 104}, {186, 105}, {186, 42}, {61, 40}}}},
        {"raven_fly_0001", {{{159, 76}, {105, 132}, {124, 165}, {182, 129}}}},
        {"raven_hop_v2_L_0001", {{{118, 170}, {115, 103}, {96, 103}, {98, 166}}}},
        {"billboad_landing", {{{247, 23}, {246, 21}, {2, 21}, {3, 23}}}},
        {"Thermal",
         {{{288, 488}, {330.5, 138}, {241, 64.5}, {240, 64.5}, {123.5, 77}, {61.5, 127}, {128, 486}}}},
        {"tree_01_branch",
         {{{22, 52}, {22, 81}, {47, 106}, {51, 98}},
          {{353, 51}, {304, 112}, {306, 149}, {398, 55}},
          {{301, 6}, {268, 10}, {220, 123}, {304, 112}},
          {{304, 112}, {220, 123}, {306, 149}},
          {{109, 90}, {51, 98}, {47, 106}, {306, 149}}}},
    };
    for (const auto& f : fixed) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(bodies.count(f.name));
        const Body& b = bodies.at(f.name);
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(b.pieces.size(), f.polys.size());
        for (std::size_t i = 0; i < f.polys.size(); ++i)
            EXPECT_EQ(b.pieces[i].pts, f.polys[i]);
    }
    ASSERT_TRUE(bodies.count("carrion_2"));
    const auto& circle = bodies.at("carrion_2").pieces.at(0);
    EXPECT_TRUE(circle.circle);
    EXPECT_EQ(circle.pts[0], std::make_pair(57.0, 46.0));
    EXPECT_DOUBLE_EQ(circle.pts[1].first, 44.1021541423999);
}

TEST(Bodies, EveryPolygonIsConvex) {
    for (const auto& [name, b] : loadBodies()) {
        for (const auto& p : b.pieces) {
            if (p.circle) continue;
            // Holds the turning direction of the last corner that really turned, 0 until there is
            // one. Both windings are accepted; what matters is that the direction does not change
            // within a piece.
            int sign = 0;
            const std::size_t n = p.pts.size();
            for (std::size_t i = 0; i < n; ++i) {
                const auto& [ax, ay] = p.pts[i];
                // The indexes wrap, so the corners at the end of the list are tested too: with
                // four vertices, i = 3 takes vertices 3, 0 and 1.
                const auto& [bx, by] = p.pts[(i + 1) % n];
                const auto& [cx, cy] = p.pts[(i + 2) % n];
                // The cross product of two successive edges gives the turn by its sign. For the
                // first corner of "legs", edges (-54, 0) and (0, 12) give -54 * 12 - 0 * 0 = -648,
                // a negative turn.
                const double cross = (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
                // Three vertices in a line do not turn, and rounding could give them either sign,
                // so they leave the direction unchanged.
                if (std::abs(cross) < 1e-6) continue;
                const int s = cross > 0 ? 1 : -1;
                EXPECT_TRUE(sign == 0 || s == sign) << name << " has a concave piece";
                sign = s;
            }
        }
    }
}

// Every outline lies within its art's rectangle (negative coordinates a few pixels
// outside are allowed), and most of each piece lies over drawn (non-transparent) pixels.
TEST(Bodies, EveryOutlineLiesOverItsArt) {
    // Atlases and sheets are kept for the whole test, so bodies that share one do not read it
    // again.
    std::map<std::string, AtlasFile> atlases;
    std::map<std::string, cairo_surface_t*> sheets;
    for (const auto& [name, b] : loadBodies()) {
        SCOPED_TRACE(name);
        if (!atlases.count(b.atlas)) atlases[b.atlas] = readAtlas(b.atlas);
        const auto& tex = atlases[b.atlas].textures;
        ASSERT_TRUE(tex.count(b.texture)) << b.texture << " not in " << b.atlas;
        const SubTexture r = tex.at(b.texture);
        if (!sheets.count(r.image))
            sheets[r.image] = cairo_image_surface_create_from_png((assetDir() / "atlases" / r.image).c_str());
        double x0, x1, y0, y1;
        extent(b, x0, x1, y0, y1);
        // Only the left and top edges get the slack of 6 pixels. The right and bottom edges must
        // stay within the frame.
        EXPECT_GE(x0, -6.0);
        EXPECT_GE(y0, -6.0);
        EXPECT_LE(x1, r.frameW);
        EXPECT_LE(y1, r.frameH);

        cairo_surface_t* s = sheets[r.image];
        // Cairo reports a missing or bad PNG through the surface status and not by a null pointer,
        // so this must come before the pixel data is read.
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        // Tells whether an outline point falls on a drawn pixel. Flooring matters just outside the
        // border: -0.4 becomes -1 and is rejected, where a plain cast would give 0 and read the
        // edge pixel.
        auto drawn = [&](double x, double y) {
            // Outline points are in the whole picture as drawn; the sheet holds the part past its
            // cut border, at its stored size.
            const int px = static_cast<int>(std::floor((x - r.left) / r.scale)),
                      py = static_cast<int>(std::floor((y - r.top) / r.scale));
            if (px < 0 || py < 0 || px >= r.w || py >= r.h) return false;
            // The stride counts bytes, so the row is found on the byte pointer before the cast to
            // 32-bit pixels. Cairo keeps alpha in the top 8 bits of a pixel, and values up to 8 of
            // 255 count as not drawn.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + (r.y + py) * stride);
            return (row[r.x + px] >> 24) > 8;
        };
        int samples = 0, hits = 0;
        for (const auto& p : b.pieces) {
            double cx = 0, cy = 0;
            // A circle is judged by its centre alone and adds one sample, while a polygon adds one
            // for its centre and one for each vertex.
            if (p.circle) {
                cx = p.pts[0].first;
                cy = p.pts[0].second;
                samples += 1;
                hits += drawn(cx, cy) ? 1 : 0;
                continue;
            }
            // This is the mean of the vertices. It lies inside the piece only because the pieces
            // are convex, which the test above checks.
            for (const auto& [x, y] : p.pts)
                cx += x / p.pts.size(), cy += y / p.pts.size();
            samples += 1;
            hits += drawn(cx, cy) ? 1 : 0;
            for (const auto& [x, y] : p.pts) {
                samples += 1;
                // Samples at 60 percent of the way to a vertex stay clear of corners that overhang
                // the art. For "legs", centre (27, 6) and vertex (54, 0) give the point (43.2,
                // 2.4).
                hits += drawn(cx + (x - cx) * 0.6, cy + (y - cy) * 0.6) ? 1 : 0;
            }
        }
        // Asks for 80 percent in whole numbers, counted over all pieces of the body together. With
        // 5 samples, 4 hits pass (40 against 40) and 3 fail (30 against 40).
        EXPECT_GE(hits * 10, samples * 8) << hits << " of " << samples << " sample points over drawn art";
    }
    // The map owns the surfaces, and the pixel pointers used above point into them, so they are
    // released only after the last body.
    for (auto& [n, s] : sheets)
        cairo_surface_destroy(s);
}

}  // namespace
}  // namespace nimbrel::assets::test
