/*
 * Reads what the benchmark programs left in the results folder and picks single figures out of it.
 * Timings come from a program's JSON file through runs(), which ms() searches by name, while
 * numberAfter() and lineWith() scan its console text. A line found by lineWith() can then go to
 * figureIn() for a number or to unmeasuredWhy() for the reason there is none. Files are opened
 * afresh on each call, and a missing one gives an empty result, not an error.
 */
#include "BenchResults.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

namespace budget {

namespace {

// Any unit other than these three passes through as milliseconds; 2500 us becomes 2.5.
double toMs(double value, const std::string& unit) {
    if (unit == "ns") return value / 1e6;
    if (unit == "us") return value / 1e3;
    if (unit == "s") return value * 1e3;
    return value;  // "ms"
}

}  // namespace

std::vector<BenchRun> BenchResults::runs(const std::string& program) const {
    std::ifstream in(folder_ / (program + ".json"));
    if (!in) return {};
    // With exceptions off, malformed JSON yields a discarded value, which fails the is_object()
    // test below and so counts as no runs.
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    std::vector<BenchRun> out;
    if (!doc.is_object() || !doc.contains("benchmarks")) return out;
    for (const auto& b : doc["benchmarks"]) {
        // Aggregates such as a mean or median over repetitions are left out; an entry without a
        // run_type counts as an iteration.
        if (b.value("run_type", "iteration") != "iteration" || !b.contains("real_time")) continue;
        out.push_back({b.value("name", ""), toMs(b["real_time"].get<double>(), b.value("time_unit", "ns"))});
    }
    return out;
}

std::optional<double> BenchResults::ms(const std::string& program, const std::string& benchmark) const {
    for (const auto& r : runs(program))
        if (r.name == benchmark) return r.realMs;
    return std::nullopt;
}

// A line that holds the label but has no number where the skipping stops is passed over, and the
// search goes on to later lines.
std::optional<double> BenchResults::numberAfter(const std::string& program, const std::string& label) const {
    std::ifstream in(folder_ / (program + ".txt"));
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(label);
        if (at == std::string::npos) continue;
        const char* p = line.c_str() + at + label.size();
        while (*p && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '.')
            ++p;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end != p) return v;
    }
    return std::nullopt;
}

std::optional<std::string> BenchResults::lineWith(const std::string& program,
                                                  const std::string& label) const {
    std::ifstream in(folder_ / (program + ".txt"));
    for (std::string line; std::getline(in, line);)
        if (line.find(label) != std::string::npos) return line;
    return std::nullopt;
}

namespace {

// The figures of a result line: from the colon after its label (labels hold none) to " | goal".
std::string_view figuresOf(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    line = line.substr(colon);
    // Without a goal, find() gives npos and min() keeps the whole rest.
    return line.substr(0, std::min(line.find(" | goal"), line.size()));
}

// Where the text of figure `name` starts (just after "<name> "), or npos.
std::size_t figureAt(std::string_view figures, const std::string& name) {
    // The first figure follows the colon, later ones a comma: in ": p50 1.2 ms, p99 4.8 ms", p99
    // is found by ", p99 " and the result points at the 4. The separators keep a name from
    // matching the tail of a longer one.
    for (const char* before : {": ", ", "}) {
        const std::string key = before + name + " ";
        if (const auto at = figures.find(key); at != std::string_view::npos) return at + key.size();
    }
    return std::string_view::npos;
}

std::string parenthesisAfter(std::string_view text, std::string_view opening) {
    const auto at = text.find(opening);
    if (at == std::string_view::npos) return {};
    const auto from = at + opening.size();
    const auto to = text.find(')', from);
    return std::string(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

}  // namespace

std::optional<double> figureIn(const std::string& line, const std::string& name) {
    const std::string_view figures = figuresOf(line);
    const auto at = figureAt(figures, name);
    if (at == std::string_view::npos) return std::nullopt;
    // strtod needs a terminated string, which a view into the line does not give.
    const std::string text(figures.substr(at));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
    return v;
}

std::string unmeasuredWhy(const std::string& line, const std::string& name) {
    const std::string_view figures = figuresOf(line);
    const auto at = figureAt(figures, name);
    if (at != std::string_view::npos) return parenthesisAfter(figures.substr(at), "not measured (");
    // The figure is not named, so the reason may stand for the whole line.
    return parenthesisAfter(figures, ": not measured (");
}

}  // namespace budget
