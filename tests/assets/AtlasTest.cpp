// The eight texture atlases: their files, their packing, and every texture name and
// animation prefix the game looks up, in the atlas that must hold it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "AssetFiles.h"

namespace nimbrel::assets::test {
namespace {

struct AtlasCase {
    const char* image;
    const char* descriptor;
};

const AtlasCase kAtlases[] = {
    {"Layer2Image", "Layer2XML"},         {"Layer3Image1", "Layer3XML1"},   {"Layer3Image2", "Layer3XML2"},
    {"PatchSheetImage", "PatchSheetXML"}, {"ObstacleImage", "ObstacleXML"}, {"RavenImage", "RavenXML"},
    {"ScreenImage", "ScreenXML"},         {"Layer4Image", "Layer4XML"},
};

bool matches(const std::string& name, const std::string& kind, const std::string& key) {
    return kind == "name" ? name == key : name.rfind(key, 0) == 0;
}

// Each page is small enough to be made as a texture in one short frame (unless it holds a single
// picture larger than that), fits the GPU limit, and holds its rectangles without overlap.
TEST(Atlases, EachPageFitsItsBudgetAndHoldsItsRectanglesWithoutOverlap) {
    constexpr long kMaxPagePixels = 2560L * 1024;
    for (const auto& c : kAtlases) {
        SCOPED_TRACE(c.descriptor);
        const AtlasFile atlas = readAtlas(c.descriptor);
        ASSERT_FALSE(atlas.textures.empty()) << "descriptor missing or empty";
        for (std::size_t i = 0; i < atlas.pages.size(); ++i) {
            const AtlasPage& page = atlas.pages[i];
            SCOPED_TRACE(page.imagePath);
            EXPECT_EQ(page.imagePath,
                      std::string(c.image) + (i == 0 ? "" : "_" + std::to_string(i + 1)) + ".png");
            const auto png = assetDir() / "atlases" / page.imagePath;
            cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
            ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << png;
            const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
            cairo_surface_destroy(s);
            EXPECT_LE(w, 4096);
            EXPECT_LE(h, 4096);
            if (page.names.size() > 1) {
                EXPECT_LE(static_cast<long>(w) * h, kMaxPagePixels);
            }
            std::vector<SubTexture> seen;
            for (const auto& name : page.names) {
                const SubTexture& r = atlas.textures.at(name);
                EXPECT_EQ(r.image, page.imagePath) << name << " is listed on two pages";
                EXPECT_GT(r.w, 0) << name;
                EXPECT_GT(r.h, 0) << name;
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h)
                    << name << " leaves the sheet";
                for (const auto& o : seen) {
                    const bool apart = r.x + r.w + 2 <= o.x || o.x + o.w + 2 <= r.x || r.y + r.h + 2 <= o.y ||
                                       o.y + o.h + 2 <= r.y;
                    // Equal pictures (an animation's repeated frames) share one rectangle.
                    const bool shared = r.x == o.x && r.y == o.y && r.w == o.w && r.h == o.h;
                    EXPECT_TRUE(apart || shared) << name << " overlaps another texture or lacks 2 px padding";
                }
                seen.push_back(r);
            }
        }
    }
}

// A scenery comes and goes alone during a game: each scenery picture has a page of its own,
// so only the ones on screen need be in memory.
TEST(Atlases, EachSceneryPictureHasAPageOfItsOwn) {
    for (const char* descriptor : {"Layer3XML1", "Layer3XML2"}) {
        SCOPED_TRACE(descriptor);
        const AtlasFile atlas = readAtlas(descriptor);
        ASSERT_EQ(atlas.pages.size(), 3u);
        for (const AtlasPage& page : atlas.pages)
            EXPECT_EQ(page.names.size(), 1u) << page.imagePath;
    }
}

TEST(Atlases, EveryLookedUpNameAndPrefixIsInItsAtlasWithEnoughFrames) {
    const auto rows = readTsv(testData("texture_names.tsv"));
    ASSERT_GT(rows.size(), 150u);
    std::map<std::string, AtlasFile> atlases;
    for (const auto& c : kAtlases)
        atlases[c.descriptor] = readAtlas(c.descriptor);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        const auto& [atlasName, kind, minText, key] = std::tie(row[0], row[1], row[2], row[3]);
        SCOPED_TRACE(atlasName + ": " + kind + " '" + key + "'");
        ASSERT_TRUE(atlases.count(atlasName));
        int count = 0;
        for (const auto& [name, r] : atlases[atlasName].textures)
            count += matches(name, kind, key) ? 1 : 0;
        if (kind == "name") {
            EXPECT_EQ(count, 1);
        } else {
            EXPECT_GE(count, std::stoi(minText));
        }
    }
}

TEST(Atlases, HoldOnlyTheTexturesAssignedToThem) {
    const auto rows = readTsv(testData("texture_names.tsv"));
    for (const auto& c : kAtlases) {
        for (const auto& [name, r] : readAtlas(c.descriptor).textures) {
            bool listed = false;
            for (const auto& row : rows)
                listed = listed || (row[0] == c.descriptor && matches(name, row[1], row[3]));
            EXPECT_TRUE(listed) << name << " in " << c.descriptor
                                << " is not a texture the game looks up there";
        }
    }
}

