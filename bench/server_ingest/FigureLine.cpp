/*
 * Collects a result as text: each figure, measured or not, is appended behind a separator, and
 * text() adds the verdict to a copy, so a line can be rendered more than once.
 */
#include "FigureLine.h"

#include <cstdio>

namespace ingest {

void FigureLine::separate() {
    // The first figure follows the label's colon after a blank, later ones after a comma: "x: p50
    // 1.0 ms, max 2.0 ms".
    text_ += first_ ? " " : ", ";
    first_ = false;
}

FigureLine& FigureLine::add(const std::string& name, double value, const char* format) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    separate();
    text_ += name + " " + buffer;
    return *this;
}

FigureLine& FigureLine::missing(const std::string& name, const std::string& why) {
    separate();
    text_ += name + " not measured (" + why + ")";
    return *this;
}

FigureLine& FigureLine::note(const std::string& text) {
    text_ += " (" + text + ")";
    return *this;
}

std::string FigureLine::text(const std::string& goal, std::optional<bool> met) const {
    // Unset, true and false give "not judged", "met" and "GAP".
    return text_ + " | goal " + goal + ": " + (!met ? "not judged" : *met ? "met" : "GAP");
}

void FigureLine::print(const std::string& goal, std::optional<bool> met) const {
    std::printf("%s\n", text(goal, met).c_str());
    std::fflush(stdout);
}

void printNotMeasured(const std::string& label, const std::string& why) {
    std::printf("%s: not measured (%s)\n", label.c_str(), why.c_str());
    std::fflush(stdout);
}

}  // namespace ingest
