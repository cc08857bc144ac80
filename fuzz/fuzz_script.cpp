// The headless input script: any text is read or refused with a ScriptError naming the line, and
// what is read comes out in time order with only the actions a script can hold.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "src/headless/HeadlessScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const auto lines = nimbrel::parseScript(in, "fuzz.script");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            FUZZ_CHECK(std::isfinite(lines[i].atMs) && lines[i].atMs >= 0);
            if (i > 0) FUZZ_CHECK(lines[i - 1].atMs <= lines[i].atMs);
            if (lines[i].kind == nimbrel::ScriptLine::Kind::Screenshot)
                FUZZ_CHECK(!lines[i].text.empty() && lines[i].text.front() != '.' &&
                           lines[i].text.find('/') == std::string::npos);
        }
    } catch (const nimbrel::ScriptError& e) {
        FUZZ_CHECK(std::string(e.what()).rfind("fuzz.script:", 0) == 0);
    }
    return 0;
}