TEST(Atlases, AnimationFramesOfOneClipShareTheirSize) {
    const auto rows = readTsv(testData("texture_names.tsv"));
    for (const auto& row : rows) {
        if (row[1] != "prefix") continue;
        const AtlasFile atlas = readAtlas(row[0]);
        std::set<std::pair<int, int>> sizes;
        for (const auto& [name, r] : atlas.textures) {
            if (matches(name, "prefix", row[3])) sizes.insert({r.frameW, r.frameH});
        }
        EXPECT_EQ(sizes.size(), 1u) << row[3] << " frames differ in size, the clip would jump";
    }
}

// A texture stored without its transparent border lies inside its whole picture and keeps one
// transparent pixel on each side that was cut, so filtering at its edge finds what it found in
// the whole picture.
TEST(Atlases, ATextureCutToItsDrawnPixelsKeepsATransparentEdge) {
    int cut = 0;
    for (const auto& c : kAtlases) {
        const AtlasFile atlas = readAtlas(c.descriptor);
        std::map<std::string, cairo_surface_t*> sheets;
        for (const auto& [name, r] : atlas.textures) {
            if (!r.cut()) continue;
            SCOPED_TRACE(std::string(c.descriptor) + ": " + name);
            ++cut;
            // A picture stored small is rounded up to whole stored pixels.
            const int drawnW = r.w * r.scale, drawnH = r.h * r.scale;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left + drawnW < r.frameW + r.scale &&
                        r.top + drawnH < r.frameH + r.scale)
                << "the stored part leaves the picture";
            cairo_surface_t*& s = sheets[r.image];
            if (!s) s = cairo_image_surface_create_from_png((assetDir() / "atlases" / r.image).c_str());
            ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
            const unsigned char* data = cairo_image_surface_get_data(s);
            const int stride = cairo_image_surface_get_stride(s);
            const auto alpha = [&](int x, int y) {
                return reinterpret_cast<const std::uint32_t*>(data + (r.y + y) * stride)[r.x + x] >> 24;
            };
            unsigned edge = 0;
            for (int y = 0; y < r.h; ++y) {
                if (r.left > 0) edge = std::max(edge, alpha(0, y));
                if (r.left + drawnW < r.frameW) edge = std::max(edge, alpha(r.w - 1, y));
            }
            for (int x = 0; x < r.w; ++x) {
                if (r.top > 0) edge = std::max(edge, alpha(x, 0));
                if (r.top + drawnH < r.frameH) edge = std::max(edge, alpha(x, r.h - 1));
            }
            EXPECT_EQ(edge, 0u) << "a cut side ends in drawn pixels";
        }
        for (auto& [image, s] : sheets)
            cairo_surface_destroy(s);
    }
    EXPECT_GT(cut, 100) << "the transparent borders of the animation frames are still stored";
}

// The smooth pictures kept at half size (the sky, the thermal's haze) are drawn at their whole
// size; everything with sharp edges is stored as drawn.
TEST(Atlases, OnlyTheSmoothPicturesAreStoredSmall) {
    std::set<std::string> small;
    for (const auto& c : kAtlases)
        for (const auto& [name, r] : readAtlas(c.descriptor).textures)
            if (r.scale != 1) {
                small.insert(name.rfind("Thermal_v1_R_0001", 0) == 0 ? "thermal" : name);
                EXPECT_EQ(r.scale, 2) << name;
            }
    EXPECT_EQ(small, (std::set<std::string>{"sky_background", "thermal"}));
    const SubTexture sky = readAtlas("Layer2XML").textures.at("sky_background");
    EXPECT_EQ(sky.frameW, 2048);
    EXPECT_EQ(sky.frameH, 768);
    EXPECT_EQ(sky.w, 1024);
}

TEST(Atlases, GroundTilesJoinSeamlessly) {
    // The left and right pixel columns of a ground tile must match, or strips show seams.
    const struct {
        const char* descriptor;
        const char* name;
    } tiles[] = {{"RavenXML", "grass_01"},
                 {"RavenXML", "ground_03"},
                 {"Layer4XML", "grass field/02"},
                 {"Layer4XML", "pond weeds/05"}};
    for (const auto& t : tiles) {
        const AtlasFile atlas = readAtlas(t.descriptor);
        const auto r = atlas.textures.at(t.name);
        cairo_surface_t* s = cairo_image_surface_create_from_png((assetDir() / "atlases" / r.image).c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        int differing = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            const std::uint32_t a = row[r.x], b = row[r.x + r.w - 1];
            const int da = std::abs(static_cast<int>(a >> 24) - static_cast<int>(b >> 24));
            differing += da > 40 ? 1 : 0;
        }
        cairo_surface_destroy(s);
        EXPECT_LE(differing, r.h / 10) << t.name << ": edges differ on " << differing << " rows";
    }
}

TEST(Atlases, TransitionPatchesEndInsideTheirPictures) {
    // A patch whose art runs into its picture's right edge ends in a vertical cut on screen.
    const struct {
        const char* descriptor;
        const char* name;
    } patches[] = {
        {"Layer3XML2", "04"}, {"PatchSheetXML", "03"}, {"PatchSheetXML", "02"}, {"PatchSheetXML", "01"}};
    for (const auto& p : patches) {
        const AtlasFile atlas = readAtlas(p.descriptor);
        const auto r = atlas.textures.at(p.name);
        cairo_surface_t* s = cairo_image_surface_create_from_png((assetDir() / "atlases" / r.image).c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        int opaque = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            opaque += (row[r.x + r.w - 1] >> 24) > 40 ? 1 : 0;
        }
        cairo_surface_destroy(s);
        EXPECT_EQ(opaque, 0) << "patch " << p.name << " is cut on " << opaque << " rows of its right edge";
    }
}

}  // namespace
}  // namespace nimbrel::assets::test
