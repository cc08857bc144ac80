// Every kind of PNG decodes to the same 8-bit straight-alpha RGBA: palettes with and without
// transparency, grey of low and high depth, 16-bit colour, interlaced files; broken files are
// refused with the file's name, and a file that is no PNG is left to the other decoders.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/Bitmap.h"
#include "engine/gfx/PngReader.h"

namespace engine {
namespace {

// A 3 × 2 picture written by libpng in the given layout; rows are raw samples of that layout.
struct Layout {
    // Shown by SCOPED_TRACE, so a failed check says which layout it belongs to.
    const char* name;
    int colorType;
    // Bits per sample, not per pixel: an RGBA picture of depth 16 takes 8 bytes a pixel, and a
    // grey one of depth 1 packs a whole row of three pixels into one byte.
    int bitDepth;
    bool interlaced;
    // One vector per row, two in all, holding bytes as libpng takes them: samples below 8 bits are
    // packed from the high bit down, and 16-bit samples have their high byte first.
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_color> palette;
    // May be shorter than the palette; entries past its end are opaque.
    std::vector<png_byte> paletteAlpha;  // tRNS for a palette
    // Pixel (x, y) stands at index y * 3 + x, so there must be six.
    std::vector<Rgba8> expected;         // row by row
};

// Returns void because ASSERT_NE leaves the function with a plain return, which a function with a
// result could not compile.
void writePng(const std::filesystem::path& file, const Layout& l) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // The header comes first: libpng needs the colour type and depth before it accepts a palette
    // or its transparency. The size is fixed at 3 × 2, so each layout's rows must fit it.
    png_set_IHDR(png, info, 3, 2, l.bitDepth, l.colorType,
                 l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!l.palette.empty()) png_set_PLTE(png, info, l.palette.data(), static_cast<int>(l.palette.size()));
    // The count passed is that of the alphas, not of the colours. The 4-bit layout gives two
    // alphas for three colours, and its third entry is expected at 255.
    if (!l.paletteAlpha.empty())
        png_set_tRNS(png, info, l.paletteAlpha.data(), static_cast<int>(l.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    // libpng wants an array of row pointers that are not const, hence the cast; writing only reads
    // from them. png_write_image also makes the seven Adam7 passes itself, so the interlaced
    // layout uses the same whole rows as the plain one.
    std::vector<png_bytep> rows;
    for (const auto& r : l.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers; without it the load that follows could meet an
    // incomplete file.
    std::fclose(f);
}

TEST(PngReader, EveryLayoutComesOutAsStraightRgba) {
    // Some values worked through. In the 16-bit row the bytes 0x12 0x34 become 18 (0x12) and 0x56
    // 0x78 become 86 (0x56). The 1-bit byte 0b10100000 is white, black, white, and its five low
    // bits are padding. The 4-bit palette bytes 0x01 0x20 are the indices 0, 1, 2 and a spare
    // nibble, which with the alphas 0 and 77 gives alpha 0, 77 and 255.
    const std::vector<Layout> layouts = {
        {"RGBA 8-bit",
         PNG_COLOR_TYPE_RGBA,
         8,
         false,
         {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         {},
         {},
         {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
        {"RGB 8-bit gains an opaque alpha",
         PNG_COLOR_TYPE_RGB,
         8,
         false,
         {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 0, 0, 255, 255, 255, 1, 1, 1}},
         {},
         {},
         {{10, 20, 30, 255},
          {40, 50, 60, 255},
          {70, 80, 90, 255},
          {0, 0, 0, 255},
          {255, 255, 255, 255},
          {1, 1, 1, 255}}},
        {"RGBA 16-bit keeps the high bytes",
         PNG_COLOR_TYPE_RGBA,
         16,
         false,
         {{0xFF, 0xFF, 0,    0,    0, 0, 0xFF, 0xFF, 0x80, 0x00, 0, 0,
           0x12, 0x34, 0x56, 0x78, 0, 0, 0,    0,    0,    0,    0, 0},
          {0x40, 0, 0x40, 0, 0x40, 0,    0x40, 0,    0,    0,    0,    0,
           0,    0, 0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         {},
         {},
         {{255, 0, 0, 255},
          {128, 0, 18, 86},
          {0, 0, 0, 0},
          {64, 64, 64, 64},
          {0, 0, 0, 0},
          {255, 255, 255, 255}}},
        {"grey 8-bit",
         PNG_COLOR_TYPE_GRAY,
         8,
         false,
         {{0, 128, 255}, {1, 2, 3}},
         {},
         {},
         {{0, 0, 0, 255},
          {128, 128, 128, 255},
          {255, 255, 255, 255},
          {1, 1, 1, 255},
          {2, 2, 2, 255},
          {3, 3, 3, 255}}},
        {"grey 1-bit is scaled to 0 and 255",
         PNG_COLOR_TYPE_GRAY,
         1,
         false,
         {{0b10100000}, {0b01000000}},
         {},
         {},
         {{255, 255, 255, 255},
          {0, 0, 0, 255},
          {255, 255, 255, 255},
          {0, 0, 0, 255},
          {255, 255, 255, 255},
          {0, 0, 0, 255}}},
        {"grey with alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         false,
         {{10, 0, 20, 100, 30, 255}, {40, 1, 50, 2, 60, 3}},
         {},
         {},
         {{10, 10, 10, 0},
          {20, 20, 20, 100},
          {30, 30, 30, 255},
          {40, 40, 40, 1},
          {50, 50, 50, 2},
          {60, 60, 60, 3}}},
        {"palette, 4-bit, with transparency for some entries",
         PNG_COLOR_TYPE_PALETTE,
         4,
         false,
         {{0x01, 0x20}, {0x12, 0x00}},
         {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}},
         {0, 77},
         {{200, 0, 0, 0},
          {0, 200, 0, 77},
          {0, 0, 200, 255},
          {0, 200, 0, 77},
          {0, 0, 200, 255},
          {200, 0, 0, 0}}},
        {"palette, 8-bit, opaque",
         PNG_COLOR_TYPE_PALETTE,
         8,
         false,
         {{2, 1, 0}, {0, 1, 2}},
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         {},
         {{7, 8, 9, 255}, {4, 5, 6, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}},
        {"interlaced RGBA",
         PNG_COLOR_TYPE_RGBA,
         8,
         true,
         {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         {},
         {},
         {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
    };
    // One path serves every layout, since opening it with "wb" empties it each time.
    const auto file = std::filesystem::temp_directory_path() / "nimbrel-png-layout.png";
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        writePng(file, l);
        const Bitmap b = Bitmap::load(file);
        // The size is asserted before the pixels are read, so a picture of the wrong size ends the
        // test here and is never probed outside its bounds.
        ASSERT_EQ(b.width(), 3);
        ASSERT_EQ(b.height(), 2);
        // Walks the picture row by row: i = 4 is x = 1, y = 1, the middle of the second row.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(b.pixel(i % 3, i / 3), l.expected[static_cast<std::size_t>(i)]) << "pixel " << i;
    }
    std::filesystem::remove(file);
}

TEST(PngReader, BrokenFilesAreRefusedByName) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbrel-png-broken";
    std::filesystem::create_directories(dir);
    // The broken files below are cut or altered from the bytes of this one valid file, so each
    // differs from a good PNG only in its damage.
    Bitmap good(40, 30, {1, 2, 3, 4});
    good.savePng(dir / "good.png");
    std::string bytes;
    {
        std::ifstream in(dir / "good.png", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Keeps the cuts and the altered bytes below, at half the length and at offset 16, inside the
    // file.
    ASSERT_GT(bytes.size(), 60u);
    // The stream is a temporary, closed at the end of its statement, so the content is on disk
    // before the path is returned.
    const auto write = [&](const char* name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    };
    // An XOR with a mask that is not zero changes the byte whatever it held, so this copy is sure
    // to differ.
    std::string corrupt = bytes;
    corrupt[bytes.size() / 2] ^= 0x5A;  // inside the image data: its CRC no longer matches
    // The first 8 bytes are just the PNG signature: header-only.png is recognised as a PNG but has
    // no header chunk to read.
    for (const auto& file : {write("truncated.png", bytes.substr(0, bytes.size() / 2)),
                             write("header-only.png", bytes.substr(0, 8)), write("corrupt.png", corrupt)}) {
        SCOPED_TRACE(file.filename().string());
        try {
            (void)Bitmap::load(file);
            // Reached only if the load returned. It records the failure without leaving the test,
            // so the remaining files are still tried and the folder is removed.
            ADD_FAILURE() << "a broken PNG was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos) << e.what();
        }
    }
    // Not a PNG at all: left to the other decoders, which refuse it too.
    const auto text = write("notes.png", "just some text, not an image");
    // The name ends in .png, yet the result is empty: the content decides what counts as a PNG. An
    // empty result means "not mine", while a damaged PNG throws.
    EXPECT_FALSE(readPng(text).has_value());
    EXPECT_THROW((void)Bitmap::load(text), std::runtime_error);

    // The size comes from the header alone; a file without a whole PNG header has none.
    const PngSize size = readPngSize(dir / "good.png");
    EXPECT_EQ(size.width, 40);
    EXPECT_EQ(size.height, 30);
    // The width is four bytes, highest first, at offset 16, after the 8-byte signature and the
    // chunk's length and type. Here 00 00 00 28 (40) becomes 7f 00 00 28, which is 2130706472.
    std::string huge = bytes;
    huge[16] = 0x7f;  // a width of about two billion
    // The last path is never written, so a file that cannot be opened must be reported the same
    // way, by an exception holding its name.
    for (const auto& file :
         {write("header-only.png", bytes.substr(0, 8)), text, write("huge.png", huge), dir / "missing.png"}) {
        SCOPED_TRACE(file.filename().string());
        try {
            (void)readPngSize(file);
            ADD_FAILURE() << "a size was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
