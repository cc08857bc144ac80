// The raven atlas: raven clips, cat clips, the invisible legs probe and the
// foreground ground tiles.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Bird.h"
#include "Scenery.h"

namespace nimbrel::assets {

namespace {

// All the raven clips share this canvas through ravenFrame, so the y values the clips set, such as
// 125, are measured in it.
constexpr int kRavenW = 260, kRavenH = 210;

Image ravenFrame(const BirdPose& pose) {
    Image img(kRavenW, kRavenH);
    Pen pen(img);
    drawBird(pen, pose, ravenColors());
    return img;
}

// Wing elevation over a full beat of n frames: down from high to level at frame 10
// (the glide pose the game holds), on down, and back up to the start.
double beatAngle(int i, int n) {
    // Falls 5.2 degrees a frame, from 60 at frame 0 to 8 at frame 10. A clip shorter than 12
    // frames never leaves this line.
    if (i <= 10) return 60.0 - 52.0 * i / 10.0;
    // Only i > 10 gets here, and callers keep i below n, so rest is at least 1 and the division is
    // sound. With n = 20, rest is 9 and t runs from 1/9 at frame 11 to 1 at frame 19.
    const int rest = n - 11;
    const double t = static_cast<double>(i - 10) / rest;
    // The two pieces meet at -48 when t is 0.35, and the second ends at 60, so the last frame has
    // the same wing angle as frame 0.
    if (t < 0.35) return 8.0 - 56.0 * (t / 0.35);
    return -48.0 + 108.0 * ((t - 0.35) / 0.65);
}

std::vector<Image> flightClip(double tilt, int n) {
    std::vector<Image> frames;
    for (int i = 0; i < n; ++i) {
        BirdPose p;
        p.legsDown = false;
        p.tilt = tilt;
        p.wing = beatAngle(i, n);
        // Dividing by n rather than n - 1 makes the bob close on itself when the clip loops. With
        // n = 20 it reads 128 at frame 5 and 122 at frame 15.
        p.cy = 125 + std::sin(i * 2 * M_PI / n) * 3;
        frames.push_back(ravenFrame(p));
    }
    return frames;
}

std::vector<Image> diveClip(double foldFrom, double foldTo, int n) {
    std::vector<Image> frames;
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 lets the last frame land exactly on foldTo, so six frames step by 0.2.
        // The test avoids 0 / 0 for a single frame.
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0;
        BirdPose p;
        p.legsDown = false;
        p.tilt = 25;
        p.fold = foldFrom + (foldTo - foldFrom) * t;
        p.wing = 20 + 15 * p.fold + (foldFrom == foldTo ? 4 * std::sin(i * M_PI) : 0);
        frames.push_back(ravenFrame(p));
    }
    return frames;
}

// Cat, facing right, in a 240 x 120 frame; the body lies over x 59..186, y 40..105.
struct CatPose {
    // stride is a phase in radians and lift is in pixels. The others are factors that drawCat
    // scales: crouch 1 lowers the back by 10, paw 1 raises the front feet by 40. The clips keep
    // them within 0 to 1, except tail, which swings from -1 to 1.
    double stride = 0, crouch = 0, lift = 0, stretch = 0, paw = 0, mouth = 0, tail = 0;
};

// Paints from back to front: the body covers the tail root and the leg tops, and the head covers
// the front of the body. Reordering the parts would expose their joints.
void drawCat(Pen& pen, const CatPose& q) {
    const Rgba fur = hex(0xe3893a), dark = hex(0xb8612a), cream = hex(0xfbe3c4);
    pen.save();
    pen.translate(0, -q.lift);
    // Only the back moves when crouching; the belly stays at 100. Tail and head are placed from
    // bodyTop, so they sink along with it.
    const double bodyTop = 44 + q.crouch * 10, bodyBot = 100;
    // tail
    cairo_t* cr = pen.cr();
    cairo_new_path(cr);
    cairo_move_to(cr, 66, bodyTop + 18);
    cairo_curve_to(cr, 30, bodyTop + 10 - q.tail * 10, 14, bodyTop - 20, 26 + q.tail * 8, bodyTop - 34);
    // The wide dark stroke goes under a 12 wide one on the same curve, which leaves an edge of 2.5
    // on each side. The legs get their outline the same way, 15 under 10.
    pen.stroke(dark.darker(0.3), 17);
    cairo_new_path(cr);
    cairo_move_to(cr, 66, bodyTop + 18);
    cairo_curve_to(cr, 30, bodyTop + 10 - q.tail * 10, 14, bodyTop - 20, 26 + q.tail * 8, bodyTop - 34);
    pen.stroke(fur, 12);
    // legs (far pair darker)
    for (int leg = 0; leg < 4; ++leg) {
        const bool front = leg >= 2;
        // Legs 0 and 1 are the hind pair, 2 and 3 the front pair. The two legs of a pair are half
        // a cycle apart, and the front pair runs a quarter cycle ahead.
        const double ph = q.stride + (leg % 2) * M_PI + (front ? M_PI / 2 : 0);
        const double hx = front ? 168 : 82;
        const double reach = front ? q.stretch * 26 : -q.stretch * 20;
        const double fx = hx + 12 * std::sin(ph) + reach;
        // The foot rises only while cos(ph) is positive, which is when sin(ph) carries it forward;
        // on the way back it stays on the ground at 108.
        const double fy = 108 - std::max(0.0, std::cos(ph)) * 6 - (front ? q.paw * 40 : 0);
        pen.line(hx, bodyBot - 12, fx, fy, (leg % 2 ? fur : dark).darker(0.35), 15);
        pen.line(hx, bodyBot - 12, fx, fy, leg % 2 ? fur : dark, 10);
        pen.ellipse(fx + 3, fy, 8, 5);
        pen.fill(leg % 2 ? cream : cream.darker(0.15));
    }
    // body
    pen.roundRect(58 - q.stretch * 8, bodyTop, 130 + q.stretch * 16, bodyBot - bodyTop, 26);
    pen.shape(fur, 3.0, bodyTop, bodyBot);
    for (int s = 0; s < 4; ++s) {
        const double x = 85 + s * 24;
        pen.poly({{x, bodyTop + 1}, {x + 10, bodyTop + 1}, {x + 3, bodyTop + 22}});
        pen.fill(dark.alpha(0.8));
    }
    pen.ellipse(128, bodyBot - 10, 44, 10);
    pen.fill(cream.alpha(0.7));
    // head
    const double hx = 198 + q.stretch * 10, hy = bodyTop + 8;
    // Both ears come before the head ellipse, which hides their lower edges.
    pen.poly({{hx - 24, hy - 10}, {hx - 20, hy - 38}, {hx - 4, hy - 18}});
    pen.shape(fur, 2.5);
    pen.poly({{hx + 4, hy - 18}, {hx + 18, hy - 38}, {hx + 22, hy - 8}});
    pen.shape(fur, 2.5);
    pen.ellipse(hx, hy, 28, 23);
    pen.shape(fur, 3.0, hy - 23, hy + 23);
    pen.ellipse(hx + 12, hy + 8, 13, 9);
    pen.fill(cream);
    // eyes: narrowed and green, a hunter
    for (int e = 0; e < 2; ++e) {
        const double ex = hx - 6 + e * 17, ey = hy - 5;
        pen.ellipse(ex, ey, 6, 4.2);
        pen.fill(hex(0xb6e65a));
        pen.ellipse(ex + 1, ey, 1.6, 3.6);
        pen.fill(hex(0x1b1b1b));
    }
    pen.circle(hx + 20, hy + 4, 3.2);
    pen.fill(hex(0xd9576a));
    if (q.mouth > 0) {
        pen.ellipse(hx + 14, hy + 14, 8, 3 + 6 * q.mouth);
        pen.fill(hex(0x7a1f2b));
        pen.poly({{hx + 9, hy + 10}, {hx + 11, hy + 16}, {hx + 13, hy + 10}});
        pen.fill(hex(0xffffff));
    }
    // whiskers
    for (int w = -1; w <= 1; ++w)
        pen.line(hx + 22, hy + 6, hx + 40, hy + 2 + w * 6, hex(0xffffff, 0.8), 1.5);
    pen.restore();
}

// poseAt receives the frame and the frame count, so each clip can decide whether its motion wraps
// (i / n) or ends on its last frame (i / (n - 1)).
std::vector<Image> catClip(int n, auto poseAt) {
    std::vector<Image> frames;
    for (int i = 0; i < n; ++i) {
        Image img(240, 120);
        Pen pen(img);
        drawCat(pen, poseAt(i, n));
        frames.push_back(std::move(img));
    }
    return frames;
}

}  // namespace

