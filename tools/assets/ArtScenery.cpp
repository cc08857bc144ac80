// Landscape art: sky, panoramas, transition patches, ground tiles, leaves and the
// title background. Everything that wraps is built from functions periodic over
// its width, so the right edge continues the left edge exactly.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Bird.h"
#include "Rng.h"
#include "Scenery.h"

namespace nimbrel::assets {

// Takes the same kind numbers as panorama(), and both treat any number outside 0 to 3 as the farm,
// so colours and drawing stay matched.
SceneryPalette sceneryPalette(int kind) {
    switch (kind) {
        case 0:
            return {hex(0xb7a6a0), hex(0x8c7a62), hex(0x6b5b43), hex(0xd0853b), hex(0x7d6a4a)};  // dump
        case 1:
            return {hex(0x9fa9d6), hex(0x6f86b8), hex(0x4f7f6a), hex(0xffffff), hex(0x5f8f5a)};  // mountains
        case 2:
            return {hex(0x8fb8a0), hex(0x4f8f62), hex(0x2f6a48), hex(0x9ccf6a), hex(0x3f7a45)};  // forest
        case 3:
            return {hex(0xa9b8d8), hex(0x7088b0), hex(0x4f6288), hex(0xffd66b), hex(0x6a7a8a)};  // city
        default:
            return {hex(0xc8d89a), hex(0xd9b85a), hex(0x8fb34f), hex(0xc8483c), hex(0x8a9f45)};  // farm
    }
}

namespace {

constexpr double kTau = 2 * M_PI;

// A ridge line periodic over `period`: y(x) = base + sum a_k sin(2 pi f_k x / period + p_k).
struct Ridge {
    // y grows downward, so a larger base puts the ridge lower in the picture and a positive wave
    // value makes a dip.
    double base;
    // Frequencies are integers because only whole cycles bring at(0) and at(period) to the same
    // height. A fractional one would leave a step at the seam.
    std::vector<std::tuple<int, double, double>> waves;  // frequency, amplitude, phase
    // For base 650 and the single wave {4, 4, 0} over 2048, x = 128 is a quarter of one cycle, so
    // the result is 654.
    double at(double x, double period) const {
        double y = base;
        for (const auto& [f, a, p] : waves)
            y += a * std::sin(kTau * f * x / period + p);
        return y;
    }
};

// Four waves, each faster and flatter than the last. With amp 60 the amplitudes are about 46, 26,
// 18 and 14, so a ridge can stray further from base than amp itself.
Ridge randomRidge(Rng& rng, double base, double amp, int f0) {
    Ridge r{base, {}};
    for (int k = 0; k < 4; ++k)
        r.waves.emplace_back(f0 * (k + 1) + rng.below(2), amp / (k + 1.3), rng.range(0, kTau));
    return r;
}

// Fills everything from the ridge down to bottom. width doubles as the period handed to the ridge,
// so it must be the full picture width for the edges to match.
void fillRidge(Pen& pen, const Ridge& r, double width, double bottom, const Rgba& top, const Rgba& low,
               double outline = 0) {
    cairo_t* cr = pen.cr();
    cairo_new_path(cr);
    cairo_move_to(cr, 0, bottom);
    // The step has to divide width, otherwise the last sample falls short of the right edge and
    // the closing line cuts the ridge off. Both widths in use, 2048 and 1024, are multiples of 4.
    for (double x = 0; x <= width; x += 4)
        cairo_line_to(cr, x, r.at(x, width));
    cairo_line_to(cr, width, bottom);
    cairo_close_path(cr);
    // The last argument is true only when an outline follows, since the stroke below reuses this
    // path without building it again.
    pen.fillV(top, low, r.base - 80, bottom, outline > 0);
    if (outline > 0) pen.stroke(top.darker(0.25).alpha(0.6), outline);
}

// A two-tier silhouette standing on baseY with its tip at baseY - h. The lower tier reaches 0.26 h
// to either side of x, and a wrapped() reach has to cover that: about 29 for a height of 110.
void conifer(Pen& pen, double x, double baseY, double h, const Rgba& c) {
    const double w = h * 0.42;
    pen.poly({{x, baseY - h},
              {x + w * 0.5, baseY - h * 0.45},
              {x + w * 0.3, baseY - h * 0.45},
              {x + w * 0.62, baseY},
              {x - w * 0.62, baseY},
              {x - w * 0.3, baseY - h * 0.45},
              {x - w * 0.5, baseY - h * 0.45}});
    pen.shape(c, 2.0, baseY - h, baseY);
}

// The crown spans from h down to 0.24 h above the base and is painted over the upper trunk, so
// only the lowest quarter or so of the trunk shows.
void roundTree(Pen& pen, double x, double baseY, double h, const Rgba& c) {
    pen.rect(x - h * 0.05, baseY - h * 0.45, h * 0.1, h * 0.45);
    pen.fill(hex(0x6b4a32));
    pen.ellipse(x, baseY - h * 0.62, h * 0.34, h * 0.38);
    pen.shape(c, 2.0);
}

// x is the left edge and w the full width. The cloud reaches 0.1 w above y and 0.36 w below it, so
// w = 260 at y = 270 covers about 244 to 364.
void cloudShape(Pen& pen, double x, double y, double w, const Rgba& c) {
    pen.ellipse(x + w * 0.5, y + w * 0.2, w * 0.5, w * 0.16);
    pen.ellipse(x + w * 0.32, y + w * 0.12, w * 0.2, w * 0.15);
    pen.ellipse(x + w * 0.6, y + w * 0.08, w * 0.24, w * 0.18);
    pen.fill(c);
}

// Draws a repeated decoration at positions that wrap, so a piece cut by the right
// edge reappears at the left edge.
template <class F>
void wrapped(double x, double width, double reach, F draw) {
    // reach must be at least as far as the drawing extends from x. With width 2048 and reach 60, x
    // = 20 is drawn again at 2068 and x = 2030 again at -18. Since draw can run more than once,
    // random values have to be taken before the call, or the two halves of a cut piece would
    // differ.
    draw(x);
    if (x < reach) draw(x + width);
    if (x > width - reach) draw(x - width);
}

// Each scene is painted from the farthest layer to the nearest, and a later ridge hides the feet
// of what stands behind it. Pieces near the left or right edge go through wrapped(), or are placed
// so that they stay clear of it.
Image panorama(int kind) {
    const int W = 2048, H = 700;
    Image img(W, H);
    Pen pen(img);
    // The scene's random choices come from this one sequence, so adding, removing or moving a draw
    // changes whatever is drawn after it in the same scene.
    Rng rng(1000 + kind);
    const SceneryPalette pal = sceneryPalette(kind);
    switch (kind) {
        case 0: {  // garbage dump: heaps of junk under a dusty haze, a crane and gulls' perches
            fillRidge(pen, randomRidge(rng, 470, 60, 3), W, H, pal.far, pal.far.darker(0.1));
            for (int i = 0; i < 6; ++i) {
                const double cx = i * W / 6.0 + 120;
                wrapped(cx, W, 200, [&](double x) {
                    pen.rect(x - 4, 300, 8, 200);
                    pen.fill(pal.far.darker(0.35));
                    pen.line(x, 305, x + 150, 330, pal.far.darker(0.35), 6);
                    pen.line(x + 150, 330, x + 150, 380, pal.far.darker(0.35), 2);
                });
            }
            fillRidge(pen, randomRidge(rng, 540, 45, 5), W, H, pal.mid, pal.mid.darker(0.15), 3);
            for (int i = 0; i < 40; ++i) {
                // Position, size and turn are fixed here, outside the lambda, so both copies of a
                // piece at the seam are identical.
                const double x = rng.range(0, W), y = rng.range(540, 620), s = rng.range(14, 34);
                const Rgba c = i % 3 == 0 ? pal.accent : (i % 3 == 1 ? hex(0x6f8fa8) : hex(0xa8a07a));
                const double turn = rng.range(-0.5, 0.5);
                wrapped(x, W, 60, [&](double xx) {
                    pen.save();
                    // Moving first and rotating second turns the piece about its own centre; the
                    // other order would swing it around the picture's corner.
                    pen.translate(xx, y);
                    pen.rotate(turn);
                    // Every fourth piece is a ring of two circles, and the rest are boxes whose
                    // colour follows i % 3.
                    if (i % 4 == 0) {
                        pen.circle(0, 0, s * 0.6);
                        pen.shape(hex(0x3a3a40), 3);
                        pen.circle(0, 0, s * 0.25);
                        pen.fill(pal.mid);
                    } else {
                        pen.roundRect(-s, -s * 0.6, s * 2, s * 1.2, 4);
                        pen.shape(c, 2.5);
                    }
                    pen.restore();
                });
            }
            // Painted last, so this heap buries the lower pieces of junk, whose centres go down to
            // 620.
            fillRidge(pen, randomRidge(rng, 610, 25, 7), W, H, pal.near, pal.near.darker(0.15), 3);
            break;
        }
        case 1: {  // mountains: snowy peaks, forested foothills
            // Kept in a variable because the snow pass fills the very same ridge again. The four
            // amplitudes add up to 171, so the range stays between y 159 and 501.
            Ridge far{330, {{3, 90, 0.4}, {5, 50, 1.7}, {9, 22, 2.2}, {14, 9, 0.3}}};
            fillRidge(pen, far, W, H, pal.far, pal.far.darker(0.15));
            // snow caps: the top of the far range, clipped above a wavy line
            pen.save();
            cairo_t* cr = pen.cr();
            cairo_new_path(cr);
            cairo_move_to(cr, 0, 0);
            for (double x = 0; x <= W; x += 4)
                cairo_line_to(cr, x, 290 + 10 * std::sin(kTau * 11 * x / W));
            cairo_line_to(cr, W, 0);
            cairo_close_path(cr);
            // The clip holds the area above a wavy line near y 290. Filling the far range again in
            // the accent colour then whitens only the peaks that rise past that line, and the caps
            // follow the rock's outline exactly.
            cairo_clip(cr);
            fillRidge(pen, far, W, H, pal.accent, pal.accent.darker(0.08));
            // Drops the clip. Without this the foothills and trees below would be cut off at the
            // snow line.
            pen.restore();
            fillRidge(pen, Ridge{470, {{4, 45, 2.0}, {7, 25, 0.6}, {13, 8, 1.1}}}, W, H, pal.mid,
                      pal.mid.darker(0.2), 3);
            // One tree per slot of about 29 pixels, shifted by up to 8, so the row looks irregular
            // but has no large gaps.
            for (int i = 0; i < 70; ++i) {
                const double x = i * W / 70.0 + rng.range(-8, 8);
                const double by = 600 + rng.range(-10, 10), h = rng.range(60, 110);
                wrapped(x, W, 40, [&](double xx) { conifer(pen, xx, by, h, pal.near); });
            }
            fillRidge(pen, Ridge{610, {{6, 14, 0.0}, {11, 6, 1.0}}}, W, H, pal.ground, pal.ground.darker(0.2),
                      3);
            break;
        }
        case 2: {  // forest: three depths of conifers
            fillRidge(pen, Ridge{430, {{3, 30, 0.5}, {8, 12, 1.5}}}, W, H, pal.far, pal.far.darker(0.1));
            const Rgba rows[3] = {pal.far.darker(0.15), pal.mid, pal.near};
            // Each nearer row has 12 more trees, stands 55 lower and grows 30 taller: 40, 52 and
            // 64 trees at 500, 555 and 610.
            for (int row = 0; row < 3; ++row) {
                const int n = 40 + row * 12;
                for (int i = 0; i < n; ++i) {
                    const double x = (i + 0.5) * W / n + rng.range(-10, 10);
                    const double base = 500 + row * 55;
                    const double h = rng.range(140, 210) + row * 30;
                    wrapped(x, W, 60, [&](double xx) {
                        // One tree in five is round. Adding row moves the pattern along by one
                        // tree per row, so the round ones do not line up in depth.
                        if ((i + row) % 5 == 0) {
                            roundTree(pen, xx, base, h * 0.8, rows[row].lighter(0.1));
                        } else {
                            conifer(pen, xx, base, h, rows[row]);
                        }
                    });
                }
            }
            fillRidge(pen, Ridge{640, {{5, 10, 0.0}, {9, 5, 2.0}}}, W, H, pal.ground, pal.ground.darker(0.2),
                      3);
            break;
        }
        case 3: {  // city: far towers, near houses with lit windows
            for (int layer = 0; layer < 2; ++layer) {
                double x = 0;
                while (x < W) {
                    const double w = rng.range(70, 150) * (layer ? 1.2 : 1.0);
                    const double h = layer ? rng.range(150, 280) : rng.range(220, 420);
                    // Trims the last building to end exactly at the right edge, so none crosses
                    // the seam and wrapped() is not needed. At x = 1980 a width of 120 becomes 68,
                    // and the loop ends.
                    const double wAdj = std::min(w, W - x);
                    const double top = 640 - h;
                    const Rgba c = layer ? pal.mid : pal.far;
                    pen.roundRect(x + 2, top, wAdj - 4, h + 60, layer ? 6 : 3);
                    pen.shape(c, layer ? 3 : 0, top, 700);
                    for (double wy = top + 18; wy < 620; wy += 28) {
                        // The limit keeps at least 10 pixels of wall to the right of a 12 wide
                        // window. A building 100 wide gets columns at 14, 38 and 62; one trimmed
                        // to 36 or less gets none.
                        for (double wx = x + 14; wx < x + wAdj - 22; wx += 24) {
                            // Takes one random number per window whether lit or not, so changing
                            // the window grid also changes the buildings that follow.
                            const bool lit = rng.uniform() < (layer ? 0.35 : 0.2);
                            pen.roundRect(wx, wy, 12, 16, 2);
                            pen.fill(lit ? pal.accent.alpha(layer ? 1 : 0.7) : c.darker(0.25).alpha(0.8));
                        }
                    }
                    x += wAdj;
                }
            }
            fillRidge(pen, Ridge{650, {{4, 4, 0.0}}}, W, H, pal.near, pal.near.darker(0.2), 3);
            break;
        }
        default: {  // farm: rolling fields, barns, a windmill
            fillRidge(pen, Ridge{450, {{2, 40, 0.3}, {5, 18, 1.2}}}, W, H, pal.far, pal.far.darker(0.1));
            fillRidge(pen, Ridge{520, {{3, 30, 2.3}, {7, 12, 0.2}}}, W, H, pal.mid, pal.mid.darker(0.15), 3);
            // field furrows on the golden hills
            for (int i = 0; i < 60; ++i) {
                // The last furrow starts near 2014 and leans 30 to the right, ending just inside
                // 2048, so the furrows need no wrapping.
                const double x = i * W / 60.0;
                pen.line(x, 560, x + 30, 660, pal.mid.darker(0.2).alpha(0.5), 3);
            }
            for (int b = 0; b < 3; ++b) {
                // Barns start at 300, 980 and 1660. With its silo a barn is 164 wide, so the last
                // ends at 1824, clear of the edge.
                const double x = 300 + b * 680;
                pen.poly({{x, 520}, {x + 60, 480}, {x + 120, 520}, {x + 120, 610}, {x, 610}});
                pen.shape(pal.accent, 3);
                pen.roundRect(x + 45, 560, 30, 50, 3);
                pen.fill(pal.accent.darker(0.4));
                pen.line(x + 45, 560, x + 75, 610, hex(0xffffff, 0.8), 3);
                pen.line(x + 75, 560, x + 45, 610, hex(0xffffff, 0.8), 3);
                pen.roundRect(x + 130, 470, 34, 140, 14);
                pen.shape(hex(0xb8c0c8), 3);
            }
            {
                const double x = 1300, y = 420;
                pen.poly({{x - 18, 600}, {x - 8, y}, {x + 8, y}, {x + 18, 600}});
                pen.shape(hex(0xf2ead8), 3);
                for (int k = 0; k < 4; ++k) {
                    // The saved state is restored for each sail; otherwise the moves and turns
                    // would pile up and the sails would leave the hub.
                    pen.save();
                    pen.translate(x, y);
                    pen.rotate(k * M_PI / 2 + 0.3);
                    pen.roundRect(0, -7, 80, 14, 4);
                    pen.shape(hex(0xe0d2b0), 2);
                    pen.restore();
                }
            }
            for (int i = 0; i < 30; ++i) {
                const double x = i * W / 30.0 + 20;
                const double h = rng.range(60, 90);
                // The ground ridge painted after this loop runs within 6 pixels of y 640, the line
                // the trunks stand on.
                wrapped(x, W, 60, [&](double xx) { roundTree(pen, xx, 640, h, pal.near); });
            }
            fillRidge(pen, Ridge{640, {{6, 6, 0.5}}}, W, H, pal.ground, pal.ground.darker(0.2), 3);
            break;
        }
    }
    return img;
}

// A transition patch: a wide mass of landscape that hides the seam between two
// panoramas. The seam passes under patch x = 1024.
Image patch(int type) {
    const int W = 1400, H = 650;
    Image img(W, H);
    Pen pen(img);
    Rng rng(2000 + type);
    // Paints the hill that each patch type starts from, between x 380 and 1390, so it covers the
    // seam at 1024 with room on both sides. top is roughly the height of its crest.
    auto mass = [&](const Rgba& c, double top) {
        cairo_t* cr = pen.cr();
        cairo_new_path(cr);
        cairo_move_to(cr, 380, H);
        for (double x = 380; x <= 1390; x += 5) {
            const double t = (x - 380) / 1010.0;
            // The sine is 0 at both ends and 1 in the middle. The power 0.6 makes the flanks steep
            // and the crest broad: a quarter of the way in, the hill already has about 81 percent
            // of its height. t must stay within 0 to 1, because a negative sine has no real 0.6th
            // power. The last term adds a ripple of 12 pixels.
            const double y = H - (H - top) * std::pow(std::sin(t * M_PI), 0.6) + 12 * std::sin(x * 0.05);
            cairo_line_to(cr, x, y);
        }
        cairo_line_to(cr, 1390, H);
        cairo_close_path(cr);
        pen.shape(c, 3, top, H);
    };
    switch (type) {
        case 0: {  // "04": a green hill with a lone windmill of stone
            mass(hex(0x6fa35a), 190);
            pen.poly({{990, 260}, {1010, 80}, {1040, 80}, {1060, 260}});
            pen.shape(hex(0xd8cdb8), 3);
            for (int k = 0; k < 4; ++k) {
                pen.save();
                // The hub lies almost on the seam at x 1024, so the tower and its sails stand
                // right over the join.
                pen.translate(1025, 90);
                pen.rotate(k * M_PI / 2 + 0.6);
                pen.roundRect(0, -8, 110, 16, 5);
                pen.shape(hex(0xf0e6cc), 2);
                pen.restore();
            }
            break;
        }
        case 1: {  // "03": a rocky outcrop
            mass(hex(0x9a8f86), 150);
            for (int i = 0; i < 14; ++i) {
                // r scales the whole five-point outline, and later rocks overlap earlier ones in
                // the order drawn.
                const double x = rng.range(520, 1300), y = rng.range(280, 600), r = rng.range(30, 70);
                pen.blob({{x - r, y},
                          {x - r * 0.4, y - r * 0.8},
                          {x + r * 0.6, y - r * 0.6},
                          {x + r, y + r * 0.2},
                          {x, y + r * 0.6}});
                pen.shape(hex(0xb0a69c), 3);
            }
            break;
        }
        case 2: {  // "02": a row of tall poplars
            mass(hex(0x5f8f4f), 330);
            for (int i = 0; i < 11; ++i) {
                const double x = 560 + i * 70 + rng.range(-10, 10);
                const double h = rng.range(420, 560);
                // The centre is set so that each tree's foot stays at 610 whatever its height: 420
                // tall reaches up to 190, and 560 tall up to 50.
                pen.ellipse(x, H - h / 2 - 40, 38, h / 2);
                pen.shape(hex(0x3f7a45).lighter(rng.range(0, 0.15)), 3);
            }
            break;
        }
        default: {  // "01": a leafy grove
            mass(hex(0x5a8a4a), 300);
            // every crown stays over the hill, which ends 10 points short of the picture's edge
            for (int i = 0; i < 9; ++i) {
                const double x = 540 + i * 85 + rng.range(-15, 15), base = H - 60;
                const double h = rng.range(300, 420);
                // The trunk starts halfway up, behind the crown, and runs 60 past base to the
                // bottom of the picture.
                pen.rect(x - 10, base - h * 0.5, 20, h * 0.5 + 60);
                pen.fill(hex(0x6b4a32));
                std::vector<Pen::Disc> crown;
                for (int k = 0; k < 4; ++k) {
                    const double r = rng.range(60, 90);
                    // Holds the disc's right side at 1384 or less, which leaves room for the
                    // outline before the hill ends at 1390. For r = 90 the centre may go no
                    // further than 1294.
                    const double cx = std::min(x + rng.range(-60, 60), 1384 - r);
                    const double cy = base - h * 0.6 + rng.range(-80, 60);
                    crown.push_back({cx, cy, r});
                }
                // The four discs are handed over together so they form one crown, in one of three
                // shades chosen by i % 3.
                pen.discs(crown, hex(0x4f8f4a).lighter(0.06 * (i % 3)), 3);
            }
            break;
        }
    }
    return img;
}

Image sky() {
    const int W = 2048, H = 768;
    Image img(W, H);
    Pen pen(img);
    pen.rect(0, 0, W, H);
    pen.fillV(hex(0x6fb6ef), hex(0xdff1fb), 0, 620);
    // soft haze bands, periodic over the width
    for (int b = 0; b < 3; ++b) {
        cairo_t* cr = pen.cr();
        cairo_new_path(cr);
        cairo_move_to(cr, 0, H);
        for (double x = 0; x <= W; x += 8) {
            // 2 + b gives two, three and four whole waves, so each band meets itself at the seam;
            // the phase b keeps their crests apart.
            cairo_line_to(cr, x, 420 + b * 60 + 18 * std::sin(kTau * (2 + b) * x / W + b));
        }
        cairo_line_to(cr, W, H);
        cairo_close_path(cr);
        // Each band is filled to the bottom, so the whitening adds up: below the third band it is
        // 1 - 0.88 cubed, about 32 percent.
        pen.fill(hex(0xffffff, 0.12));
    }
    return img;
}

Image leaf(int k) {
    Image img(34, 24);
    Pen pen(img);
    const Rgba colors[8] = {hex(0x8cc63f), hex(0x5fae4a), hex(0xe0a030), hex(0xd0602a),
                            hex(0xb8c84a), hex(0xe8c24a), hex(0x9a6a3a), hex(0x6fbf8a)};
    // k counts from 1. Leaf 8 takes the last colour and 9 would start again, but 0 would index
    // before the array.
    const Rgba c = colors[(k - 1) % 8];
    // Puts the origin at the centre of the 34 x 24 picture, so the shape and its midrib turn
    // together about the middle.
    pen.translate(17, 12);
    pen.rotate(k * 0.4);
    if (k % 2) {
        pen.blob({{-14, 0}, {-4, -8}, {12, -3}, {14, 0}, {4, 7}});
    } else {
        pen.ellipse(0, 0, 13, 7);
    }
    pen.shape(c, 2);
    pen.line(-12, 0, 12, 0, c.darker(0.35), 1.5);
    return img;
}

Image titleBackground() {
    Image img(1024, 768);
    Pen pen(img);
    pen.rect(0, 0, 1024, 768);
    pen.fillV(hex(0x5aa8e8), hex(0xfbe9c8), 0, 640);
    pen.circle(560, 330, 120);
    pen.fillRadial(hex(0xfff3b0, 0.9), hex(0xfff3b0, 0), 560, 330, 220);
    pen.circle(560, 330, 62);
    pen.shape(hex(0xffd860), 0);
    cloudShape(pen, 60, 270, 260, hex(0xffffff, 0.85));
    cloudShape(pen, 600, 330, 200, hex(0xffffff, 0.7));
    fillRidge(pen, Ridge{520, {{1, 40, 0.5}, {3, 20, 2.0}}}, 1024, 768, hex(0x8fb8a0), hex(0x6f9a86));
    fillRidge(pen, Ridge{600, {{1, 30, 2.5}, {2, 14, 0.7}}}, 1024, 768, hex(0x7fbf5a), hex(0x5a9a45), 3);
    fillRidge(pen, Ridge{690, {{2, 8, 1.0}, {5, 4, 0.3}}}, 1024, 768, hex(0x5f9f40), hex(0x3f7a30), 3);
    // a tree on the left with the raven on a branch
    pen.poly({{170, 700}, {200, 450}, {232, 450}, {262, 700}});
    pen.shape(hex(0x7a5234), 3);
    pen.line(215, 470, 330, 400, hex(0x7a5234), 16);
    std::vector<Pen::Disc> crown;
    for (int i = 0; i < 7; ++i)
        crown.push_back({140.0 + i * 40, 370.0 + (i % 2) * 40 - (i == 3) * 50, 70});
    crown.push_back({200, 300, 60});
    crown.push_back({290, 310, 55});
    pen.discs(crown, hex(0x4f9a48), 3);
    // Painted after the crown, which would otherwise hide it. At the raven's x of 360 this branch
    // lies at about y 465, some 45 below the bird's cy.
    pen.line(230, 455, 420, 470, hex(0x7a5234), 14);
    BirdPose p;
    p.cx = 360;
    p.cy = 420;
    p.fold = 1;
    p.wing = 30;
    pen.save();
    pen.translate(0, 0);
    drawBird(pen, p, ravenColors());
    pen.restore();
    // title lettering (the logo; no text field stands here)
    pen.text("Nimbrel", 400, 150, 120, hex(0xffffff), "Comfortaa", true, 14, hex(0x2a2f4a));
    pen.text("fly far, eat well, find a mate", 400, 235, 30, hex(0x2a2f4a), "Comfortaa", true);
    // the best-score badge: the score's text field (x 610 to 940, y 50 to 150, right-aligned)
    // stands on a plate that says what the number is and that it opens the table
    pen.roundRect(662, 66, 296, 70, 24);
    pen.fill(hex(0x000000, 0.18));
    pen.roundRect(658, 60, 296, 70, 24);
    // The true argument goes with the stroke on the next line, which outlines this same plate
    // without a new path.
    pen.fill(hex(0xfff8ea, 0.92), true);
    pen.stroke(hex(0x2a2f4a, 0.35), 3);
    // The ribbon runs from y 40 to 72 and overlaps the plate's top edge at 60, so it has to come
    // after the plate.
    pen.roundRect(676, 40, 170, 32, 16);
    pen.shape(hex(0x2f8fd8), 2.5);
    pen.text("BEST SCORE", 772, 56, 16, hex(0xffffff), "Comfortaa", true);
    // a little cup at the ribbon's start
    pen.poly({{686, 47}, {704, 47}, {701, 58}, {689, 58}});
    pen.fill(hex(0xffd24a));
    pen.rect(693, 58, 4, 5);
    pen.rect(688, 63, 14, 3);
    pen.fill(hex(0xffd24a));
    return img;
}

}  // namespace

Image drawForegroundTile(bool grass, int index) {
    const int W = 256, H = 100;
    Image img(W, H);
    Pen pen(img);
    // Grass and ground tiles use separate seed ranges, 301 to 308 and 401 to 408 for the indices 1
    // to 8.
    Rng rng((grass ? 300 : 400) + index);
    const Rgba soil = grass ? hex(0x5f9a3a) : hex(0x8a6a45);
    const Rgba top = grass ? hex(0x7fbf4a) : hex(0x9f8a50);
    // the band surface: periodic over the tile width so tiles join seamlessly
    cairo_t* cr = pen.cr();
    cairo_new_path(cr);
    cairo_move_to(cr, 0, H);
    // 1 + index % 3 gives one to three whole waves, so a tile's left and right edges share the
    // height 26 + 3 sin(index). The step of 2 lands on 256 exactly.
    for (double x = 0; x <= W; x += 2)
        cairo_line_to(cr, x, 26 + 3 * std::sin(kTau * x / W * (1 + index % 3) + index));
    cairo_line_to(cr, W, H);
    cairo_close_path(cr);
    pen.fillV(top, soil.darker(0.25), 20, H);
    // pebbles or clover, kept off the edges
    for (int i = 0; i < 12; ++i) {
        // At most a pebble is 11.2 wide to each side, less than the margin of 14, so none is cut
        // where tiles meet. Starting at y 44 keeps them below the surface, which goes no lower
        // than 29.
        const double x = rng.range(14, W - 14), y = rng.range(44, 92), r = rng.range(3, 8);
        pen.ellipse(x, y, r * 1.4, r);
        pen.fill(grass ? hex(0x9fd06a, 0.6) : hex(0xc8b48a, 0.8));
    }
    // blades and tufts along the surface
    const int blades = grass ? 46 : 18;
    for (int i = 0; i < blades; ++i) {
        const double x = (i + 0.5) * W / blades;
        // Repeats the surface formula and adds 2, so the blades are rooted just under the edge.
        // Change both together, or the blades will float or sink.
        const double baseY = 26 + 3 * std::sin(kTau * x / W * (1 + index % 3) + index) + 2;
        const double h =
            grass ? 10 + 14 * std::fabs(std::sin(i * 1.7 + index)) : 6 + 6 * std::fabs(std::sin(i * 2.3));
        const double lean = 4 * std::sin(i * 0.9 + index);
        // Grass blades are 10 to 24 tall and ground tufts 6 to 12. The tallest blade on the
        // highest crest still ends at y 1, inside the tile.
        pen.poly({{x - 3, baseY}, {x + lean, baseY - h}, {x + 3, baseY}});
        pen.fill(grass ? hex(0x8fd050) : hex(0x7fa84a));
    }
    pen.line(0, H - 1, W, H - 1, soil.darker(0.4), 2);
    return img;
}

Image drawNearTile(int type, int index) {
    // Grass is 512 x 150, pond 256 x 150 and corn 512 x 190; any type other than 0 or 1 is drawn
    // as corn.
    const int W = type == 1 ? 256 : 512;
    const int H = type == 2 ? 190 : 150;
    Image img(W, H);
    Pen pen(img);
    // Ten seeds are set aside per type, so types share no seed as long as index stays between 0
    // and 9.
    Rng rng(500 + type * 10 + index);
    cairo_t* cr = pen.cr();
    if (type == 0) {  // grass field
        cairo_new_path(cr);
        cairo_move_to(cr, 0, H);
        for (double x = 0; x <= W; x += 4)
            cairo_line_to(cr, x, 40 + 8 * std::sin(kTau * 2 * x / W + index));
        cairo_line_to(cr, W, H);
        cairo_close_path(cr);
        pen.fillV(hex(0x9ccf5a), hex(0x5f9a3a), 30, H);
        for (int i = 0; i < 26; ++i) {
            // Flowers keep 20 from the sides, so none is cut at a join, and start at y 60, below
            // the lowest dip of the surface at 48.
            const double x = rng.range(20, W - 20), y = rng.range(60, 130);
            pen.circle(x, y, 4);
            pen.fill(i % 2 ? hex(0xffffff, 0.9) : hex(0xffe060, 0.9));
        }
        for (int i = 0; i < 64; ++i) {
            // by follows the surface wave drawn above, 4 pixels deeper, so it has to change along
            // with that wave.
            const double x = (i + 0.5) * W / 64, by = 40 + 8 * std::sin(kTau * 2 * x / W + index) + 4;
            pen.poly({{x - 3, by}, {x + 2 * std::sin(i), by - 14 - 6 * std::sin(i * 1.3)}, {x + 3, by}});
            pen.fill(hex(0xa8d86a));
        }
    } else if (type == 1) {  // pond weeds: water with reeds and lily pads
        pen.rect(0, 50, W, H - 50);
        pen.fillV(hex(0x7fc4d8), hex(0x4f8fb0), 50, H);
        for (int i = 0; i < 4; ++i) {
            const double y = 62 + i * 20;
            // Each ripple begins at 10 or later and ends at 240 or earlier, so none breaks off at
            // the tile's edge.
            pen.line(10 + i * 30, y, W - 40 + i * 8, y, hex(0xffffff, 0.35), 2);
        }
        for (int i = 0; i < 5; ++i) {
            const double x = 20 + i * 52 + rng.range(-6, 6);
            pen.line(x, H, x + rng.range(-8, 8), 12 + rng.range(0, 30), hex(0x4f8a3a), 5);
            pen.roundRect(x - 4, 20 + rng.range(0, 20), 9, 26, 4);
            pen.fill(hex(0x7a5234));
        }
        for (int i = 0; i < 3; ++i) {
            // Pads stay between x 6 and 234, clear of the joins. They are painted after the reeds
            // and so lie in front of the stems.
            const double x = 40 + i * 80 + rng.range(-10, 10), y = 90 + rng.range(0, 40);
            pen.ellipse(x, y, 24, 8);
            pen.shape(hex(0x6fb04a), 2);
        }
    } else {  // corn: rows of tall stalks
        cairo_new_path(cr);
        pen.rect(0, 150, W, H - 150);
        pen.fill(hex(0x8a7a3a));
        for (int i = 0; i < 24; ++i) {
            // The corn takes nothing from rng; index only shifts the sine that sets the stalk
            // tops, between y 20 and 38.
            const double x = (i + 0.5) * W / 24, top = 20 + 18 * std::fabs(std::sin(i * 1.9 + index));
            pen.line(x, H, x, top, hex(0x6f9a3a), 5);
            for (int l = 0; l < 3; ++l) {
                // Leaves alternate sides, left for l = 0 and 2 and right for l = 1, at 30, 68 and
                // 106 below the top.
                const double y = top + 30 + l * 38, d = (l % 2 ? 1 : -1) * 18;
                pen.poly({{x, y}, {x + d, y - 14}, {x + d * 1.2, y - 10}, {x, y + 6}});
                pen.fill(hex(0x86b84a));
            }
            pen.roundRect(x - 5, top + 50, 10, 26, 5);
            pen.shape(hex(0xf0c84a), 1.5);
        }
    }
    return img;
}

Atlas buildLayer2Atlas() {
    Atlas atlas("Layer2Image", "Layer2XML");
    // Gradients and soft bands only: stored at half size, drawn filtered at its whole size.
    atlas.addReduced("sky_background", sky(), 2);
    atlas.add("BCG 02", titleBackground());
    // Starts at 1 because leaf() picks its colour with k - 1.
    for (int k = 1; k <= 8; ++k)
        atlas.add("Leaf" + std::to_string(k), leaf(k));
    return atlas;
}

// Sheet 0 holds the first three panoramas and any other number gives the second sheet. The number
// in a name is not the panorama's kind: "01_city" is kind 3 and "05_forest" is kind 2.
Atlas buildLayer3Sheet(int sheet) {
    if (sheet == 0) {
        Atlas atlas("Layer3Image1", "Layer3XML1", Atlas::Paging::OnePerPage);
        atlas.add("02_garbage_dump", panorama(0));
        atlas.add("04_mountains", panorama(1));
        atlas.add("05_forest", panorama(2));
        return atlas;
    }
    Atlas atlas("Layer3Image2", "Layer3XML2", Atlas::Paging::OnePerPage);
    atlas.add("01_city", panorama(3));
    atlas.add("03_farm", panorama(4));
    // This patch is stored with the second panorama sheet; the other three are in
    // buildPatchSheet().
    atlas.add("04", patch(0));
    return atlas;
}

// Patch names count down as the type counts up: type 1 is "03", 2 is "02" and 3 is "01".
Atlas buildPatchSheet() {
    Atlas atlas("PatchSheetImage", "PatchSheetXML");
    atlas.add("03", patch(1));
    atlas.add("02", patch(2));
    atlas.add("01", patch(3));
    return atlas;
}

}  // namespace nimbrel::assets
