// The layers hold in the source tree: no include against their direction, and the platform
// libraries only on the engine's platform side.

#include <gtest/gtest.h>

#include <fstream>

#include "LayerRules.h"

namespace {

namespace fs = std::filesystem;

TEST(Layers, TheSourceTreeKeepsItsLayers) {
    const auto found = layers::violations(NIMBREL_SOURCE_DIR);
    // The joined lines go into the failure message, so one failing run lists each broken include
    // and not just the first.
    std::string list;
    for (const auto& v : found)
        list += v + "\n";
    EXPECT_TRUE(found.empty()) << list;
}

// A small tree with one file of each kind of fault, and files that keep the rules.
TEST(Layers, EveryIncludeAgainstTheDirectionIsFound) {
    // The process id keeps two runs at the same time out of each other's tree; clearing the folder
    // first drops what an earlier process with the same id left.
    const fs::path root = fs::temp_directory_path() / ("nimbrel-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("engine/gfx/Core.cpp",
          "#include \"engine/gfx/Core.h\"\n#include \"src/Data.h\"\n#include <SDL.h>\n");
    // The same folder and the same SDL include as Core.cpp, yet this file must stay out of the
    // list below.
    write("engine/gfx/SdlThing.cpp", "#include <SDL.h>\n#include <vector>\n");
    write("engine/net/native/Curl.cpp", "#include <curl/curl.h>\n");
    // Spaces around the # must not hide an include.
    write("server/Api.cpp", "#include \"proto/Cipher.h\"\n  #  include \"engine/net/HttpClient.h\"\n");
    // This include of the server passes, while the same line in src/screens/Title.cpp is a fault.
    write("src/app/Launcher.cpp", "#include \"server/EmbeddedServer.h\"\n");
    write("src/screens/Title.cpp", "#include \"server/EmbeddedServer.h\"\n#include <emscripten.h>\n");
    write("proto/Form.h", "#include \"proto/Base64.h\"\n#include \"server/Text.h\"\n");
    write("tools/assets/Atlas.cpp",
          "#include \"Atlas.h\"\n#include \"engine/physics/Shape.h\"\n#include \"src/Data.h\"\n");

    // The comparison is exact, order included: files come sorted by path, not in the order written
    // above, and the faults of one file follow its lines.
    EXPECT_EQ(layers::violations(root),
              (std::vector<std::string>{
                  "engine/gfx/Core.cpp: includes src/Data.h",
                  "engine/gfx/Core.cpp: uses the platform library header SDL.h",
                  "proto/Form.h: includes server/Text.h",
                  "server/Api.cpp: includes engine/net/HttpClient.h",
                  "src/screens/Title.cpp: includes server/EmbeddedServer.h",
                  "src/screens/Title.cpp: uses the platform library header emscripten.h",
                  "tools/assets/Atlas.cpp: includes src/Data.h",
              }));
    fs::remove_all(root);
}

}  // namespace
