// The raven drawn in one pose. Every raven, mate and flying-mate frame is a pose.
#pragma once

#include "Canvas.h"

namespace nimbrel::assets {

struct BirdPose {
    double cx = 143, cy = 125;  // torso centre in the frame
    double tilt = 0;            // body pitch in degrees, positive nose down
    double wing = 60;           // near-wing elevation in degrees (90 up, 0 back, negative down)
    double fold = 0;            // 0 open wing, 1 folded against the body
    bool legsDown = true;       // standing (true) or tucked for flight
    double stride = 0;          // walking phase in radians
    double crouch = 0;          // 0 upright, 1 crouched (hop take-off)
    double headDip = 0;         // 0 head up, 1 beak to the ground (eating)
    double beakOpen = 0;        // 0 closed, 1 wide open
    bool dazed = false;         // crossed eyes and stars (crash)
    double squash = 0;          // -1 stretched .. 1 squashed
    double roll = 0;            // whole-bird rotation in degrees (tumbling)
};

struct BirdColors {
    Rgba body, rim, beak, legs, eye;
};

BirdColors ravenColors();
BirdColors mateColors();

void drawBird(Pen& pen, const BirdPose& pose, const BirdColors& colors);

}  // namespace nimbrel::assets
