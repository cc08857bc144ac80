#pragma once
// The direction of the layers, checked on the source tree: which folders a file's includes may
// reach, and where the platform libraries (SDL, libcurl, libsecret, the browser's emscripten) may
// be used at all.

#include <filesystem>
#include <string>
#include <vector>

namespace layers {

// One include against the rules: "engine/gfx/Foo.cpp: includes src/Data.h".
std::vector<std::string> violations(const std::filesystem::path& sourceRoot);

}  // namespace layers
