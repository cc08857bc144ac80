// The obstacle atlas: obstacles with their landing parts, food, nest eggs and
// chicks, and the mate's clips.
//
// Trees, houses and the billboard are made of two graphics each (a landing part
// and an obstacle part) that the game places independently by their outline
// centroids. Both graphics are therefore cut from one drawing in stage
// coordinates, made from the outlines placed exactly as the game places them, so
// the two parts join without a seam and every outline lies over its art.
#include <algorithm>
#include <cmath>
#include <functional>

#include "Art.h"
#include "Bird.h"
#include "Rng.h"

namespace nimbrel::assets {

namespace {

struct Placed {
    const BodyOutline* body;
    Pt origin;  // stage position of the art's top-left corner
    int w, h;   // art size
};

// The art rectangle of an outline: from (0, 0) to its largest coordinates plus a margin.
std::pair<int, int> artSize(const BodyOutline& b, int margin) {
    double x0, y0, x1, y1;
    b.extent(x0, y0, x1, y1);
    return {static_cast<int>(std::ceil(x1)) + margin, static_cast<int>(std::ceil(y1)) + margin};
}

Placed place(const BodyOutline& b, Pt centroid, int margin) {
    const Pt a = b.anchor();
    const auto [w, h] = artSize(b, margin);
    return {&b, {centroid.x - a.x, centroid.y - a.y}, w, h};
}

Poly toStage(const Poly& p, Pt o) {
    Poly r;
    for (const auto& v : p)
        r.push_back({v.x + o.x, v.y + o.y});
    return r;
}

Image cut(const Placed& part, const std::function<void(Pen&)>& drawStage) {
    Image img(part.w, part.h);
    Pen pen(img);
    pen.translate(-part.origin.x, -part.origin.y);
    drawStage(pen);
    return img;
}

void bbox(const std::vector<Poly>& polys, double& x0, double& y0, double& x1, double& y1) {
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    for (const auto& p : polys) {
        for (const auto& v : p) {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
    }
}

// ---------------------------------------------------------------- trees
void drawTree(Pen& pen, const Placed& trunk, const Placed& branch, int variant) {
    Rng rng(70 + variant);
    std::vector<Poly> limbs, trunkPieces;
    for (const auto& p : branch.body->polygons)
        limbs.push_back(toStage(p, branch.origin));
    for (const auto& p : trunk.body->polygons)
        trunkPieces.push_back(toStage(p, trunk.origin));
    const Rgba leaf = variant == 1 ? hex(0x5aa04a) : (variant == 2 ? hex(0x4f9a5a) : hex(0x78ac3f));
    const Rgba bark = hex(0x7a5234);
    // crown: a dome of leaf clusters over the limbs, merged into one mass behind the wood. The
    // branch art cannot reach above its outline's top, so the dome's crest stays a few points
    // below that edge and its clusters fall away round to either side.
    std::vector<Pen::Disc> crown;
    {
        double lx0, ly0, lx1, ly1;
        bbox(limbs, lx0, ly0, lx1, ly1);
        const double top = branch.origin.y + 6, bottom = std::min(ly1 + 30, branch.origin.y + branch.h - 6);
        const double cx = (lx0 + lx1) / 2, rx = (lx1 - lx0) / 2 + 6;
        const double ry = (bottom - top) * 0.62, cy = top + ry;
        const double r = std::clamp(std::min(rx, ry) * 0.42, 24.0, 46.0);
        const int n = 4 + static_cast<int>(rx / 28);
        for (int i = 0; i <= n; ++i) {
            const double a = M_PI + M_PI * i / n;
            crown.push_back({cx + (rx - r) * std::cos(a) + rng.range(-5, 5),
                             cy + (ry - r) * std::sin(a) + rng.range(-4, 4), r * rng.range(0.88, 1.08)});
        }
        for (int i = 0; i < n; ++i) {
            const double x = cx - rx * 0.55 + rx * 1.1 * (i + 0.5) / n;
            crown.push_back({x, cy + rng.range(-6, 10), r * 1.05});
            crown.push_back({x, cy - (ry - r) * 0.55, r * 1.05});
        }
    }
    // keep the crown inside the branch art, which is the only graphic behind it
    auto inside = [&](std::vector<Pen::Disc>& ds) {
        for (auto& d : ds) {
            d.r = std::min(d.r, std::min(branch.w, branch.h) / 2.0 - 4);
            d.x = std::clamp(d.x, branch.origin.x + d.r + 4, branch.origin.x + branch.w - d.r - 4);
            d.y = std::clamp(d.y, branch.origin.y + d.r + 4, branch.origin.y + branch.h - d.r - 4);
        }
    };
    inside(crown);
    pen.discs(crown, leaf, 3);
    // wood: every piece outlined first, then all filled, so the trunk and limbs read as
    // one silhouette with a single soft outline
    std::vector<Poly> wood = trunkPieces;
    wood.insert(wood.end(), limbs.begin(), limbs.end());
    for (const auto& p : wood) {
        pen.blob(p, 0.5);
        pen.stroke(bark.darker(0.45).alpha(0.85), 7);
    }
    double wx0, wy0, wx1, wy1;
    bbox(wood, wx0, wy0, wx1, wy1);
    for (const auto& p : wood) {
        pen.blob(p, 0.5);
        pen.poly(p);
        cairo_pattern_t* pat = cairo_pattern_create_linear(wx0, 0, wx1, 0);
        cairo_pattern_add_color_stop_rgb(pat, 0, bark.lighter(0.15).r, bark.lighter(0.15).g,
                                         bark.lighter(0.15).b);
        cairo_pattern_add_color_stop_rgb(pat, 1, bark.darker(0.1).r, bark.darker(0.1).g, bark.darker(0.1).b);
        cairo_set_source(pen.cr(), pat);
        cairo_fill(pen.cr());
        cairo_pattern_destroy(pat);
    }
    // a few bark grooves along the trunk
    for (const auto& p : trunkPieces) {
        double x0, y0, x1, y1;
        bbox({p}, x0, y0, x1, y1);
        if (y1 - y0 < 60) continue;
        const double cx = (x0 + x1) / 2;
        pen.line(cx - 6, y0 + 12, cx - 2, y1 - 12, bark.darker(0.35).alpha(0.5), 2.5);
    }
    // leaf tufts in front of the limb tips, as wide as the limb there, so no wood ends bare
    // against the sky
    std::vector<Pen::Disc> tufts;
    for (const auto& l : limbs) {
        Pt tip = l[0];
        for (const auto& v : l) {
            if (v.y < tip.y) tip = v;
        }
        double w0 = 1e300, w1 = -1e300;
        for (const auto& v : l)
            if (v.y < tip.y + 20) w0 = std::min(w0, v.x), w1 = std::max(w1, v.x);
        tufts.push_back({(w0 + w1) / 2, tip.y + 8, std::clamp((w1 - w0) * 0.7, rng.range(15, 20), 24.0)});
    }
    inside(tufts);
    pen.discs(tufts, leaf.lighter(0.12), 2.5);
}

// ---------------------------------------------------------------- houses
// Whether (x, y) lies inside the polygon (even-odd rule).
bool insidePoly(const Poly& p, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    return in;
}

bool insideAny(const std::vector<Poly>& ps, double x, double y) {
    return std::any_of(ps.begin(), ps.end(), [&](const Poly& p) { return insidePoly(p, x, y); });
}

// The pieces of an outline as one silhouette: every piece stroked with the outline colour
// first, then all filled (with a hairline of the fill over their shared edges), so that only
// the outer edge shows and no seam runs where two pieces meet.
void silhouette(Pen& pen, const std::vector<Poly>& pieces, const Rgba& fill, const Rgba& outline,
                double width) {
    for (const auto& p : pieces) {
        pen.poly(p);
        pen.stroke(outline, width);
    }
    for (const auto& p : pieces) {
        pen.poly(p);
        pen.fill(fill, true);
        pen.stroke(fill, 1.5);
    }
}

// A house whose silhouette is its two outlines: the obstacle's (walls and gables) and the
// landing's (the roof the raven lands on). Below the eave line (the roof's lowest edge) the
// silhouette is walls; above it, roof. An eave board spans the walls' full width at that line,
// so no wall stands out past the roof; a tall narrow landing piece is a brick chimney.
void drawHouse(Pen& pen, const Placed& obst, const Placed& land, int variant) {
    const Rgba walls[5] = {hex(0xf3e3c3), hex(0xcfe3f0), hex(0xf6e08a), hex(0xf2b8a0), hex(0xc8ecd0)};
    const Rgba roofs[5] = {hex(0xb8483a), hex(0x4f6a96), hex(0xd0733a), hex(0x3f7a55), hex(0x7a7480)};
    const Rgba wall = walls[(variant - 1) % 5], roof = roofs[(variant - 1) % 5];
    const Rgba brick = hex(0xa4553f);
    std::vector<Poly> body, top, chimneys;
    for (const auto& p : obst.body->polygons)
        body.push_back(toStage(p, obst.origin));
    for (const auto& p : land.body->polygons) {
        Poly q = toStage(p, land.origin);
        double x0, y0, x1, y1;
        bbox({q}, x0, y0, x1, y1);
        // a chimney: a narrow upright piece of four corners, hardly narrower at its top
        bool chimney = q.size() == 4 && x1 - x0 < 70 && y1 - y0 > 1.5 * (x1 - x0);
        if (chimney) {
            double topL = 1e300, topR = -1e300;
            for (const auto& v : q)
                if (v.y < y0 + 0.25 * (y1 - y0)) topL = std::min(topL, v.x), topR = std::max(topR, v.x);
            chimney = topR - topL > 0.5 * (x1 - x0);
        }
        (chimney ? chimneys : top).push_back(std::move(q));
    }
    double bx0, by0, bx1, by1, rx0, ry0, rx1, ry1;
    bbox(body, bx0, by0, bx1, by1);
    bbox(top.empty() ? body : top, rx0, ry0, rx1, ry1);
    // The eave line: the roof's lowest edge, or the walls' top corners where the outline still
    // slopes a little below the roof (so no sloped wall shoulder shows under the eave).
    double wallTop = by1;
    for (double y = by0; y <= by1; y += 1) {
        double l = 1e300, r = -1e300;
        for (double x = bx0; x <= bx1; x += 2)
            if (insideAny(body, x, y)) l = std::min(l, x), r = std::max(r, x);
        if (r - l >= bx1 - bx0 - 4) {
            wallTop = y;
            break;
        }
    }
    const double eave = std::min(wallTop > ry1 && wallTop - ry1 < 50 ? wallTop : ry1, by1 - 80);
    // what the two pictures can hold: the eave board may overhang that far
    const double artL = std::min(obst.origin.x, land.origin.x) + 2;
    const double artR = std::max(obst.origin.x + obst.w, land.origin.x + land.w) - 2;
    const Rgba line = wall.darker(0.45).alpha(0.8);

    // one outline around walls and roof together, then the walls, then everything above the
    // eave line and the landing pieces in the roof's colour, with rows of tiles across both
    const Rgba roofLine = roof.darker(0.45).alpha(0.8), tiles = roof.darker(0.22);
    for (const auto& p : body) {
        pen.poly(p);
        pen.stroke(line, 5);
    }
    for (const auto& p : top) {
        pen.poly(p);
        pen.stroke(roofLine, 4);
    }
    for (const auto& p : body) {
        pen.poly(p);
        pen.fill(wall, true);
        pen.stroke(wall, 1.5);
    }
    const auto roofRows = [&](double x0, double x1) {
        for (double y = std::min(ry0, by0) + 14; y < eave - 4; y += 16)
            pen.line(x0 - 10, y, x1 + 10, y, tiles, 2);
    };
    for (const auto& p : body) {
        pen.save();
        pen.poly(p);
        cairo_clip(pen.cr());
        pen.rect(bx0 - 10, by0 - 10, bx1 - bx0 + 20, eave - by0 + 10);
        cairo_clip(pen.cr());
        pen.rect(bx0 - 10, by0 - 10, bx1 - bx0 + 20, eave - by0 + 10);
        pen.fill(roof);
        roofRows(bx0, bx1);
        pen.restore();
    }
    for (const auto& p : top) {
        pen.poly(p);
        pen.fill(roof, true);
        pen.stroke(roof, 1.5);
        pen.save();
        pen.poly(p);
        cairo_clip(pen.cr());
        roofRows(rx0, rx1);
        pen.restore();
    }
    // a soft shadow under the eave
    for (const auto& p : body) {
        pen.save();
        pen.poly(p);
        cairo_clip(pen.cr());
        pen.rect(bx0 - 10, eave, bx1 - bx0 + 20, 14);
        pen.fillV(hex(0x000000, 0.14), hex(0x000000, 0), eave, eave + 14);
        pen.restore();
    }
    // chimneys: brick, with a cap
    for (const auto& c : chimneys) {
        silhouette(pen, {c}, brick, brick.darker(0.4), 5);
        double x0, y0, x1, y1;
        bbox({c}, x0, y0, x1, y1);
        pen.save();
        pen.poly(c);
        cairo_clip(pen.cr());
        for (double y = y0 + 14; y < y1; y += 14)
            pen.line(x0, y, x1, y, brick.darker(0.25), 2);
        pen.restore();
        pen.roundRect(x0 - 5, y0 - 2, x1 - x0 + 10, 12, 3);
        pen.shape(brick.darker(0.2), 2.5);
    }
    // the eave board across the walls' full width
    double wl = 1e300, wr = -1e300;
    for (double x = bx0; x <= bx1; x += 1)
        if (insideAny(body, x, eave + 4)) wl = std::min(wl, x), wr = std::max(wr, x);
    if (wr > wl) {
        const double l = std::max(std::min(wl, rx0) - 8, artL), r = std::min(std::max(wr, rx1) + 8, artR);
        pen.roundRect(l, eave - 8, r - l, 14, 5);
        pen.shape(roof.darker(0.2), 2.5);
    }
    // windows and a door, each only where it lies wholly on a wall
    const auto onWall = [&](double x0, double y0, double x1, double y1) {
        for (double fx : {0.0, 0.5, 1.0})
            for (double fy : {0.0, 0.5, 1.0}) {
                const double x = x0 + (x1 - x0) * fx, y = y0 + (y1 - y0) * fy;
                if (!insideAny(body, x, y) || y < eave + 12) return false;
            }
        return true;
    };
    const double wy0 = eave + 26, wy1 = by1 - 20;
    const int cols = std::max(2, static_cast<int>((bx1 - bx0) / 110));
    const int rows = std::max(1, static_cast<int>((wy1 - wy0 - 90) / 95));
    const double dx = bx0 + (bx1 - bx0) * (cols / 2 + 0.5) / cols;
    for (int c = 0; c < cols; ++c) {
        const double x = bx0 + (bx1 - bx0) * (c + 0.5) / cols;
        for (int r = 0; r < rows; ++r) {
            const double y = wy0 + r * 95;
            if (c == cols / 2 && r == rows - 1) continue;
            if (!onWall(x - 32, y - 4, x + 32, y + 66)) continue;
            pen.roundRect(x - 24, y, 48, 56, 6);
            pen.shape(hex(0x8fd0f0), 3);
            pen.line(x, y + 2, x, y + 54, hex(0xffffff, 0.9), 3);
            pen.line(x - 22, y + 28, x + 22, y + 28, hex(0xffffff, 0.9), 3);
            pen.roundRect(x - 30, y + 56, 60, 8, 3);
            pen.fill(wall.darker(0.25));
        }
    }
    pen.roundRect(dx - 28, by1 - 100, 56, 100, 10);
    pen.shape(roof.darker(0.15), 3);
    pen.circle(dx + 16, by1 - 50, 4);
    pen.fill(hex(0xffe08a));
    pen.rect(dx - 36, by1 - 6, 72, 6);
    pen.fill(wall.darker(0.3));
}

// ---------------------------------------------------------------- billboard
void drawBillboard(Pen& pen, const Placed& obst, const Placed& land) {
    std::vector<Poly> body;
    for (const auto& p : obst.body->polygons)
        body.push_back(toStage(p, obst.origin));
    const Rgba steel = hex(0x6f7a8a), wood = hex(0x8a6a4a);
    // posts and brace (pieces 2 and 3)
    for (std::size_t i = 1; i < body.size(); ++i) {
        pen.poly(body[i]);
        pen.shape(steel, 3);
    }
    // the board frame around the poster window at (9, 33) of the obstacle art
    const double ox = obst.origin.x, oy = obst.origin.y;
    pen.roundRect(ox + 1, oy + 28, 249, 184, 8);
    pen.shape(wood, 3.5);
    pen.roundRect(ox + 9, oy + 33, kPosterW, kPosterH, 3);
    pen.fill(hex(0xf4efe2));
    // catwalk rim along the top: the landing strip
    const Pt lo = land.origin;
    pen.roundRect(lo.x + 0, lo.y + 18, 250, 12, 4);
    pen.shape(steel.lighter(0.2), 2.5);
    for (int i = 0; i < 3; ++i) {
        const double x = ox + 45 + i * 80;
        pen.line(x, oy + 30, x + 10, oy + 12 + 8, steel.darker(0.3), 4);
        pen.ellipse(x + 14, oy + 16, 10, 6);
        pen.shape(hex(0xfff2a8), 2);
    }
}

// ---------------------------------------------------------------- bushes and bins
void drawBush(Pen& pen, const BodyOutline& b, int variant) {
    Rng rng(90 + variant);
    const Rgba greens[4] = {hex(0x5aa04a), hex(0x4f9a5a), hex(0x6fb04a), hex(0x3f8a4a)};
    const Rgba g = greens[variant % 4];
    // the outline filled, then leafy clumps along its upper edges merged with it
    std::vector<Pen::Disc> clumps;
    for (const auto& p : b.polygons) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const Pt& u = p[i];
            const Pt& v = p[(i + 1) % p.size()];
            for (int k = 0; k < 3; ++k) {
                const double t = (k + 0.5) / 3;
                const double x = u.x + (v.x - u.x) * t, y = u.y + (v.y - u.y) * t;
                if (y > 240) continue;
                clumps.push_back({x + rng.range(-6, 6), y + 18, rng.range(18, 26)});
            }
        }
    }
    for (const auto& p : b.polygons) {
        pen.blob(p, 0.8);
        pen.stroke(g.darker(0.45).alpha(0.85), 6);
    }
    for (const auto& c : clumps) {
        pen.circle(c.x, c.y, c.r);
        pen.stroke(g.darker(0.45).alpha(0.85), 6);
    }
    // one fill per piece: pieces wound in opposite directions would cancel in a shared path
    for (const auto& p : b.polygons) {
        pen.blob(p, 0.8);
        pen.fillV(g.lighter(0.15), g.darker(0.15), 60, 256);
    }
    for (const auto& c : clumps)
        pen.circle(c.x, c.y, c.r);
    pen.fillV(g.lighter(0.15), g.darker(0.15), 60, 256);
    for (const auto& c : clumps) {
        pen.ellipse(c.x - c.r * 0.2, c.y - c.r * 0.3, c.r * 0.5, c.r * 0.3);
        pen.fill(hex(0xffffff, 0.12));
    }
    if (variant % 3 == 1) {
        for (int i = 0; i < 7; ++i) {
            double x0, y0, x1, y1;
            b.extent(x0, y0, x1, y1);
            pen.circle(rng.range(x0 + 30, x1 - 30), rng.range(y0 + 50, y1 - 40), 6);
            pen.shape(variant == 1 ? hex(0xe84a5f) : hex(0x4a6ae8), 2);
        }
    }
}

void drawBin(Pen& pen, const BodyOutline& b, int variant) {
    const Poly& body = b.polygons[0];
    if (variant == 1) {  // a green wheelie dumpster
        pen.poly(body);
        pen.shape(hex(0x4f8a5a), 3.5);
        double x0, y0, x1, y1;
        b.extent(x0, y0, x1, y1);
        pen.roundRect(x0 - 4, y0 - 6, x1 - x0 + 8, 14, 5);
        pen.shape(hex(0x3f6a4a), 3);
        pen.circle(x0 + 20, y1 - 2, 9);
        pen.circle(x1 - 20, y1 - 2, 9);
        pen.fill(hex(0x2a2a2a));
        for (int i = 0; i < 3; ++i)
            pen.line(x0 + 28 + i * 30, y0 + 26, x0 + 28 + i * 30, y1 - 20, hex(0x3f6a4a), 4);
    } else {
        pen.poly(body);
        pen.shape(variant == 2 ? hex(0x9aa6b2) : hex(0x5f8fc8), 3.5);
        double x0, y0, x1, y1;
        b.extent(x0, y0, x1, y1);
        for (int i = 0; i < 4; ++i) {
            const double x = x0 + 12 + i * (x1 - x0 - 24) / 3;
            pen.line(x, y0 + 30, x, y1 - 8, hex(0x000000, 0.15), 3);
        }
        if (b.polygons.size() > 1) {  // a lid pushed up by an overflowing bag
            pen.poly(b.polygons[1]);
            pen.shape(hex(0x2f2f38), 3);
        } else {
            pen.roundRect(x0 - 3, y0 - 3, x1 - x0 + 6, 12, 5);
            pen.shape(hex(0x4a6a98), 3);
        }
    }
}

// ---------------------------------------------------------------- food
Image still(int w, int h, const std::function<void(Pen&)>& draw) {
    Image img(w, h);
    Pen pen(img);
    draw(pen);
    return img;
}

std::vector<Image> clip(int n, int w, int h, const std::function<void(Pen&, double)>& draw) {
    std::vector<Image> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(still(w, h, [&](Pen& p) { draw(p, static_cast<double>(i) / n); }));
    return frames;
}

void eye(Pen& pen, double x, double y, double r) {
    pen.circle(x, y, r);
    pen.fill(hex(0xffffff));
    pen.circle(x + r * 0.25, y, r * 0.55);
    pen.fill(hex(0x1b1b22));
}

}  // namespace

