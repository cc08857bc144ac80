// Particle descriptions (.pex): any text gives a description or a std::runtime_error; a
// description that was read runs an emitter for a few frames without harm.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/particles/ParticleConfig.h"
#include "engine/particles/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto texture =
        engine::Texture::whole(std::make_shared<const engine::TextureSource>(engine::Bitmap(8, 8)));
    engine::ParticleConfig config;
    try {
        config = engine::ParticleConfig::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    FUZZ_CHECK(config.maxParticles >= 0);
    engine::ParticleSystem system(config, texture);
    system.start(0.5);
    for (int frame = 0; frame < 10; ++frame) {
        system.advanceTime(1.0 / 60);
        FUZZ_CHECK(system.numParticles() <= system.capacity());
    }
    return 0;
}
