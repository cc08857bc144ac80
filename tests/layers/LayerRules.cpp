#include "LayerRules.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace layers {
namespace {

namespace fs = std::filesystem;

// Each layer and the project folders its files may include, lowest layer first.
struct Layer {
    std::string folder;
    std::vector<std::string> mayInclude;
};
const std::vector<Layer> kLayers = {
    {"proto", {"proto"}},
    {"engine", {"engine"}},
    {"server", {"server", "proto"}},
    // "codebook" and "sounds" are generated into the build tree from content/codebook.json and
    // content/sounds.json.
    {"src", {"src", "engine", "proto", "codebook", "sounds"}},
    {"tools/assets", {"tools/assets", "engine", "sounds"}},
};

// The game starts the embedded research server through this one header, from its launcher.
constexpr const char* kEmbeddedServer = "server/EmbeddedServer.h";
constexpr const char* kLauncherFolder = "src/app/";

// Headers of the platform libraries, which only the engine's platform side may use.
const std::vector<std::string> kPlatformHeaders = {"SDL", "curl/", "libsecret/", "emscripten"};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The engine's platform side: its platform folder, the native and web halves of any module, and
// the SDL implementations of its interfaces.
bool onPlatformSide(const std::string& file) {
    const std::string name = fs::path(file).filename().string();
    return startsWith(file, "engine/platform/") || file.find("/native/") != std::string::npos ||
           file.find("/web/") != std::string::npos || startsWith(name, "Sdl");
}

const Layer* layerOf(const std::string& file) {
    const Layer* found = nullptr;
    for (const Layer& layer : kLayers)
        if (startsWith(file, layer.folder + "/") && (!found || layer.folder.size() > found->folder.size()))
            found = &layer;
    return found;
}

bool projectFolderAllowed(const Layer& layer, const std::string& file, const std::string& included) {
    if (included == kEmbeddedServer && startsWith(file, kLauncherFolder)) return true;
    return std::any_of(layer.mayInclude.begin(), layer.mayInclude.end(),
                       [&](const std::string& folder) { return startsWith(included, folder + "/"); });
}

// The project folders an include may name: a quoted include that starts with one of them.
bool namesProjectFolder(const std::string& included) {
    static const std::vector<std::string> folders = {"proto/", "engine/", "server/",
                                                     "src/",   "tools/",  "codebook/"};
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& f) { return startsWith(included, f); });
}

bool isPlatformHeader(const std::string& included) {
    return std::any_of(kPlatformHeaders.begin(), kPlatformHeaders.end(),
                       [&](const std::string& h) { return startsWith(included, h); });
}

struct Include {
    bool quoted;
    std::string name;
};

// The header a line includes: `#include "x"` or `#include <x>`, spaces allowed around the '#'.
std::optional<Include> includeOf(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
    const bool quoted = line[i] == '"';
    const std::size_t end = line.find(quoted ? '"' : '>', i + 1);
    if (end == std::string::npos) return std::nullopt;
    return Include{quoted, line.substr(i + 1, end - i - 1)};
}

}  // namespace

std::vector<std::string> violations(const fs::path& sourceRoot) {
    std::vector<std::string> found;
    for (const Layer& layer : kLayers) {
        const fs::path folder = sourceRoot / layer.folder;
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
            const std::string file = fs::relative(entry.path(), sourceRoot).generic_string();
            if (layerOf(file) != &layer) continue;  // a deeper layer's own file
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const auto inc = includeOf(line);
                if (!inc) continue;
                const std::string& included = inc->name;
                const bool quoted = inc->quoted;
                if (quoted && namesProjectFolder(included) && !projectFolderAllowed(layer, file, included))
                    found.push_back(file + ": includes " + included);
                if (isPlatformHeader(included) && !(layer.folder == "engine" && onPlatformSide(file)))
                    found.push_back(file + ": uses the platform library header " + included);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace layers
