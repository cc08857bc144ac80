#include "engine/gfx/PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports an error by calling this and never returning; the message is kept for the
// exception thrown once control is back in C++ code.
struct ErrorText {
    char text[256] = "";
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* e = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(e->text, sizeof e->text, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

class ReadStruct {
  public:
    explicit ReadStruct(ErrorText& errors)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onError, onWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~ReadStruct() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
    bool ok() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

struct Header {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, channels = 0;
    png_size_t rowBytes = 0;
};

// Both steps leave by longjmp on an error, so they hold only trivially destructible locals;
// everything with a destructor lives in the caller.

// Reads the header and sets the transforms that make every kind of PNG 8-bit RGBA: palettes,
// low bit depths and transparency chunks expanded, 16-bit samples cut to 8, grey made RGB, an
// opaque alpha added where there is none, interlaced passes combined.
bool readHeader(png_structp png, png_infop info, std::FILE* f, Header* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    h->width = png_get_image_width(png, info);
    h->height = png_get_image_height(png, info);
    h->bitDepth = png_get_bit_depth(png, info);
    h->channels = png_get_channels(png, info);
    h->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

}  // namespace

std::optional<Bitmap> readPng(const std::filesystem::path& file) {
    const std::string name = file.string();
    FilePtr f{std::fopen(name.c_str(), "rb")};
    if (!f) throw std::runtime_error("cannot read image " + name + ": " + std::strerror(errno));
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, f.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return std::nullopt;
    // Fewer, larger reads: an atlas is megabytes of compressed data.
    std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 16);

    ErrorText errors;
    const ReadStruct rs(errors);
    if (!rs.ok()) throw std::runtime_error("cannot read image " + name + ": out of memory");
    const auto broken = [&] { return std::runtime_error("cannot read image " + name + ": " + errors.text); };
    Header h;
    if (!readHeader(rs.png(), rs.info(), f.get(), &h)) throw broken();
    if (h.bitDepth != 8 || h.channels != 4 || h.rowBytes != static_cast<png_size_t>(h.width) * 4)
        throw std::runtime_error("cannot read image " + name + ": unsupported PNG layout");

    Bitmap b = Bitmap::uninitialised(static_cast<int>(h.width), static_cast<int>(h.height));
    std::vector<png_bytep> rows(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y)
        rows[y] = b.data() + static_cast<std::size_t>(y) * b.pitch();
    if (!readRows(rs.png(), rs.info(), rows.data())) throw broken();
    return b;
}

PngSize readPngSize(const std::filesystem::path& file) {
    // The signature, then the first chunk, which is always IHDR: its length, its type, and the
    // width and height as big-endian 32-bit numbers.
    const FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f) throw std::runtime_error("cannot open " + file.string());
    unsigned char head[24];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head || png_sig_cmp(head, 0, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        throw std::runtime_error(file.string() + " is not a PNG image");
    const auto be32 = [](const unsigned char* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    };
    const std::uint32_t w = be32(head + 16), h = be32(head + 20);
    if (w == 0 || h == 0 || w > kMaxPngSide || h > kMaxPngSide)
        throw std::runtime_error(file.string() + ": image size out of range");
    return {static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace engine