Atlas buildRavenAtlas(const BodyLibrary& bodies) {
    Atlas atlas("RavenImage", "RavenXML");
    atlas.addFrames("FLIGHT/raven_fly_", flightClip(0, 20));
    // Stall: nose up, wings thrown forward as air brakes.
    {
        std::vector<Image> frames;
        for (int i = 0; i < 20; ++i) {
            BirdPose p;
            p.legsDown = true;
            p.tilt = -28;
            // The flight beat shifted up by 25: 85 at frame 0 and 33 at frame 10.
            p.wing = beatAngle(i, 20) + 25;
            frames.push_back(ravenFrame(p));
        }
        atlas.addFrames("STALL/raven_fly_stall_", std::move(frames));
    }
    // The three dive clips meet at fold 1, where Start ends, Dive holds and Stop begins, so the
    // wings do not jump between them.
    atlas.addFrames("DIVE/Start/raven_fly_dive_", diveClip(0, 1, 6));
    atlas.addFrames("DIVE/Dive/raven_fly_dive_", diveClip(1, 1, 4));
    atlas.addFrames("DIVE/Stop/raven_fly_dive_", diveClip(1, 0, 6));
    {
        std::vector<Image> frames;
        for (int i = 0; i < 12; ++i) {
            const double t = i / 11.0;
            BirdPose p;
            const double h = std::sin(t * M_PI);
            p.cy = 125 - 26 * h;
            // Crouches in the first and last two frames only, easing off as the body rises: 1 at
            // frame 0, about 0.72 at frame 1, then 0.
            p.crouch = i < 2 || i > 9 ? 1 - h : 0;
            p.wing = 20 + 45 * h;
            p.fold = 1 - h;
            p.tilt = -8 * h;
            frames.push_back(ravenFrame(p));
        }
        atlas.addFrames("HOP/raven_hop_v3_R_", std::move(frames));
    }
    {
        std::vector<Image> frames;
        for (int i = 0; i < 12; ++i) {
            BirdPose p;
            p.stride = i * 2 * M_PI / 12;
            p.fold = 1;
            p.wing = 30;
            // The absolute value gives two rises per stride cycle, one for each step. The tilt
            // below also runs at twice the stride for that reason.
            p.cy = 125 - std::abs(std::sin(p.stride)) * 3;
            p.tilt = 4 * std::sin(p.stride * 2);
            frames.push_back(ravenFrame(p));
        }
        atlas.addFrames("WALK/raven_walk_", std::move(frames));
    }
    {
        // Crash: impact, tumble, lying dazed (raw frame 13 is the game-over rest
        // pose), getting back up.
        std::vector<Image> frames;
        for (int i = 0; i < 16; ++i) {
            BirdPose p;
            p.fold = 0.6;
            // The clip begins and ends with the folded wings that WALK and EAT use.
            if (i == 0 || i == 15) {
                p.fold = 1;
                p.wing = 30;
            } else if (i <= 4) {
                p.squash = i / 4.0;
                p.wing = 70 - i * 10;
                p.dazed = true;
            } else if (i <= 8) {
                p.roll = (i - 4) * 14;
                p.cy = 125 + (i - 4) * 4;
                p.wing = 40;
                p.dazed = true;
                p.squash = 0.6;
            } else if (i <= 13) {
                // Continues from frame 8, which ended at roll 56 and cy 141, then sinks half a
                // pixel a frame to 143 at frame 13.
                p.roll = 56;
                p.cy = 141 + (i - 9) * 0.5;
                p.wing = 25;
                p.legsDown = false;
                p.dazed = true;
                p.squash = 0.5 + 0.1 * std::sin(i);
            } else {
                p.roll = 20;
                p.cy = 130;
                p.wing = 45;
                p.squash = 0.2;
            }
            frames.push_back(ravenFrame(p));
        }
        atlas.addFrames("HIT/raven_hit_", std::move(frames));
    }
    {
        std::vector<Image> frames;
        for (int i = 0; i < 10; ++i) {
            BirdPose p;
            p.fold = 1;
            p.wing = 30;
            // The positive half of the wave dips the head and the negative half opens the beak, so
            // the two take turns: frames 1 to 4 peck, frames 6 to 9 swallow.
            const double peck = std::sin(i * 2 * M_PI / 10);
            p.headDip = 0.5 + 0.5 * std::max(0.0, peck);
            p.beakOpen = peck < 0 ? -peck * 0.6 : 0;
            p.tilt = 14 * p.headDip;
            frames.push_back(ravenFrame(p));
        }
        atlas.addFrames("EAT/raven_eat_", std::move(frames));
    }

    // Cat clips.
    atlas.addFrames("Stalk/CatStalk_v1_R_0001", catClip(12, [](int i, int n) {
                        CatPose p;
                        p.stride = i * 2 * M_PI / n;
                        p.crouch = 0.5;
                        p.tail = std::sin(p.stride);
                        return p;
                    }));
    atlas.addFrames("Pounce/CatPounce_v1_R_0001", catClip(10, [](int i, int n) {
                        CatPose p;
                        // With ten frames t is i / 9, so frames 0 to 2 crouch and frames 3 to 9
                        // follow one arch of the sine through the leap.
                        const double t = static_cast<double>(i) / (n - 1);
                        p.crouch = t < 0.3 ? 1 : 0.2;
                        p.lift = t < 0.3 ? 0 : 28 * std::sin((t - 0.3) / 0.7 * M_PI);
                        p.stretch = t < 0.3 ? 0 : std::sin((t - 0.3) / 0.7 * M_PI);
                        p.mouth = p.stretch;
                        p.tail = 1;
                        return p;
                    }));
    atlas.addFrames("Attack/cat_attack", catClip(8, [](int i, int n) {
                        CatPose p;
                        p.paw = 0.5 + 0.5 * std::sin(i * 2 * M_PI / n);
                        p.mouth = 0.7 + 0.3 * std::cos(i * 2 * M_PI / n);
                        p.crouch = 0.2;
                        p.tail = std::sin(i * 2 * M_PI / n);
                        return p;
                    }));

    // The legs probe is never shown; it only has to be the probe's size.
    {
        const auto& legs = bodies.get("legs");
        double x0, y0, x1, y1;
        legs.extent(x0, y0, x1, y1);
        // The size comes from the far edges x1 and y1, measured from zero, and is rounded up so
        // that a fractional edge keeps its last pixel: 12.3 becomes 13.
        Image img(static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1)));
        Pen pen(img);
        pen.roundRect(0, 0, img.width(), img.height(), 5);
        pen.fill(hex(0xff4fa0, 0.5));
        atlas.add("legs", std::move(img));
    }

    // The number is part of the name and also feeds the tile's seed and surface wave. The fixed
    // "0" before it suits single digits only.
    for (int i = 1; i <= 8; ++i) {
        atlas.add("ground_0" + std::to_string(i), drawForegroundTile(false, i));
        atlas.add("grass_0" + std::to_string(i), drawForegroundTile(true, i));
    }
    return atlas;
}

}  // namespace nimbrel::assets
