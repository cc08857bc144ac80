/*
 * Draws buttons, a panel and glyph icons as vector shapes through a Pen. The two button functions
 * each make their own Image and return it, while the panel and the icons draw on a Pen supplied by
 * the caller. A button first passes its base colour through stateColor, then layers a darker lip,
 * a shaded face and a pale highlight, and puts the label or icon on top. Icons are drawn around
 * the origin and scale with r, so the caller must move the origin first, as roundButton does.
 */
#include "Widgets.h"

#include <cmath>

namespace nimbrel::assets {

Rgba stateColor(const Rgba& base, ButtonState state) {
    switch (state) {
        case ButtonState::Hover:
            return base.lighter(0.22);
        case ButtonState::Pressed:
            return base.darker(0.22);
        case ButtonState::Disabled:
            return base.mix(hex(0x9a9aa2), 0.75).alpha(0.75);
        default:
            return base;
    }
}

void panel(Pen& pen, double x, double y, double w, double h, const Rgba& fill, double radius) {
    pen.roundRect(x + 4, y + 8, w, h, radius);
    pen.fill(hex(0x000000, 0.22));
    pen.roundRect(x, y, w, h, radius);
    pen.shape(fill, 5, y, y + h);
    // The highlight strip is a quarter of the panel's height, capped at 40: a height of 100 gives
    // 25, a height of 400 gives 40.
    pen.roundRect(x + 10, y + 8, w - 20, std::min(40.0, h / 4), radius * 0.7);
    pen.fill(hex(0xffffff, 0.18));
}

Image pillButton(int w, int h, const std::string& label, const Rgba& base, ButtonState state,
                 double fontSize) {
    Image img(w, h);
    Pen pen(img);
    const Rgba c = stateColor(base, state);
    // Pressing moves the face, highlight and label down 3 while the lip stays put. The lip ends at
    // h - 2 and the face at h - 6, so the visible edge shrinks from 4 to 1.
    const double press = state == ButtonState::Pressed ? 3 : 0;
    pen.roundRect(2, 5, w - 4, h - 7, (h - 7) / 2.0);
    pen.fill(c.darker(0.45).alpha(0.9 * c.a));
    pen.roundRect(2, 2 + press, w - 4, h - 8, (h - 8) / 2.0);
    pen.shape(c, 3, 2 + press, h - 6 + press);
    pen.roundRect(10, 5 + press, w - 20, (h - 8) * 0.38, (h - 8) * 0.19);
    pen.fill(hex(0xffffff, 0.25 * c.a));
    if (!label.empty()) {
        double size = fontSize > 0 ? fontSize : (h - 8) * 0.5;
        // An explicit fontSize is shrunk to fit as well. The loop stops once size is 8 or less, so
        // a very long label can still be wider than w - 30.
        while (size > 8 && pen.textWidth(label, size) > w - 30)
            size -= 1;
        pen.text(label, w / 2.0, (h - 8) / 2.0 + 2 + press, size, hex(0xffffff, c.a), "Comfortaa", true, 3,
                 c.darker(0.5).alpha(c.a));
    }
    return img;
}

Image roundButton(int size, const Rgba& base, ButtonState state, void (*icon)(Pen&, double, const Rgba&)) {
    Image img(size, size);
    Pen pen(img);
    const Rgba c = stateColor(base, state);
    // The margin of 4 leaves room for the lip, which sits 3 lower: at size 64, r is 28 and the lip
    // ends at 63.
    const double r = size / 2.0 - 4, press = state == ButtonState::Pressed ? 2 : 0;
    pen.circle(size / 2.0, size / 2.0 + 3, r);
    pen.fill(c.darker(0.45));
    pen.circle(size / 2.0, size / 2.0 + press, r);
    pen.shape(c, 3);
    pen.ellipse(size / 2.0, size / 2.0 - r * 0.5 + press, r * 0.6, r * 0.28);
    pen.fill(hex(0xffffff, 0.25));
    // Icons draw around (0, 0), so the origin moves to the face's centre, including the press
    // offset, and is restored afterwards. The icon pointer is called without a check and must not
    // be null.
    pen.save();
    pen.translate(size / 2.0, size / 2.0 + press);
    icon(pen, r * 0.55, hex(0xffffff));
    pen.restore();
    return img;
}

void iconPlay(Pen& pen, double r, const Rgba& ink) {
    pen.poly({{-r * 0.6, -r}, {r, 0}, {-r * 0.6, r}});
    pen.fill(ink);
}

void iconPause(Pen& pen, double r, const Rgba& ink) {
    pen.roundRect(-r * 0.75, -r, r * 0.5, 2 * r, 3);
    pen.roundRect(r * 0.25, -r, r * 0.5, 2 * r, 3);
    pen.fill(ink);
}

void iconRestart(Pen& pen, double r, const Rgba& ink) {
    cairo_t* cr = pen.cr();
    // Without a fresh path, cairo_arc would join any current point to the start of the arc with a
    // line.
    cairo_new_path(cr);
    // The sweep is 1.8 pi, or 324 degrees, leaving a 36 degree gap near the top; the arrowhead
    // covers the arc's starting end.
    cairo_arc(cr, 0, 0, r * 0.85, -M_PI * 0.35, M_PI * 1.45);
    pen.stroke(ink, r * 0.32);
    pen.poly({{r * 0.25, -r * 1.15}, {r * 1.05, -r * 0.75}, {r * 0.35, -r * 0.2}});
    pen.fill(ink);
}

void iconMenu(Pen& pen, double r, const Rgba& ink) {
    for (int i = -1; i <= 1; ++i) {
        pen.roundRect(-r, i * r * 0.7 - r * 0.16, 2 * r, r * 0.32, r * 0.16);
        pen.fill(ink);
    }
}

void iconBack(Pen& pen, double r, const Rgba& ink) {
    pen.poly({{r * 0.9, -r * 0.25},
              {-r * 0.1, -r * 0.25},
              {-r * 0.1, -r * 0.8},
              {-r, 0},
              {-r * 0.1, r * 0.8},
              {-r * 0.1, r * 0.25},
              {r * 0.9, r * 0.25}});
    pen.fill(ink);
}

void iconNote(Pen& pen, double r, const Rgba& ink) {
    // two beamed quavers
    pen.ellipse(-r * 0.55, r * 0.62, r * 0.36, r * 0.27);
    pen.ellipse(r * 0.55, r * 0.42, r * 0.36, r * 0.27);
    pen.fill(ink);
    pen.line(-r * 0.22, r * 0.6, -r * 0.22, -r * 0.72, ink, r * 0.16);
    pen.line(r * 0.88, r * 0.4, r * 0.88, -r * 0.92, ink, r * 0.16);
    // The beam runs from -0.3r to 0.96r, matching the outer edges of the two stems with their
    // 0.16r stroke.
    pen.poly({{-r * 0.3, -r * 0.62}, {r * 0.96, -r * 1.02}, {r * 0.96, -r * 0.7}, {-r * 0.3, -r * 0.3}});
    pen.fill(ink);
}

void iconSpeaker(Pen& pen, double r, const Rgba& ink) {
    pen.poly({{-r, -r * 0.35},
              {-r * 0.45, -r * 0.35},
              {r * 0.1, -r * 0.9},
              {r * 0.1, r * 0.9},
              {-r * 0.45, r * 0.35},
              {-r, r * 0.35}});
    pen.fill(ink);
    cairo_t* cr = pen.cr();
    for (int k = 1; k <= 2; ++k) {
        cairo_new_path(cr);
        // Both quarter-circle waves are centred on the cone's mouth at 0.1r, with radii 0.45r and
        // 0.9r.
        cairo_arc(cr, r * 0.1, 0, r * 0.45 * k, -M_PI / 4, M_PI / 4);
        pen.stroke(ink, r * 0.15);
    }
}

}  // namespace nimbrel::assets
