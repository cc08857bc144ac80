// Decoding every atlas image of the generated artwork, as the loading stages do (Bitmap::load),
// against libpng's own decode of the same files into one RGBA buffer (its simplified API, the
// least a program can do to get the pixels). Goal: the game's decode at most 1.3 times
// libpng's; the budget table reads the ratio of the two runs.

#include <benchmark/benchmark.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gfx/Bitmap.h"

namespace {

std::vector<std::filesystem::path> atlasImages() {
    std::vector<std::filesystem::path> files;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(NIMBREL_ASSET_DIR) / "atlases"))
        if (e.path().extension() == ".png") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error("no atlas images in " NIMBREL_ASSET_DIR "/atlases");
    return files;
}

void BM_DecodeAtlasesBitmapLoad(benchmark::State& state) {
    const auto files = atlasImages();
    double pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (const auto& f : files) {
            const engine::Bitmap b = engine::Bitmap::load(f);
            benchmark::DoNotOptimize(b.data());
            pixels += static_cast<double>(b.width()) * b.height();
        }
    }
    state.counters["atlases"] = static_cast<double>(files.size());
    state.counters["MiB_decoded"] = pixels * 4 / (1024 * 1024);
}
BENCHMARK(BM_DecodeAtlasesBitmapLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeAtlasesLibpng(benchmark::State& state) {
    const auto files = atlasImages();
    for (auto _ : state) {
        for (const auto& f : files) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_file(&image, f.c_str()))
                throw std::runtime_error(f.string() + ": " + image.message);
            image.format = PNG_FORMAT_RGBA;
            auto buffer = std::make_unique_for_overwrite<png_byte[]>(PNG_IMAGE_SIZE(image));
            if (!png_image_finish_read(&image, nullptr, buffer.get(), 0, nullptr))
                throw std::runtime_error(f.string() + ": " + image.message);
            benchmark::DoNotOptimize(buffer.get());
        }
    }
}
BENCHMARK(BM_DecodeAtlasesLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
