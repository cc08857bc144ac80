#include "BenchResults.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace budget {

namespace {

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
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    std::vector<BenchRun> out;
    if (!doc.is_object() || !doc.contains("benchmarks")) return out;
    for (const auto& b : doc["benchmarks"]) {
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

}  // namespace budget
