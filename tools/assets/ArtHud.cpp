// The layer-4 atlas: title buttons, score display and gauges, flight and ground
// controls, wind gauge, clouds, sun, thermals, tutorial marks and the near band.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Art.h"
#include "Rng.h"
#include "Scenery.h"
#include "Widgets.h"

namespace nimbrel::assets {

namespace {

const Rgba kControl = hex(0x2f8fd8);
// A middle tone that white and black both read on at better than 4.5:1.
const Rgba kScoreWindow = hex(0x5d7892);

// A chunky arrow pointing along `angle` (radians, 0 = right, y down), centred at (0, 0).
void arrowGlyph(Pen& pen, double angle, double len, const Rgba& fill) {
    pen.save();
    pen.rotate(angle);
    const double w = len * 0.2, head = len * 0.42;
    pen.poly({{-len / 2, -w},
              {len / 2 - head, -w},
              {len / 2 - head, -w * 2.3},
              {len / 2, 0},
              {len / 2 - head, w * 2.3},
              {len / 2 - head, w},
              {-len / 2, w}});
    pen.shape(fill, 3);
    pen.restore();
}

// One control button in its four states: normal, disabled, hover, pressed.
std::vector<Image> controlFrames(int w, int h, double cx, double cy, int glyph) {
    std::vector<Image> frames;
    const ButtonState states[4] = {ButtonState::Normal, ButtonState::Disabled, ButtonState::Hover,
                                   ButtonState::Pressed};
    for (ButtonState s : states) {
        Image img(w, h);
        Pen pen(img);
        const Rgba c = stateColor(kControl, s);
        const double press = s == ButtonState::Pressed ? 3 : 0;
        const double bw = std::min(118.0, w - 12.0), bh = h - 16.0;
        // Translucent plates: the landscape stays visible under the side strips.
        const double fillAlpha = s == ButtonState::Pressed ? 0.7 : (s == ButtonState::Hover ? 0.55 : 0.42);
        pen.roundRect(cx - bw / 2, 8 + 4, bw, bh, 26);
        pen.fill(c.darker(0.5).alpha(0.3 * c.a));
        pen.roundRect(cx - bw / 2, 8 + press, bw, bh, 26);
        pen.fill(c.alpha(fillAlpha * c.a), true);
        pen.stroke(hex(0xffffff, 0.55 * c.a), 3.5);
        pen.roundRect(cx - bw / 2 + 10, 14 + press, bw - 20, 22, 11);
        pen.fill(hex(0xffffff, 0.14));
        pen.save();
        pen.translate(cx, cy + press);
        const Rgba ink = s == ButtonState::Disabled ? hex(0xdedee6, 0.8) : hex(0xffffff);
        switch (glyph) {
            case 1:
                arrowGlyph(pen, -3 * M_PI / 4, 96, ink);
                break;
            case 2:
                arrowGlyph(pen, -M_PI / 6, 80, ink);
                break;
            case 3:
                arrowGlyph(pen, 0, 80, ink);
                break;
            case 4:
                arrowGlyph(pen, M_PI / 6, 80, ink);
                break;
            case 5:
                arrowGlyph(pen, M_PI, 64, ink);
                break;
            default:
                arrowGlyph(pen, 0, 64, ink);
                break;
        }
        pen.restore();
        frames.push_back(std::move(img));
    }
    return frames;
}

// The energy bar: a red-to-green gradient over the full width in a pill of width `w` (the
// gradient does not depend on w, so a shorter pill is the full bar cut short). The HUD places
// the texture at y 95 of its layer, under the score line; the pill starts kBarTop rows down
// so that the texts above keep clear of its frame.
constexpr int kBarWidth = 363, kBarTop = 5, kPill = 12, kBarHeight = kBarTop + kPill;

void paintEnergyBar(Pen& pen, double w) {
    pen.save();
    pen.translate(0, kBarTop);
    pen.roundRect(0, 0, w, kPill, kPill / 2.0);
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, kBarWidth, 0);
    cairo_pattern_add_color_stop_rgb(pat, 0, 0.9, 0.3, 0.25);
    cairo_pattern_add_color_stop_rgb(pat, 0.35, 0.98, 0.8, 0.25);
    cairo_pattern_add_color_stop_rgb(pat, 1, 0.45, 0.85, 0.35);
    cairo_set_source(pen.cr(), pat);
    cairo_fill(pen.cr());
    cairo_pattern_destroy(pat);
    if (w > 12) {
        pen.roundRect(4, 1, w - 8, 4, 2);
        pen.fill(hex(0xffffff, 0.35));
    }
    pen.restore();
}

Image energyBar(int w) {
    Image bar(w, kBarHeight);
    Pen pen(bar);
    paintEnergyBar(pen, w);
    return bar;
}

Image cloud(int k) {
    const int w = 180 + k * 40, h = w / 2;
    Image img(w, h);
    Pen pen(img);
    Rng rng(600 + k);
    std::vector<Pt> puffs;
    for (int i = 0; i < 5 + k; ++i)
        puffs.push_back({rng.range(w * 0.22, w * 0.78), rng.range(h * 0.4, h * 0.62)});
    for (const auto& p : puffs) {
        pen.circle(p.x, p.y + 4, h * 0.28);
        pen.fill(hex(0xb8cce0, 0.5));
    }
    pen.roundRect(w * 0.1, h * 0.5, w * 0.8, h * 0.34, h * 0.17);
    pen.fill(hex(0xffffff));
    for (const auto& p : puffs) {
        pen.circle(p.x, p.y, h * 0.27);
        pen.fill(hex(0xffffff));
    }
    pen.ellipse(w * 0.5, h * 0.82, w * 0.36, h * 0.06);
    pen.fill(hex(0xdce8f4, 0.9));
    return img;
}

// The game places the sun's texture at (680, -70); the disc stands at (770, 160) of the
// stage, below the score plate's right end and left of the climb buttons.
Image sun() {
    constexpr double cx = 90, cy = 230, glow = 88;
    Image img(180, 320);
    Pen pen(img);
    pen.circle(cx, cy, glow);
    pen.fillRadial(hex(0xfff4b0, 0.7), hex(0xfff4b0, 0), cx, cy, glow);
    for (int i = 0; i < 12; ++i) {
        pen.save();
        pen.translate(cx, cy);
        pen.rotate(i * M_PI / 6);
        pen.poly({{50, -7}, {76, 0}, {50, 7}});
        pen.fill(hex(0xffd24a, 0.8));
        pen.restore();
    }
    pen.circle(cx, cy, 44);
    pen.shape(hex(0xffd24a), 3);
    pen.circle(cx - 13, cy - 13, 14);
    pen.fill(hex(0xffffff, 0.35));
    return img;
}

// Rising warm air over the thermal's outline, one second of 12 frames that loops: a haze
// whose edges fade out (the outline shrunk toward its middle in faint layers), wavering
// strands of shimmer and motes drifting up. Everything moves up by one period of its pattern
// per loop, so the last frame runs on into the first.
std::vector<Image> thermalClip(const BodyLibrary& bodies) {
    const auto& b = bodies.get("Thermal");
    double x0, y0, x1, y1;
    b.extent(x0, y0, x1, y1);
    const int W = static_cast<int>(std::ceil(x1)) + 40, H = static_cast<int>(std::ceil(y1)) + 12;
    const Poly& outline = b.polygons[0];
    Pt mid{0, 0};
    for (const auto& v : outline)
        mid = {mid.x + v.x / outline.size(), mid.y + v.y / outline.size()};
    const auto shrunk = [&](double sx, double sy) {
        Poly p;
        for (const auto& v : outline)
            p.push_back({mid.x + (v.x - mid.x) * sx, mid.y + (v.y - mid.y) * sy});
        return p;
    };
    // fades in over the bottom fifth and out over the top third
    const auto fade = [&](double y) {
        const double t = (y1 - y) / (y1 - y0);
        return std::clamp(std::min(t / 0.2, (1 - t) / 0.33), 0.0, 1.0);
    };
    constexpr double kPeriod = 64;  // points a pattern rises per loop
    std::vector<Image> frames;
    for (int f = 0; f < 12; ++f) {
        const double rise = f * kPeriod / 12;
        Image img(W, H);
        Pen pen(img);
        for (int k = 0; k < 8; ++k) {
            pen.poly(shrunk(1 - k * 0.09, 1 - k * 0.025));
            pen.fillV(hex(0xffe2a0, 0.02), hex(0xffc060, 0.075), y0, y1);
        }
        pen.save();
        pen.poly(shrunk(0.85, 0.97));
        cairo_clip(pen.cr());
        // shimmer: strands that waver as they rise
        for (int i = 0; i < 5; ++i) {
            const double xb = mid.x + (i - 2) * 38;
            cairo_t* cr = pen.cr();
            for (double y = y0; y < y1; y += 6) {
                const double a = 0.4 * fade(y);
                const auto xAt = [&](double yy) {
                    return xb + (yy - y0) * (i - 2) * 0.12 +
                           7 * std::sin(2 * M_PI * (yy + rise) / kPeriod + i);
                };
                cairo_new_path(cr);
                cairo_move_to(cr, xAt(y), y);
                cairo_line_to(cr, xAt(y + 6), y + 6);
                pen.stroke(hex(0xfff8e8, a), 3);
            }
        }
        // motes drifting up in five columns, each with its own phase
        for (int c = 0; c < 5; ++c) {
            const double phase = c * 23.0;
            for (double base = y1 + kPeriod; base > y0 - kPeriod; base -= kPeriod) {
                const double y = base - rise - phase;
                const double x = mid.x + (c - 2) * 34 + (y1 - y) * (c - 2) * 0.1 + 9 * std::sin(y / 37 + c);
                const double a = fade(y);
                if (a <= 0) continue;
                pen.circle(x, y, 7);
                pen.fillRadial(hex(0xfffbe8, 0.9 * a), hex(0xfff0c0, 0), x, y, 7);
            }
        }
        pen.restore();
        frames.push_back(std::move(img));
    }
    return frames;
}

Image tutorialArrow() {
    Image img(84, 52);
    Pen pen(img);
    pen.poly({{2, 16}, {48, 16}, {48, 3}, {82, 26}, {48, 49}, {48, 36}, {2, 36}});
    pen.shape(hex(0xffb020), 4);
    return img;
}

Image finger() {
    Image img(70, 96);
    Pen pen(img);
    // a friendly pointing hand, index finger up
    pen.roundRect(24, 2, 20, 52, 10);
    pen.shape(hex(0xffd8b8), 3);
    pen.roundRect(10, 40, 50, 44, 16);
    pen.shape(hex(0xffd8b8), 3);
    for (int i = 0; i < 3; ++i)
        pen.line(44 + i * 0, 50 + i * 10, 58, 50 + i * 10, hex(0xd0a080), 2.5);
    pen.roundRect(14, 80, 42, 14, 5);
    pen.shape(hex(0x2f8fd8), 3);
    return img;
}

// The tutorial's target box, `h` points tall. The tall one (200) keeps a raven flapping at a
// steady rate inside its band long enough to be counted; the low one (124) is for boxes on the
// ground at y 548, which end above the ground band, the wind gauge and its caption.
Image reachArea(int h) {
    Image img(200, h);
    Pen pen(img);
    pen.roundRect(4, 4, 192, h - 8, 22);
    pen.fill(hex(0x7fe07f, 0.22));
    cairo_t* cr = pen.cr();
    const double dash[2] = {16, 10};
    cairo_set_dash(cr, dash, 2, 0);
    pen.roundRect(4, 4, 192, h - 8, 22);
    pen.stroke(hex(0xffffff, 0.95), 5);
    cairo_set_dash(cr, nullptr, 0, 0);
    pen.circle(100, h / 2.0, 16);
    pen.stroke(hex(0xffffff, 0.8), 4);
    pen.circle(100, h / 2.0, 5);
    pen.fill(hex(0xffffff, 0.8));
    return img;
}

Image tutorialBox() {
    Image img(440, 150);
    Pen pen(img);
    pen.roundRect(6, 8, 428, 136, 26);
    pen.fill(hex(0x000000, 0.25));
    pen.roundRect(2, 2, 428, 136, 26);
    pen.shape(hex(0x274b7a, 0.94), 4);
    pen.roundRect(12, 8, 408, 30, 15);
    pen.fill(hex(0xffffff, 0.12));
    return img;
}

}  // namespace

