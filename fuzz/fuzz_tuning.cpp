// The tuning file Data.xml: any text fills what it can and reports whether it was read whole,
// without reading or writing out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/Data.h"
#include "src/TuningFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nimbrel::Data game;
    nimbrel::TuningFile::apply(std::string_view(reinterpret_cast<const char*>(data), size), game);
    return 0;
}
