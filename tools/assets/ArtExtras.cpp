// Loose pictures: billboard posters, the three hit pictures, the particle texture
// and descriptions, the loading animation, the wait spinner and the artwork of
// the native dialogs.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Art.h"
#include "Bird.h"
#include "Rng.h"
#include "Widgets.h"

namespace nimbrel::assets {

namespace {

// Returns the size read back from disk after the write, so the totals the writers add up count
// bytes in the files, not bytes of pixels.
std::uintmax_t save(const Image& img, const std::filesystem::path& path) {
    img.writePng(path);
    return std::filesystem::file_size(path);
}

// A file that cannot be opened leaves the stream in a failed state and the insertion does nothing,
// so the one test after it reports both an open and a write error.
std::uintmax_t saveText(const std::string& text, const std::filesystem::path& path) {
    std::ofstream out(path);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
    // Closing flushes the buffered text; measured before that, the file could still look shorter
    // than it will be.
    out.close();
    return std::filesystem::file_size(path);
}

// One row of the poster table. bg1 and bg2 are the two ends of the background gradient and icon
// picks a case of posterIcon. line1 is shrunk to fit by poster(), but line2 is drawn at a fixed
// size, so it has to be short.
struct PosterSpec {
    std::uint32_t bg1, bg2;
    const char* line1;
    const char* line2;
    int icon;
};

// Eighteen posters in the style of a small town's public notice board.
const PosterSpec kPosters[18] = {
    {0xffd24a, 0xf0782a, "FRESH BREAD", "every morning", 0},
    {0x7cc4f0, 0x2f8fd8, "SWIM CLUB", "join the fun", 1},
    {0x8fce6a, 0x3fa860, "PLANT A TREE", "this weekend", 2},
    {0xf0a0c0, 0xd0587a, "BERRY FAIR", "sweet & local", 3},
    {0xc8b8f0, 0x7a62c8, "STAR NIGHT", "observatory", 4},
    {0xfff0c8, 0xe0b050, "HONEY", "from the hills", 5},
    {0xa8e0e8, 0x3f98a8, "FISH MARKET", "harbour street", 6},
    {0xffc8a0, 0xe8584a, "HOT SOUP", "warms you up", 7},
    {0xd8f0a8, 0x8ab840, "FARM DAY", "meet the goats", 8},
    {0xb8d8ff, 0x5a7ad8, "BIKE RIDE", "sunday 9 am", 9},
    {0xffe0f0, 0xe07ab0, "FLOWER SHOW", "town hall", 10},
    {0xf8f0d0, 0xc8a060, "WELCOME", "to our town", 11},
    {0x9fd8c8, 0x3f9a80, "RECYCLE!", "keep it clean", 12},
    {0xffd8a8, 0xf0a040, "CIRCUS", "tonight", 13},
    {0xd0e8ff, 0x6a98d0, "RAIN OR SHINE", "weather radio", 14},
    {0xe8d8c8, 0x9a7a5a, "BOOK SWAP", "library", 15},
    {0xfff4a0, 0xd8c040, "SUMMER SALE", "half price", 16},
    {0xc0f0d0, 0x48b878, "PARK CONCERT", "free entry", 17},
};

// Draws one symbol around (cx, cy), y growing downwards. Most lengths scale with r, but stroke
// widths and some offsets are plain points that suit the r of 30 poster() passes, so another
// radius shifts the proportions.
void posterIcon(Pen& pen, int icon, double cx, double cy, double r) {
    switch (icon) {
        case 0:
            pen.ellipse(cx, cy, r * 1.2, r * 0.7);
            pen.shape(hex(0xd8a050), 3);
            // Three parallel slashes across the loaf, 15 points apart at r = 30.
            for (int i = -1; i <= 1; ++i)
                pen.line(cx + i * r * 0.5 - 8, cy - 10, cx + i * r * 0.5 + 8, cy + 10, hex(0xb07a30), 3);
            break;
        case 1:
            pen.circle(cx, cy, r);
            pen.shape(hex(0xffffff), 3);
            pen.circle(cx, cy, r * 0.55);
            pen.fill(hex(0xf0584a));
            break;
        case 2:
            pen.poly({{cx, cy - r * 1.2}, {cx + r, cy + r * 0.6}, {cx - r, cy + r * 0.6}});
            pen.shape(hex(0x3f8a4a), 3);
            // The trunk starts exactly at the height of the triangle's base, so no gap shows
            // between them.
            pen.rect(cx - 6, cy + r * 0.6, 12, r * 0.5);
            pen.fill(hex(0x7a5234));
            break;
        case 3:
            // The berries stand half a radius apart and are nearly as wide as r, so they overlap,
            // each over the one before; i % 2 drops the middle one by 8 points.
            for (int i = 0; i < 3; ++i) {
                pen.circle(cx - r * 0.5 + i * r * 0.5, cy + (i % 2) * 8, r * 0.45);
                pen.shape(hex(0xc8304a), 2.5);
            }
            break;
        case 4: {
            Poly star;
            // Ten corners 36 degrees apart, switching between the radii r and 0.45 r. Taking off a
            // quarter turn puts corner 0 at (cx, cy - r), so one point of the star faces straight
            // up.
            for (int k = 0; k < 10; ++k) {
                const double rr = k % 2 ? r * 0.45 : r, t = k * M_PI / 5 - M_PI / 2;
                star.push_back({cx + rr * std::cos(t), cy + rr * std::sin(t)});
            }
            pen.poly(star);
            pen.shape(hex(0xffe060), 3);
            break;
        }
        case 5:  // honey jar
            pen.roundRect(cx - r * 0.7, cy - r * 0.5, r * 1.4, r * 1.4, 10);
            pen.shape(hex(0xf0b030), 3);
            // The lid is drawn after the jar and reaches a little below its top edge: at r = 30 it
            // ends at cy - 13.5 while the jar begins at cy - 15.
            pen.roundRect(cx - r * 0.8, cy - r * 0.8, r * 1.6, r * 0.35, 5);
            pen.shape(hex(0xb07a30), 2.5);
            break;
        case 6:  // fish
            pen.ellipse(cx - 4, cy, r, r * 0.55);
            pen.shape(hex(0x7fa8c8), 3);
            // The tail's tip lies inside the body, which at r = 30 ends at cx + 26 while the tail
            // starts at cx + 24. With the eye on the other side, the fish faces left.
            pen.poly({{cx + r * 0.8, cy}, {cx + r * 1.3, cy - r * 0.5}, {cx + r * 1.3, cy + r * 0.5}});
            pen.shape(hex(0x6f98b8), 3);
            pen.circle(cx - r * 0.55, cy - 4, 3.5);
            pen.fill(hex(0x1b1b22));
            break;
        case 7:  // soup bowl with steam
            pen.poly({{cx - r, cy - r * 0.1},
                      {cx + r, cy - r * 0.1},
                      {cx + r * 0.6, cy + r * 0.7},
                      {cx - r * 0.6, cy + r * 0.7}});
            pen.shape(hex(0xffffff), 3);
            for (int i = -1; i <= 1; ++i)
                pen.line(cx + i * 10, cy - r * 0.3, cx + i * 10 + 4, cy - r, hex(0xffffff, 0.8), 3);
            break;
        case 9:  // bicycle
            pen.circle(cx - r * 0.6, cy + r * 0.2, r * 0.45);
            pen.stroke(hex(0x2a2f4a), 4);
            pen.circle(cx + r * 0.6, cy + r * 0.2, r * 0.45);
            pen.stroke(hex(0x2a2f4a), 4);
            // The frame is two bars that run from the wheel centres up to one shared point.
            pen.line(cx - r * 0.6, cy + r * 0.2, cx, cy - r * 0.3, hex(0xe8584a), 4);
            pen.line(cx, cy - r * 0.3, cx + r * 0.6, cy + r * 0.2, hex(0xe8584a), 4);
            break;
        case 8:
        case 10: {  // flower
            // Six petals 60 degrees apart, wide enough to overlap their neighbours. They leave a
            // small hole in the middle, which the yellow disc drawn last covers. Icon 8 shares
            // this drawing and differs only in its white petals.
            for (int k = 0; k < 6; ++k) {
                pen.circle(cx + r * 0.5 * std::cos(k * M_PI / 3), cy + r * 0.5 * std::sin(k * M_PI / 3),
                           r * 0.35);
                pen.shape(icon == 8 ? hex(0xffffff) : hex(0xf07ab0), 2);
            }
            pen.circle(cx, cy, r * 0.3);
            pen.fill(hex(0xffd24a));
            break;
        }
        case 11:  // house
            // Roof and walls form a single outline, with the eaves sticking out 0.2 r beyond the
            // walls, so no line separates the two.
            pen.poly({{cx - r, cy},
                      {cx, cy - r},
                      {cx + r, cy},
                      {cx + r * 0.8, cy},
                      {cx + r * 0.8, cy + r * 0.8},
                      {cx - r * 0.8, cy + r * 0.8},
                      {cx - r * 0.8, cy}});
            pen.shape(hex(0xf6efe0), 3);
            // The door ends at 0.3 r + 0.5 r = 0.8 r, level with the foot of the walls.
            pen.rect(cx - 7, cy + r * 0.3, 14, r * 0.5);
            pen.fill(hex(0xb8483a));
            break;
        case 12:  // recycling arrows
            for (int k = 0; k < 3; ++k) {
                // The corners below are relative to the icon's centre, so the move has to come
                // before the turn. Without save and restore, the moves and turns of earlier arrows
                // would add up and carry the later ones away.
                pen.save();
                pen.translate(cx, cy);
                pen.rotate(k * 2 * M_PI / 3);
                pen.poly({{-r * 0.2, -r * 0.9},
                          {r * 0.5, -r * 0.5},
                          {r * 0.1, -r * 0.35},
                          {r * 0.35, r * 0.1},
                          {-r * 0.1, -r * 0.15},
                          {-r * 0.35, -r * 0.55}});
                pen.shape(hex(0xffffff), 2.5);
                pen.restore();
            }
            break;
        case 13:  // circus tent
            pen.poly({{cx, cy - r}, {cx + r, cy + r * 0.7}, {cx - r, cy + r * 0.7}});
            pen.shape(hex(0xe8584a), 3);
            // A narrower triangle with the same tip and base line, painted over the red one to
            // leave a white stripe down the middle.
            pen.poly({{cx, cy - r}, {cx + r * 0.3, cy + r * 0.7}, {cx - r * 0.3, cy + r * 0.7}});
            pen.fill(hex(0xffffff));
            break;
        case 14:  // cloud and rain
            pen.ellipse(cx, cy - 4, r, r * 0.5);
            pen.shape(hex(0xffffff), 3);
            for (int i = -1; i <= 1; ++i)
                pen.line(cx + i * 14, cy + r * 0.5, cx + i * 14 - 5, cy + r, hex(0x2f8fd8), 4);
            break;
        case 15:  // open book
            // The two pages mirror each other about x = cx and share the edge there as the spine.
            pen.poly(
                {{cx, cy - r * 0.5}, {cx + r, cy - r * 0.7}, {cx + r, cy + r * 0.5}, {cx, cy + r * 0.7}});
            pen.shape(hex(0xffffff), 2.5);
            pen.poly(
                {{cx, cy - r * 0.5}, {cx - r, cy - r * 0.7}, {cx - r, cy + r * 0.5}, {cx, cy + r * 0.7}});
            pen.shape(hex(0xffffff), 2.5);
            break;
        case 16:  // price tag
            pen.poly({{cx - r, cy - r * 0.5},
                      {cx + r * 0.5, cy - r * 0.5},
                      {cx + r, cy},
                      {cx + r * 0.5, cy + r * 0.5},
                      {cx - r, cy + r * 0.5}});
            pen.shape(hex(0xe8584a), 3);
            pen.text("%", cx - 6, cy, 26, hex(0xffffff), "Comfortaa", true);
            break;
        case 17:  // music notes
            pen.line(cx - r * 0.3, cy + r * 0.5, cx - r * 0.3, cy - r * 0.7, hex(0x2a2f4a), 4);
            pen.line(cx + r * 0.5, cy + r * 0.3, cx + r * 0.5, cy - r * 0.9, hex(0x2a2f4a), 4);
            pen.line(cx - r * 0.3, cy - r * 0.7, cx + r * 0.5, cy - r * 0.9, hex(0x2a2f4a), 6);
            // The heads sit to the left of their stems, close enough that each stem runs into the
            // right side of its head.
            pen.ellipse(cx - r * 0.5, cy + r * 0.55, r * 0.25, r * 0.18);
            pen.fill(hex(0x2a2f4a));
            pen.ellipse(cx + r * 0.3, cy + r * 0.35, r * 0.25, r * 0.18);
            pen.fill(hex(0x2a2f4a));
            break;
        // An icon number without a case of its own still gets a picture, a plain plate with a
        // disc.
        default:
            pen.roundRect(cx - r, cy - r * 0.6, r * 2, r * 1.2, 10);
            pen.shape(hex(0xffffff), 3);
            pen.circle(cx, cy, r * 0.35);
            pen.fill(hex(0x2f8fd8));
            break;
    }
}

// Paints poster n, counted from 1, from back to front: gradient, bubbles, icon, the two lines of
// text and the border.
Image poster(int n) {
    // Numbers past the table start over, so 19 gives the first poster again. n must be at least 1,
    // because the remainder of a negative number is negative in C++ and would index before the
    // table.
    const PosterSpec& s = kPosters[(n - 1) % 18];
    Image img(kPosterW, kPosterH);
    Pen pen(img);
    pen.rect(0, 0, kPosterW, kPosterH);
    pen.fillV(hex(s.bg1), hex(s.bg2), 0, kPosterH);
    // Six faint discs, 45 points apart and alternately at y 158 and 166. With a radius of 26 they
    // overlap and run off the bottom edge, which leaves a scalloped band.
    for (int i = 0; i < 6; ++i) {
        pen.circle(20 + i * 45, kPosterH - 10 + (i % 2) * 8, 26);
        pen.fill(hex(0xffffff, 0.15));
    }
    posterIcon(pen, s.icon, kPosterW / 2.0, 52, 30);
    // The headline shrinks a point at a time until it fits in 234 - 36 = 198 points, 18 free on
    // either side. It stops at 12 even if the text is still too wide, so a very long headline can
    // overrun.
    double size = 30;
    while (size > 12 && pen.textWidth(s.line1, size) > kPosterW - 36)
        size -= 1;
    pen.text(s.line1, kPosterW / 2.0, 112, size, hex(0xffffff), "Comfortaa", true, 5, hex(0x2a2f4a));
    pen.text(s.line2, kPosterW / 2.0, 146, 17, hex(0x2a2f4a), "Comfortaa", true);
    // The frame comes last so that it lies over the bubbles. Set in by 2 points with a stroke 3
    // wide, it stays half a point inside the picture.
    pen.rect(2, 2, kPosterW - 4, kPosterH - 4);
    pen.stroke(hex(0xffffff, 0.6), 3);
    return img;
}

// Draws a jagged burst for k from 1 to 3; k also indexes the three colours, so other values are
// out of range. The seed depends on k alone, which gives each picture its own shape.
Image hitPicture(int k) {
    Image img(110, 110);
    Pen pen(img);
    Rng rng(900 + k);
    const Rgba colors[3] = {hex(0xffd24a), hex(0xff8a3a), hex(0xffffff)};
    Poly burst;
    // 10, 12 and 14 spikes for k = 1, 2 and 3; each spike takes two corners, one outer and one
    // inner.
    const int spikes = 8 + 2 * k;
    for (int i = 0; i < spikes * 2; ++i) {
        // Even corners are tips and odd ones notches. Steps of pi / spikes over twice as many
        // corners make one full turn, 18 degrees a step for k = 1. The longest tip reaches 52 from
        // the centre at 55, which leaves 3 points for the outline.
        const double r = i % 2 ? rng.range(18, 26) : rng.range(42, 52), t = i * M_PI / spikes;
        burst.push_back({55 + r * std::cos(t), 55 + r * std::sin(t)});
    }
    pen.poly(burst);
    pen.shape(colors[k - 1], 4);
    if (k == 3) {
        // a few loose feathers
        for (int i = 0; i < 3; ++i) {
            pen.save();
            pen.translate(55, 55);
            // 2.1 radians is about 120 degrees, so the three feathers spread almost evenly around
            // the centre, each lying 8 to 36 points out from it.
            pen.rotate(i * 2.1);
            pen.ellipse(22, 0, 14, 5);
            pen.shape(hex(0x2a2f4a), 2);
            pen.restore();
        }
    } else {
        // A radius of 14 keeps the glow inside the burst, whose notches come no closer to the
        // centre than 18.
        pen.circle(55, 55, 14);
        pen.fill(hex(0xffffff, 0.8));
    }
    return img;
}

// Builds the text of one particle description. Nearly all parameters are plain numbers, so two
// swapped arguments still compile; note that the lifespan comes before the speed here, although
// the speed is written first. What the three effects have in common is fixed in the body.
std::string pex(const std::string& comment, double lifespan, double lifespanVar, double speed,
                double speedVar, double angle, double angleVar, double gx, double gy, int maxParticles,
                double startSize, double startSizeVar, double finishSize, const Rgba& start,
                const Rgba& finish, double duration, double radial, double tangential, double posVar) {
    std::ostringstream o;
    // Both helpers append to the same stream, so elements appear in the order of the calls.
    // Numbers use the stream's default format: 0.9 becomes "0.9" and a whole number such as 40
    // gets no decimal point.
    auto v = [&](const char* n, double x) { o << "  <" << n << " value=\"" << x << "\"/>\n"; };
    auto c = [&](const char* n, const Rgba& col) {
        o << "  <" << n << " red=\"" << col.r << "\" green=\"" << col.g << "\" blue=\"" << col.b
          << "\" alpha=\"" << col.a << "\"/>\n";
    };
    // The comment goes in unescaped, and XML forbids two hyphens in a row inside a comment, so the
    // text passed in must not contain them.
    o << "<?xml version=\"1.0\"?>\n<!-- " << comment << " -->\n<particleEmitterConfig>\n";
    // This has to stay the name under which writeParticles saves the texture beside the
    // descriptions.
    o << "  <texture name=\"ParticleTexture.png\"/>\n";
    o << "  <sourcePosition x=\"0\" y=\"0\"/>\n";
    o << "  <sourcePositionVariance x=\"" << posVar << "\" y=\"" << posVar << "\"/>\n";
    v("speed", speed);
    v("speedVariance", speedVar);
    v("particleLifeSpan", lifespan);
    v("particleLifespanVariance", lifespanVar);
    v("angle", angle);
    v("angleVariance", angleVar);
    o << "  <gravity x=\"" << gx << "\" y=\"" << gy << "\"/>\n";
    v("radialAcceleration", radial);
    v("radialAccelVariance", 0);
    v("tangentialAcceleration", tangential);
    v("tangentialAccelVariance", 0);
    c("startColor", start);
    // Red, green and blue may vary, but the opacity has no variance.
    c("startColorVariance", {0.1, 0.1, 0.1, 0});
    c("finishColor", finish);
    c("finishColorVariance", {0, 0, 0, 0});
    v("maxParticles", maxParticles);
    v("startParticleSize", startSize);
    v("startParticleSizeVariance", startSizeVar);
    v("finishParticleSize", finishSize);
    // XML names are case-sensitive: evening out the capitals here or in particleLifeSpan would
    // produce different elements.
    v("FinishParticleSizeVariance", 2);
    v("duration", duration);
    v("emitterType", 0);
    v("maxRadius", 100);
    v("maxRadiusVariance", 0);
    v("minRadius", 0);
    v("rotatePerSecond", 0);
    v("rotatePerSecondVariance", 0);
    v("rotationStart", 0);
    v("rotationStartVariance", 180);
    v("rotationEnd", 0);
    v("rotationEndVariance", 180);
    v("blendFuncSource", 770);
    v("blendFuncDestination", 1);
    o << "</particleEmitterConfig>\n";
    return o.str();
}

}  // namespace

// Creates the directory if needed, an existing one being no error, and returns the summed size of
// the posters. Files of the same name are replaced.
std::uintmax_t writePosters(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::uintmax_t bytes = 0;
    // The bound matches the length of kPosters; a larger one would write repeats, since poster()
    // wraps around.
    for (int n = 1; n <= 18; ++n)
        bytes += save(poster(n), dir / ("billboad_poster" + std::to_string(n) + ".png"));
    return bytes;
}

std::uintmax_t writeHitPictures(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::uintmax_t bytes = 0;
    for (int k = 1; k <= 3; ++k)
        bytes += save(hitPicture(k), dir / ("Hit" + std::to_string(k) + ".png"));
    return bytes;
}

// Writes one white, colourless texture and the three descriptions that refer to it; the colours
// stand only in the descriptions.
std::uintmax_t writeParticles(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    Image tex(64, 64);
    {
        Pen pen(tex);
        pen.circle(32, 32, 31);
        // The opacity falls from full at the centre to nothing at the disc's own radius, so no
        // hard edge shows.
        pen.fillRadial(hex(0xffffff, 1), hex(0xffffff, 0), 32, 32, 31);
    }
    std::uintmax_t bytes = save(tex, dir / "ParticleTexture.png");
    // After the lifespan of 0.9 and its variance of 0.3 come speed 30 and 15, angle 270 and 180,
    // gravity (0, -20), 40 particles, and size 22 and 8 shrinking to 8. The final 12 is the spread
    // of the starting position on both axes.
    bytes +=
        saveText(pex("sparkle: gentle golden glints over food and along the energy bar", 0.9, 0.3, 30, 15,
                     270, 180, 0, -20, 40, 22, 8, 4, {1, 0.9, 0.45, 0.9}, {1, 1, 1, 0}, -1, 0, 0, 12),
                 dir / "ParticleXML.pex");
    bytes += saveText(pex("best-score burst: a fast ring of confetti-coloured stars", 1.4, 0.4, 260, 80, 0,
                          360, 0, 120, 160, 30, 10, 8, {1, 0.8, 0.25, 1}, {1, 0.35, 0.5, 0}, -1, 0, 0, 6),
                      dir / "HighScoreParticleXML.pex");
    // A narrow stream: the angle varies by only 12, and with no gravity or other acceleration a
    // typical particle covers 320 * 0.8 = 256 units in its life.
    bytes += saveText(pex("excess energy: green motes streaming towards the score", 0.8, 0.2, 320, 40, 0, 12,
                          0, 0, 60, 18, 6, 6, {0.55, 1, 0.45, 1}, {1, 1, 0.6, 0}, -1, 0, 0, 8),
                      dir / "ExcessParticle.pex");
    return bytes;
}

std::uintmax_t writeUiExtras(const std::filesystem::path& dir) {
    std::uintmax_t bytes = 0;
    const auto loading = dir / "loading";
    const auto dialogs = dir / "dialogs";
    // This also creates dir itself as a parent, which the spinner frames written straight into it
    // rely on.
    std::filesystem::create_directories(loading);
    std::filesystem::create_directories(dialogs);

    // Loading screen: a background, the logo animation (mc_logo_ani: the raven glides
    // in and the title appears) and the flashing star inside it (mc_flash_star).
    {
        Image bg(1024, 768);
        Pen pen(bg);
        pen.rect(0, 0, 1024, 768);
        pen.fillV(hex(0x274b7a), hex(0x6fb6ef), 0, 768);
        for (int i = 0; i < 40; ++i) {
            // A generator per star, seeded by its index, means that changing the number of stars
            // leaves the others where they are.
            Rng rng(40 + i);
            pen.circle(rng.range(0, 1024), rng.range(0, 420), rng.range(1, 3));
            pen.fill(hex(0xffffff, 0.6));
        }
        bytes += save(bg, loading / "background.png");
    }
    for (int f = 1; f <= 24; ++f) {
        // Runs from 0 in frame 1 to exactly 1 in frame 24, hence the division by 23.
        const double t = (f - 1) / 23.0;
        Image img(640, 320);
        Pen pen(img);
        BirdPose q;
        // The raven glides from x 120 to 320, the middle of the picture. It arrives at t = 2/3, so
        // frame 17 is the first in which it hangs still; min holds it there.
        q.cx = 120 + 200 * std::min(1.0, t * 1.5);
        q.cy = 130;
        q.legsDown = false;
        // The wing angle swings between -60 and 60, one beat in just under 8 frames, so about
        // three beats in the clip.
        q.wing = 60 * std::cos(f * 0.8);
        drawBird(pen, q, ravenColors());
        // The title stays invisible up to t = 0.4 and is complete from t = 0.8: frame 11 is the
        // first to show it and frame 20 the first at full strength. The same value grows the
        // lettering from 67.2 to 84.
        const double a = std::clamp((t - 0.4) / 0.4, 0.0, 1.0);
        pen.text("Nimbrel", 320, 250, 84 * (0.8 + 0.2 * a), hex(0xffffff, a), "Comfortaa", true, 10,
                 hex(0x2a2f4a, a));
        bytes += save(img, loading / ("logo_" + frameName("", f) + ".png"));
    }
    for (int f = 1; f <= 12; ++f) {
        Image img(80, 80);
        Pen pen(img);
        // Half a sine wave: 0 in the first and last frames and about 0.99 in frames 6 and 7. It
        // drives both the length of the points and the brightness.
        const double s = std::sin((f - 1) / 11.0 * M_PI);
        Poly star;
        for (int k = 0; k < 8; ++k) {
            // Four points with notches fixed at radius 6, turned by 0.1 radians a frame. The
            // points reach at most 36 from the centre at 40, so they stay inside the picture.
            const double r = k % 2 ? 6 : 10 + 26 * s, t = k * M_PI / 4 + f * 0.1;
            star.push_back({40 + r * std::cos(t), 40 + r * std::sin(t)});
        }
        pen.poly(star);
        pen.fill(hex(0xfff4b0, 0.3 + 0.7 * s));
        bytes += save(img, loading / ("flash_star_" + frameName("", f) + ".png"));
    }

    // Wait spinner (McWaitAnim): twelve frames of a ring of dots.
    for (int f = 1; f <= 12; ++f) {
        Image img(96, 96);
        Pen pen(img);
        for (int k = 0; k < 12; ++k) {
            const double t = k * M_PI / 6;
            // Dot f - 1 gets 0 and is the brightest, so it moves on one place per frame, also from
            // frame 12 back to 1. Adding 24 keeps the left side of % positive: dot 0 in frame 12
            // gives 13 % 12 = 1 instead of a negative result.
            const int age = (k - f + 1 + 24) % 12;
            pen.circle(48 + 34 * std::cos(t), 48 + 34 * std::sin(t), 7);
            // Dividing by 13 leaves the dimmest dot, at 11, with an opacity of about 0.15, so the
            // whole ring stays visible.
            pen.fill(hex(0xffffff, 1.0 - age / 13.0));
        }
        bytes += save(img, dir / ("McWaitAnim_" + frameName("", f) + ".png"));
    }

    // Native dialogs: panels, fields, icons and buttons. Captions on buttons are art;
    // everything the code writes (texts, errors) is left to text fields.
    {
        Image login(600, 420);
        Pen pen(login);
        panel(pen, 8, 8, 580, 400, hex(0xfff8ea), 30);
        pen.text("Log in to play", 300, 60, 32, hex(0x2a2f4a), "Comfortaa", true);
        bytes += save(login, dialogs / "login_panel.png");
        Image message(600, 360);
        Pen mp(message);
        panel(mp, 8, 8, 580, 340, hex(0xfff8ea), 30);
        bytes += save(message, dialogs / "message_panel.png");
        Image field(400, 56);
        Pen fp(field);
        fp.roundRect(2, 2, 396, 52, 14);
        fp.fill(hex(0xffffff));
        // Filling uses up the path, so the same outline is laid again for the stroke.
        fp.roundRect(2, 2, 396, 52, 14);
        fp.stroke(hex(0x9aa2b8), 3);
        bytes += save(field, dialogs / "input_field.png");
        Image user(44, 44);
        Pen up(user);
        up.circle(22, 15, 9);
        up.fill(hex(0x2a2f4a));
        up.roundRect(7, 27, 30, 15, 7);
        up.fill(hex(0x2a2f4a));
        bytes += save(user, dialogs / "icon_user.png");
        Image pass(44, 44);
        Pen pp(pass);
        pp.roundRect(8, 19, 28, 21, 5);
        pp.fill(hex(0x2a2f4a));
        // The shackle is a full ring centred on the top edge of the lock's body. Its lower half
        // disappears into the body because both have the same colour.
        pp.circle(22, 19, 9);
        pp.stroke(hex(0x2a2f4a), 4);
        bytes += save(pass, dialogs / "icon_password.png");
        bytes += save(pillButton(240, 60, "LOG IN", hex(0x3fa860), ButtonState::Normal, 26),
                      dialogs / "login_btn.png");
        // Same size, caption and colour as the normal picture, so only the pressed look changes
        // when one replaces the other.
        bytes += save(pillButton(240, 60, "LOG IN", hex(0x3fa860), ButtonState::Pressed, 26),
                      dialogs / "login_btn_pressed.png");
        bytes += save(pillButton(300, 44, "Create an account", hex(0x2f8fd8), ButtonState::Normal, 18),
                      dialogs / "link_btn.png");
        bytes += save(pillButton(240, 60, "Try Again", hex(0x3fa860), ButtonState::Normal, 24),
                      dialogs / "try_again_btn.png");
        bytes += save(pillButton(240, 60, "Back to Main", hex(0xe8584a), ButtonState::Normal, 24),
                      dialogs / "back_to_main_btn.png");
        Image widget(300, 50);
        Pen wp(widget);
        // A corner radius of 23 is half the height of 46, which makes the ends fully round.
        wp.roundRect(2, 2, 296, 46, 23);
        wp.fill(hex(0x1b2233, 0.7));
        bytes += save(widget, dialogs / "connection_widget.png");
        bytes += save(pillButton(120, 40, "switch", hex(0x2f8fd8), ButtonState::Normal, 16),
                      dialogs / "click_here_btn.png");
    }
    return bytes;
}

}  // namespace nimbrel::assets
