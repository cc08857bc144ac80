// Helpers shared by the content tests: where the generated files are, and readers for
// the tab-separated expectation tables and the texture atlases.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace nimbrel::assets::test {

inline std::filesystem::path assetDir() {
    return NIMBREL_ASSET_DIR;
}
inline std::filesystem::path testData(const std::string& name) {
    return std::filesystem::path(NIMBREL_SOURCE_DIR) / "tests" / "assets" / name;
}

// Rows of a tab-separated file, comment lines (#) and blank lines skipped.
inline std::vector<std::vector<std::string>> readTsv(const std::filesystem::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t'))
            cols.push_back(col);
        rows.push_back(cols);
    }
    return rows;
}

struct SubTexture {
    int x = 0, y = 0, w = 0, h = 0;
    std::string image;  // the page's image, below atlases/
    // The whole picture: its size, and where its stored part starts in it (the descriptor's
    // frame, whose x and y are the negated offsets); the region itself when it has no frame.
    int left = 0, top = 0, frameW = 0, frameH = 0;
    // How many drawn pixels one stored pixel stands for, each way (a smooth picture kept small).
    int scale = 1;
    bool cut() const { return frameW != w * scale || frameH != h * scale; }
};

struct AtlasPage {
    std::string imagePath;
    std::vector<std::string> names;
};

struct AtlasFile {
    std::string imagePath;  // of the first page
    std::vector<AtlasPage> pages;
    std::map<std::string, SubTexture> textures;  // of every page, name order
};

// Reads atlases/<descriptor>.xml and its further pages (<descriptor>_2.xml, ...); an
// unreadable first page yields an empty atlas.
inline AtlasFile readAtlas(const std::string& descriptor) {
    AtlasFile a;
    for (int n = 1;; ++n) {
        const std::string file = n == 1 ? descriptor : descriptor + "_" + std::to_string(n);
        pugi::xml_document doc;
        if (!doc.load_file((assetDir() / "atlases" / (file + ".xml")).c_str())) break;
        const auto root = doc.child("TextureAtlas");
        AtlasPage page{root.attribute("imagePath").as_string(), {}};
        if (n == 1) a.imagePath = page.imagePath;
        for (const auto& t : root.children("SubTexture")) {
            const std::string name = t.attribute("name").as_string();
            page.names.push_back(name);
            SubTexture& r = a.textures[name];
            r = {t.attribute("x").as_int(), t.attribute("y").as_int(), t.attribute("width").as_int(),
                 t.attribute("height").as_int(), page.imagePath};
            r.left = -t.attribute("frameX").as_int(0);
            r.top = -t.attribute("frameY").as_int(0);
            r.scale = t.attribute("scale").as_int(1);
            r.frameW = t.attribute("frameWidth").as_int(r.w * r.scale);
            r.frameH = t.attribute("frameHeight").as_int(r.h * r.scale);
        }
        a.pages.push_back(std::move(page));
    }
    return a;
}

}  // namespace nimbrel::assets::test
