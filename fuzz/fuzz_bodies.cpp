// The body-outline library (Bodies.xml): any file gives a table of bodies or a
// std::runtime_error naming the file and the fault.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "FuzzCheck.h"
#include "src/PhysicsData.h"

namespace {

// One file per process, removed when the process ends.
struct InputFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("nimbrel-fuzz-bodies-" + std::to_string(::getpid()) + ".xml");
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const InputFile file;
    {
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    try {
        nimbrel::PhysicsData::load(file.path);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::string(e.what()).find(file.path.string()) != std::string::npos);
    }
    return 0;
}