Atlas buildObstacleAtlas(const BodyLibrary& bodies) {
    Atlas atlas("ObstacleImage", "ObstacleXML");
    constexpr int kMargin = 6;

    // Trees: trunk centroid (1668, 580); branches by variant, as the spawner places them.
    const Pt branchAt[3] = {{1733, 405}, {1653, 445}, {1628, 485}};
    for (int v = 1; v <= 3; ++v) {
        const std::string n = "tree_0" + std::to_string(v);
        const Placed trunk = place(bodies.get(n), {1668, 580}, kMargin);
        const Placed branch = place(bodies.get(n + "_branch"), branchAt[v - 1], kMargin);
        auto draw = [&](Pen& p) { drawTree(p, trunk, branch, v); };
        atlas.add("tree/" + n + "_trunk", cut(trunk, draw));
        atlas.add("tree/" + n + "_branch", cut(branch, draw));
    }
    // Houses: obstacle centroid y 530 (570, 580 for variants 3, 5); roofs as placed by the spawner.
    const Pt houseAt[5] = {{1668, 530}, {1668, 530}, {1668, 570}, {1668, 530}, {1668, 580}};
    const Pt roofAt[5] = {{1658, 372}, {1667, 351}, {1668, 444}, {1668, 386}, {1639, 461}};
    for (int v = 1; v <= 5; ++v) {
        const std::string n = "house_0" + std::to_string(v);
        const Placed obst = place(bodies.get(n), houseAt[v - 1], kMargin);
        const Placed land = place(bodies.get(n + "_landing"), roofAt[v - 1], kMargin);
        auto draw = [&](Pen& p) { drawHouse(p, obst, land, v); };
        atlas.add("house/" + n + "_obstacle", cut(obst, draw));
        atlas.add("house/" + n + "_landing", cut(land, draw));
    }
    // Billboard: 360 points high, so its centroid stands at y 845 - 360; the top strip at (1667, 362).
    {
        const auto& ob = bodies.get("billboad_obstacle1");
        const Pt a = ob.anchor();
        Placed obst{&ob, {1668 - a.x, 845 - 360 - a.y}, 252, 360};
        const Placed land = place(bodies.get("billboad_landing"), {1667, 362}, 0);
        Placed landArt = land;
        landArt.w = 250;
        landArt.h = 34;
        auto draw = [&](Pen& p) { drawBillboard(p, obst, landArt); };
        atlas.add("billboard/billboad_obstacle", cut(obst, draw));
        atlas.add("billboard/billboad_landing", cut(landArt, draw));
    }
    for (int v = 1; v <= 8; ++v) {
        const auto& b = bodies.get("bush_0" + std::to_string(v));
        atlas.add("bush/bush_0" + std::to_string(v), still(256, 260, [&](Pen& p) { drawBush(p, b, v); }));
    }
    const int binH[3] = {150, 125, 125};
    for (int v = 1; v <= 3; ++v) {
        const auto& b = bodies.get("garbage_0" + std::to_string(v));
        atlas.add("garbage/garbage_0" + std::to_string(v),
                  still(138, binH[v - 1], [&](Pen& p) { drawBin(p, b, v); }));
    }

    // Food.
    atlas.add("carrion_1", still(100, 52, [](Pen& p) {
                  p.blob({{20, 48}, {30, 8}, {62, 2}, {80, 22}, {80, 48}});
                  p.shape(hex(0xc8483a), 3);
                  p.ellipse(50, 30, 16, 10);
                  p.fill(hex(0xf0a0a0, 0.8));
                  p.roundRect(70, 18, 26, 10, 5);
                  p.shape(hex(0xf6efe0), 2.5);
                  p.circle(96, 17, 5);
                  p.circle(96, 29, 5);
                  p.shape(hex(0xf6efe0), 2);
              }));
    atlas.add("carrion_2", still(104, 92, [](Pen& p) {
                  p.ellipse(52, 50, 40, 24);
                  p.shape(hex(0x7fa8c8), 3);
                  p.poly({{90, 50}, {102, 32}, {102, 68}});
                  p.shape(hex(0x6f98b8), 3);
                  for (int i = 0; i < 4; ++i)
                      p.line(40 + i * 12, 34, 36 + i * 12, 66, hex(0x5f88a8), 2);
                  p.line(20, 40, 20, 60, hex(0xffffff, 0.8), 2);
                  p.circle(26, 44, 4);
                  p.fill(hex(0x1b1b22));
              }));
    atlas.add("garbage", still(150, 70, [](Pen& p) {
                  p.poly({{12, 67}, {140, 67}, {126, 12}, {28, 14}});
                  p.shape(hex(0xd8b47a), 3);
                  p.poly({{34, 60}, {118, 60}, {76, 20}});
                  p.shape(hex(0xf0c84a), 2.5);
                  for (int i = 0; i < 4; ++i) {
                      p.circle(60 + i * 12 - (i % 2) * 8, 44 - (i % 2) * 8, 5);
                      p.fill(hex(0xc8483a));
                  }
              }));
    atlas.addFrames("mousewalk01", clip(8, 104, 72, [](Pen& p, double t) {
                        const double s = std::sin(t * 2 * M_PI);
                        p.line(8, 50, -4 + 0, 40 + 6 * s, hex(0xd89a9a), 3);
                        for (int k = 0; k < 2; ++k) {
                            p.ellipse(32 + k * 38 + 6 * s * (k ? 1 : -1), 66, 8, 4);
                            p.fill(hex(0xd89a9a));
                        }
                        p.ellipse(52, 46, 40, 22);
                        p.shape(hex(0xa8a0a8), 3);
                        p.circle(84, 30, 12);
                        p.shape(hex(0xd8a8b0), 2.5);
                        eye(p, 90, 42, 4);
                        p.circle(100, 50, 3);
                        p.fill(hex(0xe06a8a));
                    }));
    atlas.addFrames("lizard walk02", clip(8, 120, 34, [](Pen& p, double t) {
                        const double s = std::sin(t * 2 * M_PI);
                        cairo_t* cr = p.cr();
                        cairo_new_path(cr);
                        cairo_move_to(cr, 30, 18);
                        cairo_curve_to(cr, 16, 18 + 6 * s, 8, 10, 2, 14 - 4 * s);
                        p.stroke(hex(0x5fa84a), 6);
                        for (int k = 0; k < 4; ++k) {
                            const double x = 40 + (k / 2) * 38, d = (k % 2 ? 1 : -1) * 6 * s;
                            p.line(x, 20, x + d, 31, hex(0x4f8a3a), 4);
                        }
                        p.ellipse(60, 16, 34, 10);
                        p.shape(hex(0x6fbf4a), 2.5);
                        p.ellipse(98, 14, 12, 8);
                        p.shape(hex(0x6fbf4a), 2.5);
                        eye(p, 102, 11, 3);
                    }));
    atlas.addFrames("FrogWalk_v1_R_0001", clip(8, 100, 64, [](Pen& p, double t) {
                        const double h = std::max(0.0, std::sin(t * 2 * M_PI)) * 12;
                        p.ellipse(58, 58 - h * 0.3, 14, 6);
                        p.shape(hex(0x4f9a3a), 2);
                        p.ellipse(72, 48 - h, 18, 13);
                        p.shape(hex(0x6fc04a), 2.5);
                        eye(p, 76, 35 - h, 5);
                        eye(p, 86, 37 - h, 4.5);
                        p.line(80, 52 - h, 88, 50 - h, hex(0x2f6a2a), 2);
                        p.ellipse(84, 60 - h * 0.2, 7, 3.5);
                        p.fill(hex(0x4f9a3a));
                    }));
    atlas.addFrames("ButterflyFlap_v1_R_001", clip(8, 60, 62, [](Pen& p, double t) {
                        const double open = 0.25 + 0.75 * std::fabs(std::cos(t * M_PI));
                        for (int side = 0; side < 2; ++side) {
                            p.save();
                            p.translate(30, 30);
                            p.scale(open * (side ? 1 : -1), 1);
                            p.blob({{0, -2}, {26, -26}, {30, -6}, {8, 4}});
                            p.shape(hex(0xf08a3a), 2.5);
                            p.blob({{0, 2}, {22, 22}, {10, 28}, {2, 10}});
                            p.shape(hex(0xf0c04a), 2.5);
                            p.circle(18, -12, 3.5);
                            p.fill(hex(0xffffff));
                            p.restore();
                        }
                        p.roundRect(27, 14, 6, 34, 3);
                        p.fill(hex(0x3a2f2a));
                        p.line(30, 16, 24, 4, hex(0x3a2f2a), 1.5);
                        p.line(30, 16, 36, 4, hex(0x3a2f2a), 1.5);
                    }));
    atlas.addFrames("DragonflyFlap_v1_R_001", clip(6, 78, 46, [](Pen& p, double t) {
                        const double a = 0.5 * std::sin(t * 2 * M_PI);
                        for (int k = 0; k < 2; ++k) {
                            p.save();
                            p.translate(40 - k * 12, 18);
                            p.rotate(-0.9 - a + k * 0.3);
                            p.ellipse(16, 0, 18, 5);
                            p.fill(hex(0xcfeaff, 0.8));
                            p.ellipse(16, 0, 18, 5);
                            p.stroke(hex(0x6f98c8), 1.5);
                            p.restore();
                        }
                        p.roundRect(4, 20, 52, 6, 3);
                        p.shape(hex(0x2f8fc8), 2);
                        p.circle(62, 22, 8);
                        p.shape(hex(0x2fa8c8), 2);
                        eye(p, 66, 19, 3);
                    }));
    atlas.addFrames("spider_horizontal01", clip(8, 50, 46, [](Pen& p, double t) {
                        for (int k = 0; k < 8; ++k) {
                            const double side = k < 4 ? -1 : 1, i = k % 4;
                            const double w = std::sin(t * 2 * M_PI + i) * 3;
                            p.line(25, 28, 25 + side * (10 + i * 2), 18 + i * 7 + w, hex(0x2a2a30), 2.5);
                            p.line(25 + side * (10 + i * 2), 18 + i * 7 + w, 25 + side * (15 + i * 2),
                                   30 + i * 4, hex(0x2a2a30), 2.5);
                        }
                        p.circle(25, 30, 11);
                        p.shape(hex(0x4a3a4a), 2.5);
                        p.circle(25, 17, 7);
                        p.shape(hex(0x4a3a4a), 2);
                        eye(p, 22, 16, 2.5);
                        eye(p, 28, 16, 2.5);
                    }));
    atlas.add("Nest_v1_R_0010001", still(56, 48, [](Pen& p) {
                  p.ellipse(28, 24, 26, 20);
                  p.shape(hex(0xa8804a), 3);
                  p.ellipse(28, 12, 22, 7);
                  p.fill(hex(0x5a3f24));
                  for (int i = 0; i < 9; ++i)
                      p.line(6 + i * 5, 14 + (i % 3) * 8, 12 + i * 5, 36 - (i % 2) * 6, hex(0x7a5a30), 2);
              }));
    atlas.add("Egg_v1_R_0010001", still(14, 18, [](Pen& p) {
                  p.ellipse(7, 9, 6, 8);
                  p.shape(hex(0xcfe8e0), 2);
                  p.circle(5, 6, 1.5);
                  p.fill(hex(0x6f9a8a));
              }));
    atlas.addFrames("Chick_v1_R_0001", clip(6, 20, 24, [](Pen& p, double t) {
                        const double open = std::fabs(std::sin(t * M_PI));
                        p.ellipse(10, 16, 8, 8);
                        p.shape(hex(0x6a6f8a), 2);
                        p.circle(10, 8, 6);
                        p.shape(hex(0x6a6f8a), 2);
                        p.poly({{12, 6}, {19, 8 - open * 2}, {12, 9}});
                        p.fill(hex(0xf0c84a));
                        p.poly({{12, 9}, {18, 10 + open * 3}, {12, 11}});
                        p.fill(hex(0xe0a83a));
                        p.circle(9, 7, 1.6);
                        p.fill(hex(0x111111));
                    }));

    // The mate: hops on the spot (body outline x 96..118, y 103..170), and its flight.
    {
        std::vector<Image> hop;
        for (int i = 0; i < 12; ++i) {
            Image img(220, 200);
            Pen pen(img);
            BirdPose q;
            const double h = std::max(0.0, std::sin(i * 2 * M_PI / 12));
            q.cx = 100;
            q.cy = 124 - 12 * h;
            q.tilt = -40;
            q.fold = 1;
            q.wing = 55 + 20 * h;
            q.crouch = 0.4 * (1 - h);
            drawBird(pen, q, mateColors());
            hop.push_back(std::move(img));
        }
        atlas.addFrames("mate_hop_v3_R_", std::move(hop));
        std::vector<Image> fly;
        for (int i = 0; i < 16; ++i) {
            Image img(250, 200);
            Pen pen(img);
            BirdPose q;
            q.cx = 125;
            q.cy = 118;
            q.legsDown = false;
            q.tilt = -12;
            q.wing = 65 * std::cos(i * 2 * M_PI / 16);
            drawBird(pen, q, mateColors());
            fly.push_back(std::move(img));
        }
        atlas.addFrames("raven_fly_", std::move(fly));
    }
    return atlas;
}

}  // namespace nimbrel::assets
