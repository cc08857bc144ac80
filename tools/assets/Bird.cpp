#include "Bird.h"

#include <algorithm>
#include <cmath>

namespace nimbrel::assets {

namespace {
constexpr double kDeg = M_PI / 180.0;

// The wing as seen from the side, lying along +x before it is turned to its
// elevation: a rounded arm and five finger feathers fanning out at its tip.
void drawWing(Pen& pen, double elevation, double fold, const Rgba& body, const Rgba& rim, double shade) {
    const Rgba c = body.darker(shade);
    const double L = 98 * (1 - 0.45 * fold);
    const double w = 30 * (1 - 0.3 * fold);
    pen.save();
    // A wing points backwards (to -x) and upwards with its elevation.
    pen.rotate(M_PI + elevation * kDeg);
    pen.scale(1, -1);
    // finger feathers first, so the arm covers their roots
    for (int i = 0; i < 5; ++i) {
        const double t = i / 4.0;
        pen.save();
        pen.translate(L * 0.62, -w * 0.25 + t * w * 0.7);
        pen.rotate((-0.25 + 0.22 * t) * (1 - fold));
        pen.roundRect(0, -5, L * (0.42 - 0.06 * t), 11, 5.5);
        pen.shape(c.darker(0.06 * i), 2.5);
        pen.restore();
    }
    pen.blob({{0, -w * 0.5},
              {L * 0.35, -w * 0.62},
              {L * 0.72, -w * 0.4},
              {L * 0.78, w * 0.2},
              {L * 0.5, w * 0.6},
              {L * 0.15, w * 0.55}},
             0.9);
    pen.shape(c, 3.0);
    // covert feathers: a lighter band along the arm
    pen.roundRect(8, -w * 0.38, L * 0.5, 10, 5);
    pen.fill(rim.alpha(0.5));
    pen.restore();
}
}  // namespace

BirdColors ravenColors() {
    return {hex(0x2a2f4a), hex(0x56608f), hex(0x3b3b45), hex(0x4d4d58), hex(0xffffff)};
}
BirdColors mateColors() {
    return {hex(0x3b2f52), hex(0x8a72b8), hex(0x40384a), hex(0x55505f), hex(0xfff6e6)};
}

void drawBird(Pen& pen, const BirdPose& q, const BirdColors& c) {
    pen.save();
    pen.translate(q.cx, q.cy);
    pen.rotate(q.roll * kDeg);
    const double sy = 1 - 0.18 * q.squash, sx = 1 + 0.12 * q.squash;

    // Legs first: the torso covers their tops.
    if (q.legsDown) {
        for (int leg = 0; leg < 2; ++leg) {
            const double phase = q.stride + leg * M_PI;
            const double hipX = -4 + leg * 12;
            const double footX = hipX + 9 * std::sin(phase);
            const double lift = std::max(0.0, -std::cos(phase)) * 6 * (q.stride != 0 ? 1 : 0);
            const double footY = 43 - lift - q.crouch * 8;
            const double kneeX = (hipX + footX) / 2 + 6, kneeY = 20 + (footY - 20) * 0.45 + q.crouch * 4;
            const Rgba lc = leg == 0 ? c.legs.darker(0.25) : c.legs;
            pen.save();
            cairo_t* cr = pen.cr();
            cairo_new_path(cr);
            cairo_move_to(cr, hipX, 16);
            cairo_line_to(cr, kneeX, kneeY);
            cairo_line_to(cr, footX, footY);
            pen.stroke(lc, 5);
            pen.line(footX - 7, footY, footX + 10, footY + 1, lc, 4);
            pen.line(footX, footY, footX - 3, footY + 3, lc, 3);
            pen.restore();
        }
    }

    pen.save();
    pen.rotate(q.tilt * kDeg);
    pen.scale(sx, sy);

    // far wing, behind the body
    pen.save();
    pen.translate(6, -14);
    drawWing(pen, q.wing + 10, q.fold, c.body, c.rim, 0.35);
    pen.restore();

    // tail fan: three rounded feathers
    for (int f = 0; f < 3; ++f) {
        pen.save();
        pen.translate(-30, 4);
        pen.rotate(M_PI + (f - 1) * 0.16);
        pen.roundRect(0, -9, 70 - 6 * std::abs(f - 1), 18, 9);
        pen.shape(c.body.darker(0.1 + 0.06 * f), 3.0);
        pen.restore();
    }

    // torso
    pen.ellipse(0, 0, 46, 31);
    pen.shape(c.body, 3.0, -31, 31);
    // belly sheen
    pen.ellipse(4, 10, 30, 14);
    pen.fill(c.rim.alpha(0.22));

    // head, dipped towards the ground when eating
    pen.save();
    pen.translate(34, -12);
    pen.rotate(q.headDip * 70 * kDeg);
    pen.translate(16, -14);
    pen.circle(0, 0, 23);
    pen.shape(c.body, 3.0, -23, 23);
    // beak: upper and lower halves open by beakOpen
    const double open = q.beakOpen * 9;
    pen.poly({{16, -8}, {48, -1 - open * 0.3}, {18, 3}});
    pen.shape(c.beak, 2.5);
    pen.poly({{16, 3}, {42, 5 + open}, {17, 10}});
    pen.shape(c.beak.darker(0.15), 2.5);
    // eye
    if (q.dazed) {
        pen.line(0, -9, 10, 1, c.eye, 3.5);
        pen.line(10, -9, 0, 1, c.eye, 3.5);
    } else {
        pen.circle(5, -5, 8);
        pen.fill(c.eye);
        pen.circle(7, -5, 4.5);
        pen.fill(hex(0x141622));
        pen.circle(8.5, -6.8, 1.6);
        pen.fill(hex(0xffffff));
    }
    pen.restore();

    // near wing, in front of the body
    pen.save();
    pen.translate(-2, -10);
    drawWing(pen, q.wing, q.fold, c.body, c.rim, 0.0);
    pen.restore();

    pen.restore();  // tilt

    if (q.dazed) {
        for (int i = 0; i < 3; ++i) {
            const double a = i * 2.1 + q.squash;
            const double x = 40 + 26 * std::cos(a), y = -58 + 8 * std::sin(a);
            Poly star;
            for (int k = 0; k < 10; ++k) {
                const double r = k % 2 ? 3.5 : 8.5, t = k * M_PI / 5 - M_PI / 2;
                star.push_back({x + r * std::cos(t), y + r * std::sin(t)});
            }
            pen.poly(star);
            pen.shape(hex(0xffd84a), 2);
        }
    }
    pen.restore();
}

}  // namespace nimbrel::assets
