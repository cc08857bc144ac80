// Drawing surfaces and the small vector vocabulary every piece of art is made of.
//
// `Image` owns an ARGB32 Cairo surface; `Pen` owns a Cairo context drawing on one.
// The helpers give the game its one look: flat fills with a soft gradient, a
// darker rounded outline, and a light rim on top.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::assets {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;

    Rgba darker(double k) const { return {r * (1 - k), g * (1 - k), b * (1 - k), a}; }
    Rgba lighter(double k) const { return {r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k, a}; }
    Rgba alpha(double na) const { return {r, g, b, na}; }
    Rgba mix(const Rgba& o, double t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
};

// 0xRRGGBB to a colour.
constexpr Rgba hex(std::uint32_t rgb, double a = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

struct Pt {
    double x = 0, y = 0;
};
using Poly = std::vector<Pt>;

// A width x height ARGB32 picture, transparent when made. Move-only.
class Image final {
  public:
    Image(int width, int height);
    ~Image();
    Image(Image&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const;
    int height() const;
    cairo_surface_t* surface() const { return surface_; }

    // Writes the picture as PNG; throws std::runtime_error on failure.
    void writePng(const std::filesystem::path& path) const;

  private:
    cairo_surface_t* surface_;
};

// A drawing context on an image. Every helper leaves the context state as it found it.
class Pen final {
  public:
    explicit Pen(Image& image);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    cairo_t* cr() const { return cr_; }

    // Path builders (they start a new sub-path, they do not paint).
    void rect(double x, double y, double w, double h);
    void roundRect(double x, double y, double w, double h, double r);
    void ellipse(double cx, double cy, double rx, double ry);
    void circle(double cx, double cy, double r) { ellipse(cx, cy, r, r); }
    void poly(const Poly& pts);
    // A closed curve through the points (Catmull-Rom turned into Bezier segments).
    void blob(const Poly& pts, double tension = 1.0);

    // Painting the current path.
    void fill(const Rgba& c, bool keep = false);
    void fillV(const Rgba& top, const Rgba& bottom, double y0, double y1, bool keep = false);
    void fillRadial(const Rgba& inner, const Rgba& outer, double cx, double cy, double r, bool keep = false);
    void stroke(const Rgba& c, double width, bool keep = false);
    // The house style: gradient fill from light to base, then a soft darker outline.
    void shape(const Rgba& base, double outline = 3.0, double y0 = 0, double y1 = 0);

    // Discs merged into one leafy mass: a single soft outline around their union,
    // a top-lit fill, and a faint highlight on each disc.
    struct Disc {
        double x, y, r;
    };
    void discs(const std::vector<Disc>& ds, const Rgba& base, double outline = 3.0);

    void line(double x0, double y0, double x1, double y1, const Rgba& c, double width);
    // Text centred on (cx, cy) in the given family ("Comfortaa", "Bebas Neue", "DejaVu Sans").
    void text(const std::string& s, double cx, double cy, double size, const Rgba& c,
              const char* family = "Comfortaa", bool bold = true, double outline = 0,
              const Rgba& outlineColor = {0, 0, 0, 1});
    // Width of the text as `text` would draw it.
    double textWidth(const std::string& s, double size, const char* family = "Comfortaa", bool bold = true);

    void save() { cairo_save(cr_); }
    void restore() { cairo_restore(cr_); }
    void translate(double x, double y) { cairo_translate(cr_, x, y); }
    void rotate(double radians) { cairo_rotate(cr_, radians); }
    void scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }

  private:
    cairo_t* cr_;
};

// Copies `src` into `dst` with its top-left at (x, y), scaled by `s`, at opacity `alpha`.
void blit(Image& dst, const Image& src, double x, double y, double s = 1.0, double alpha = 1.0);

}  // namespace nimbrel::assets
