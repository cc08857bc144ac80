/*
 * Draws vector shapes and text into in-memory pictures through Cairo and saves them as PNG. An
 * Image owns the pixels, and a Pen holds a drawing context on one Image. Drawing takes two steps:
 * rect, ellipse, poly and their like add to the context's current path, then a fill or stroke
 * paints that path and clears it unless told to keep it. A path left unpainted therefore joins the
 * next one. Coordinates, line widths and gradients all follow the pen's current transform.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nimbrel::assets {

Image::Image(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    // Cairo reports failure through a surface in an error state, not a null pointer, so the status
    // has to be asked for.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                                 " image");
    }
}

Image::~Image() {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

Image& Image::operator=(Image&& other) noexcept {
    // Without this test, assigning an image to itself would destroy the surface it is about to
    // keep. The exchange leaves the other image null, which the destructor accepts.
    if (this != &other) {
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
    }
    return *this;
}

int Image::width() const {
    return cairo_image_surface_get_width(surface_);
}
int Image::height() const {
    return cairo_image_surface_get_height(surface_);
}

void Image::writePng(const std::filesystem::path& path) const {
    cairo_surface_flush(surface_);
    const cairo_status_t st = cairo_surface_write_to_png(surface_, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(st));
    }
}

Pen::Pen(Image& image) : cr_(cairo_create(image.surface())) {
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Pen::~Pen() {
    cairo_destroy(cr_);
}

void Pen::rect(double x, double y, double w, double h) {
    cairo_new_sub_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
}

void Pen::roundRect(double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side, so opposite corners cannot overlap: a 40 x 10
    // box asked for radius 8 gets 5, and its short ends become half circles.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr_);
    // Cairo joins each arc to the previous one with a straight line, which makes three of the
    // sides; closing the path adds the top one.
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void Pen::ellipse(double cx, double cy, double rx, double ry) {
    // A zero scale cannot be inverted and would put the whole context into an error state,
    // stopping all later drawing.
    if (rx <= 0 || ry <= 0) return;
    cairo_new_sub_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its shape when the transform is restored. Restoring before any stroke keeps
    // the outline equally wide all round instead of stretched by rx and ry.
    cairo_restore(cr_);
    cairo_close_path(cr_);
}

void Pen::poly(const Poly& pts) {
    if (pts.empty()) return;
    cairo_new_sub_path(cr_);
    cairo_move_to(cr_, pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i)
        cairo_line_to(cr_, pts[i].x, pts[i].y);
    cairo_close_path(cr_);
}

// Draws a closed smooth curve through every point. Each point's tangent runs parallel to the line
// between its two neighbours; tension sets how long the handles are, and 0 gives straight edges.
void Pen::blob(const Poly& p, double tension) {
    const std::size_t n = p.size();
    if (n < 3) {
        poly(p);
        return;
    }
    cairo_new_sub_path(cr_);
    cairo_move_to(cr_, p[0].x, p[0].y);
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero: for i = 0
        // and n = 6 this is point 5.
        const Pt& p0 = p[(i + n - 1) % n];
        const Pt& p1 = p[i];
        const Pt& p2 = p[(i + 1) % n];
        const Pt& p3 = p[(i + 2) % n];
        // With tension 0.9, k is 0.15, so neighbours 60 apart put the handle 9 away from the
        // point.
        const double k = tension / 6.0;
        cairo_curve_to(cr_, p1.x + (p2.x - p0.x) * k, p1.y + (p2.y - p0.y) * k, p2.x - (p3.x - p1.x) * k,
                       p2.y - (p3.y - p1.y) * k, p2.x, p2.y);
    }
    cairo_close_path(cr_);
}

namespace {
void setColor(cairo_t* cr, const Rgba& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Takes over the caller's reference to the pattern. Releasing it at the end is fine because the
// context holds its own reference while the pattern is its source.
void paintWith(cairo_t* cr, cairo_pattern_t* pat, bool keep) {
    cairo_set_source(cr, pat);
    if (keep) {
        cairo_fill_preserve(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_pattern_destroy(pat);
}
}  // namespace

void Pen::fill(const Rgba& c, bool keep) {
    setColor(cr_, c);
    if (keep) {
        cairo_fill_preserve(cr_);
    } else {
        cairo_fill(cr_);
    }
}

// Above y0 and below y1 the end colours simply continue, so the range may be smaller than the
// shape.
void Pen::fillV(const Rgba& top, const Rgba& bottom, double y0, double y1, bool keep) {
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(pat, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(pat, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    paintWith(cr_, pat, keep);
}

void Pen::fillRadial(const Rgba& inner, const Rgba& outer, double cx, double cy, double r, bool keep) {
    cairo_pattern_t* pat = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(pat, 0, inner.r, inner.g, inner.b, inner.a);
    cairo_pattern_add_color_stop_rgba(pat, 1, outer.r, outer.g, outer.b, outer.a);
    paintWith(cr_, pat, keep);
}

void Pen::stroke(const Rgba& c, double width, bool keep) {
    setColor(cr_, c);
    cairo_set_line_width(cr_, width);
    if (keep) {
        cairo_stroke_preserve(cr_);
    } else {
        cairo_stroke(cr_);
    }
}

void Pen::shape(const Rgba& base, double outline, double y0, double y1) {
    // An empty or reversed range means the gradient should span the path itself. It must be
    // measured now, while the path still exists.
    if (y1 <= y0) {
        double x0 = 0, x1 = 0;
        cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
    }
    // Keeps the path so the outline follows the same edge. The stroke is centred on that edge: an
    // outline of 3 reaches 1.5 outside the shape.
    fillV(base.lighter(0.18), base.darker(0.08), y0, y1, true);
    if (outline > 0) {
        stroke(base.darker(0.45).alpha(0.85 * base.a), outline, false);
    } else {
        // The fill kept the path, so it has to be dropped here or the next shape would be added to
        // it.
        cairo_new_path(cr_);
    }
}

// Draws overlapping discs as one merged mass: every outline goes down first, then a single fill
// hides the parts that fall inside the mass. This relies on an opaque base colour.
void Pen::discs(const std::vector<Disc>& ds, const Rgba& base, double outline) {
    if (ds.empty()) return;
    // One vertical range for the whole group, so the shading runs across the mass rather than
    // restarting in each disc.
    double y0 = 1e300, y1 = -1e300;
    for (const auto& d : ds) {
        y0 = std::min(y0, d.y - d.r);
        y1 = std::max(y1, d.y + d.r);
    }
    for (const auto& d : ds) {
        circle(d.x, d.y, d.r);
        // Twice the width, because the fill covers the inner half and leaves `outline` visible
        // outside.
        stroke(base.darker(0.45).alpha(0.85 * base.a), 2 * outline);
    }
    for (const auto& d : ds)
        circle(d.x, d.y, d.r);
    fillV(base.lighter(0.15), base.darker(0.12), y0, y1);
    // A faint highlight up and left of each centre: for radius 20, it sits 5 left and 7 up, with
    // radii 9 and 6.
    for (const auto& d : ds) {
        ellipse(d.x - d.r * 0.25, d.y - d.r * 0.35, d.r * 0.45, d.r * 0.3);
        fill(hex(0xffffff, 0.10));
    }
}

// The round caps reach half the width beyond both ends.
void Pen::line(double x0, double y0, double x1, double y1, const Rgba& c, double width) {
    cairo_new_sub_path(cr_);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    stroke(c, width);
}

void Pen::text(const std::string& s, double cx, double cy, double size, const Rgba& c, const char* family,
               bool bold, double outline, const Rgba& outlineColor) {
    cairo_save(cr_);
    cairo_select_font_face(cr_, family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, s.c_str(), &ext);
    // Saving the context does not set the path aside, so leftovers are cleared before the glyphs
    // are added.
    cairo_new_path(cr_);
    // Centres the inked box, not the baseline. With width 40, left bearing 2 and cx 100 the origin
    // is 78, so the ink runs from 80 to 120.
    cairo_move_to(cr_, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_text_path(cr_, s.c_str());
    // Stroked before the fill, so the letters keep their full weight and only the outer half of
    // the outline shows.
    if (outline > 0) {
        setColor(cr_, outlineColor);
        cairo_set_line_width(cr_, outline);
        cairo_stroke_preserve(cr_);
    }
    setColor(cr_, c);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Measures the ink as text() does, so spaces at the ends and any outline are not counted.
double Pen::textWidth(const std::string& s, double size, const char* family, bool bold) {
    cairo_save(cr_);
    cairo_select_font_face(cr_, family, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, s.c_str(), &ext);
    cairo_restore(cr_);
    return ext.width;
}

void blit(Image& dst, const Image& src, double x, double y, double s, double alpha) {
    Pen pen(dst);
    cairo_t* cr = pen.cr();
    // Moving before scaling keeps x and y in the destination's own pixels, whatever s is.
    cairo_translate(cr, x, y);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, src.surface(), 0, 0);
    cairo_paint_with_alpha(cr, alpha);
}

}  // namespace nimbrel::assets
