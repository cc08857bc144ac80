// nimbrel: opens the game window, or runs headless on the manual clock and writes a picture.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "engine/app/Application.h"
#include "engine/app/SdlPlatform.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/SdlRenderer.h"
#include "src/PlaceholderScene.h"

namespace {

std::filesystem::path executableDir(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::absolute(argv0) : self).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Nimbrel: fly, land, eat and mate as a raven over an endless landscape."};
    bool headless = false, fullscreen = false;
    int frames = 120;
    std::string screenshot;
    std::uint64_t seed = 1;
    cli.add_flag("--headless", headless, "run without a window on the manual clock");
    cli.add_option("--frames", frames, "with --headless: how many frames to run")->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", screenshot, "with --headless: write the last frame to this PNG file");
    cli.add_option("--seed", seed, "with --headless: seed of the random source");
    cli.add_flag("--fullscreen", fullscreen, "fill the screen");
    CLI11_PARSE(cli, argc, argv);

    try {
        const auto assets = executableDir(argv[0]) / "assets";
        if (std::filesystem::is_directory(assets / "fonts"))
            engine::FontRegistry::instance().registerDirectory(assets / "fonts");

        if (headless) {
            auto renderer = std::make_unique<engine::OffscreenRenderer>(1024, 768);
            engine::OffscreenRenderer& target = *renderer;
            engine::Application app(std::make_unique<engine::HeadlessPlatform>(std::move(renderer)), seed,
                                    1'767'225'600.0);
            nimbrel::PlaceholderScene scene(app);
            app.runFrames(frames);
            if (!screenshot.empty()) {
                target.savePng(screenshot);
                std::cout << "wrote " << screenshot << '\n';
            }
            return 0;
        }

        engine::WindowOptions window;
        window.fullscreen = fullscreen;
        auto platform = std::make_unique<engine::SdlPlatform>(window);
        engine::Application app(std::move(platform));
        nimbrel::PlaceholderScene scene(app);
        app.run();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "nimbrel: " << e.what() << '\n';
        return 1;
    }
}