Atlas buildLayer4Atlas(const BodyLibrary& bodies) {
    Atlas atlas("Layer4Image", "Layer4XML");
    // Title buttons: 01 normal, 02 hover, 03 pressed. The screen places them at x 650, 640 and
    // 625 and y 490, 540 and 600; widths that grow as they start further left centre all three
    // on x 780, and the About pill starts 5 points down its texture so that the three stand
    // evenly, 7 points apart.
    const struct {
        const char* name;
        const char* label;
        int w, top;
        Rgba c;
    } title[3] = {{"PLAY", "PLAY", 260, 0, hex(0xf0782a)},
                  {"ABOUT", "ABOUT", 280, 5, hex(0x2f8fd8)},
                  {"OPTIONS", "OPTIONS", 310, 0, hex(0x3fa860)}};
    const std::pair<const char*, ButtonState> states[3] = {
        {" 01", ButtonState::Normal}, {" 02", ButtonState::Hover}, {" 03", ButtonState::Pressed}};
    for (const auto& b : title)
        for (const auto& [suffix, state] : states) {
            Image img(b.w, 53 + b.top);
            blit(img, pillButton(b.w, 53, b.label, b.c, state, 26), 0, b.top);
            atlas.add(std::string(b.name) + suffix, std::move(img));
        }

    // Score display. Stage rows (the layer stands 50 points up): the score line, the
    // percentage and the mate icon at 25 to 45, the bar in its frame at 47 to 66, its caption
    // under it at 68 to 80, all on a plate that reaches down to 90. The score line has a window
    // of its own in a middle tone, on which it reads both white and, while it glows, black.
    {
        Image plate(580, 124);
        Pen pen(plate);
        pen.roundRect(2, -40, 576, 160, 30);
        pen.fill(hex(0x1b2233, 0.8));
        pen.roundRect(2, -40, 576, 160, 30);
        pen.stroke(hex(0xffffff, 0.25), 3);
        pen.roundRect(6, 50, 188, 30, 15);
        pen.fill(kScoreWindow);
        pen.roundRect(6, 50, 188, 30, 15);
        pen.stroke(hex(0xffffff, 0.3), 2);
        atlas.add("black/bcg", std::move(plate));
    }
    // The game shows the bar and its caps cut at offsets of its own: their pixels stay as drawn.
    atlas.add("black/energy_bar", energyBar(kBarWidth), Atlas::Border::Keep);
    {
        // The cap that ends a bar cut at each whole width w (see energyBar), as the game looks
        // it up: cell w of a grid of 64 cells a row, 7 x 13 points each.
        constexpr int kPerRow = 64, kPitch = 7, kCap = 6;
        const int rows = (kBarWidth + kPerRow - 1) / kPerRow;
        Image ends(kPerRow * kPitch, rows * (kBarHeight + 1));
        Pen pen(ends);
        for (int w = 2 * kCap; w < kBarWidth; ++w) {
            const double x = (w % kPerRow) * kPitch, y = (w / kPerRow) * (kBarHeight + 1);
            pen.save();
            pen.rect(x, y, kCap, kBarHeight);
            cairo_clip(pen.cr());
            pen.translate(x - (w - kCap), y);
            paintEnergyBar(pen, w);
            pen.restore();
        }
        atlas.add("black/energy_bar_ends", std::move(ends), Atlas::Border::Keep);
    }
    {
        // around the pill, which lies 6 to 18 points below the frame's top-left
        Image frame(376, 28);
        Pen pen(frame);
        pen.roundRect(2, 7.5, 372, 17, 8.5);
        pen.stroke(hex(0xffffff, 0.9), 2.5);
        atlas.add("black/energy_frame", std::move(frame));
    }
    {
        // centred under the bar; the texture starts at the bar's top, the word 19 points lower
        Image label(96, 32);
        Pen pen(label);
        pen.text("ENERGY", 48, 24, 11, hex(0xffffff), "Comfortaa", true, 2.5, hex(0x1b2233, 0.8));
        atlas.add("black/label_energy", std::move(label));
    }
    {
        // the heart stands 12 points right of the score line's end, centred on its height
        Image icon(48, 45);
        Pen pen(icon);
        pen.translate(12, 9);
        pen.scale(0.72, 0.72);
        pen.blob({{18, 28}, {3, 14}, {6, 4}, {13, 3}, {18, 9}, {23, 3}, {30, 4}, {33, 14}});
        pen.shape(hex(0xf0587a), 2.5);
        atlas.add("black/mate_icon", std::move(icon));
    }
    {
        // the plate under the wind gauge's caption, a tab on the gauge's top edge
        Image tab(100, 34);
        Pen pen(tab);
        pen.roundRect(2, 2, 96, 40, 14);
        pen.fill(hex(0x1b2233, 0.85), true);
        pen.stroke(hex(0xffffff, 0.85), 3);
        atlas.add("black/wind_plate", std::move(tab));
    }
    {
        // the caption sits in the texture's top 10 points, clear of the gauge 15 points below
        Image caption(96, 15);
        Pen pen(caption);
        pen.text("EFFICIENCY", 48, 5.5, 9, hex(0xffffff), "Comfortaa", true, 2, hex(0x1b2233, 0.8));
        atlas.add("Gage/text", std::move(caption));
    }
    for (int f = 0; f < 2; ++f) {
        Image bar(94, 10);
        Pen pen(bar);
        pen.roundRect(1, 1, 92, 8, 4);
        if (f == 0) {
            cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 84, 0);
            cairo_pattern_add_color_stop_rgb(pat, 0, 0.9, 0.3, 0.25);
            cairo_pattern_add_color_stop_rgb(pat, 0.4, 0.98, 0.8, 0.25);
            cairo_pattern_add_color_stop_rgb(pat, 0.667, 0.35, 0.85, 0.4);
            cairo_pattern_add_color_stop_rgb(pat, 1, 0.98, 0.8, 0.25);
            cairo_set_source(pen.cr(), pat);
            cairo_fill_preserve(pen.cr());
            cairo_pattern_destroy(pat);
        } else {
            pen.fill(hex(0x8a8f99), true);
        }
        pen.stroke(hex(0xffffff, 0.8), 1.5);
        atlas.add(frameName("Gage/Bar_", f + 1), std::move(bar));
    }
    {
        // a pin over the gauge's bar, its point at x 3 (the reading)
        Image needle(6, 14);
        Pen pen(needle);
        pen.poly({{0, 0}, {6, 0}, {6, 8}, {3, 13}, {0, 8}});
        pen.shape(hex(0xffffff), 1.5);
        atlas.add("Gage/Needle", std::move(needle));
    }

    // Controls: the stall button spans the left strip (its art starts 20 points off
    // screen), the three pitch buttons stack in the right strip, and the two ground
    // buttons sit in the bottom corners.
    atlas.addFrames("ui/1_", controlFrames(150, 650, 88, 325, 1));
    atlas.addFrames("ui/2_", controlFrames(130, 200, 65, 100, 2));
    atlas.addFrames("ui/3_", controlFrames(130, 200, 65, 100, 3));
    atlas.addFrames("ui/4_", controlFrames(130, 200, 65, 100, 4));
    atlas.addFrames("ui/L_", controlFrames(112, 84, 56, 42, 5));
    atlas.addFrames("ui/R_", controlFrames(112, 84, 56, 42, 6));
    {
        Image plate(130, 650);
        Pen pen(plate);
        pen.roundRect(2, 2, 126, 646, 30);
        pen.fill(hex(0x1b2233, 0.16));
        pen.roundRect(2, 2, 126, 646, 30);
        pen.stroke(hex(0xffffff, 0.2), 3);
        atlas.add("blue/bcg", std::move(plate));
    }

    // Wind gauge: indicator (pointing outward from the centre), mask and frame.
    {
        Image ind(185, 22);
        Pen pen(ind);
        for (int k = 0; k < 7; ++k) {
            const double x = 178 - k * 26;
            pen.poly({{x - 16, 2}, {x - 26, 2}, {x - 36, 11}, {x - 26, 20}, {x - 16, 20}, {x - 26, 11}});
            pen.fill(hex(0x7fd0ff).mix(hex(0xff8a4a), k / 6.0));
        }
        atlas.add("blue/wind_indicator", std::move(ind));
    }
    {
        Image mask(184, 30);
        Pen pen(mask);
        pen.rect(0, 0, 184, 30);
        pen.fill(hex(0x1b2233));
        atlas.add("blue/wind_mask", std::move(mask));
    }
    {
        Image frame(392, 44);
        Pen pen(frame);
        pen.roundRect(2, 2, 388, 40, 18);
        pen.stroke(hex(0xffffff, 0.85), 3.5);
        pen.line(196, 6, 196, 38, hex(0xffffff, 0.85), 3);
        atlas.add("blue/wind_frame", std::move(frame));
    }

    for (int k = 1; k <= 4; ++k)
        atlas.add("cloud_" + std::to_string(k) + "-1", cloud(k));
    atlas.add("sun", sun());
    {
        // A haze of faint layers and soft motes: stored at half size, it looks the same drawn
        // filtered at its whole size.
        auto thermal = thermalClip(bodies);
        for (std::size_t i = 0; i < thermal.size(); ++i)
            atlas.addReduced(frameName("Thermal_v1_R_0001", static_cast<int>(i) + 1), std::move(thermal[i]),
                             2);
    }
    atlas.add("arrow", tutorialArrow());
    atlas.add("Finger", finger());
    atlas.add("reachArea", reachArea(200));
    atlas.add("reachAreaLow", reachArea(124));
    atlas.add("tutorialBox", tutorialBox());
    for (int i = 1; i <= 4; ++i)
        atlas.add("grass field/0" + std::to_string(i), drawNearTile(0, i));
    for (int i = 1; i <= 8; ++i)
        atlas.add("pond weeds/0" + std::to_string(i), drawNearTile(1, i));
    for (int i = 1; i <= 4; ++i)
        atlas.add("corn/0" + std::to_string(i), drawNearTile(2, i));
    return atlas;
}

}  // namespace nimbrel::assets
