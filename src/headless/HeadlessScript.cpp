/*
 * Turns script text into timed input lines and turns platform events back into that text. Reading
 * goes through parseScript, which drops blank and comment lines, hands each remaining one to
 * parseLine and sorts the results by time; the first bad line ends the whole read with a
 * ScriptError. Writing goes through scriptLineFor, which uses the same phase and key tables as the
 * parser, so a word must be changed in one place only.
 */
#include "src/headless/HeadlessScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <locale>
#include <map>
#include <sstream>

#include "engine/core/Numbers.h"

namespace nimbrel {

namespace {

// On failure `out` keeps its old value, so callers must test the result before using it.
bool parseNumber(const std::string& word, double& out) {
    const auto v = engine::decimalNumber(word);
    if (v) out = *v;
    return v.has_value();
}

const std::map<std::string, engine::TouchPhase, std::less<>> kPhases = {{"began", engine::TouchPhase::Began},
                                                                        {"moved", engine::TouchPhase::Moved},
                                                                        {"ended", engine::TouchPhase::Ended},
                                                                        {"hover", engine::TouchPhase::Hover}};
const std::map<std::string, engine::Key, std::less<>> kKeys = {
    {"back", engine::Key::Back},  {"home", engine::Key::Home},           {"enter", engine::Key::Enter},
    {"tab", engine::Key::Tab},    {"backspace", engine::Key::Backspace}, {"left", engine::Key::Left},
    {"right", engine::Key::Right}};

ScriptLine parseLine(const std::string& raw, int number, const std::string& source) {
    // Builds the error without throwing it; each caller writes the `throw` itself.
    const auto fail = [&](const std::string& why) {
        return ScriptError(source + ":" + std::to_string(number) + ": " + why + " in \"" + raw + "\"");
    };
    std::istringstream words(raw);
    std::string at, time, verb;
    words >> at >> time >> verb;
    ScriptLine line;
    line.lineNumber = number;
    if (at != "at") throw fail("a line must begin with \"at <milliseconds>\"");
    if (!parseNumber(time, line.atMs) || line.atMs < 0)
        throw fail("the time must be a number of milliseconds");
    std::vector<std::string> args;
    for (std::string w; words >> w;)
        args.push_back(w);
    // Counts only the words after the verb, so an optional suffix has to be taken off `args`
    // before this runs.
    const auto expect = [&](std::size_t n, const char* usage) {
        if (args.size() != n) throw fail(std::string("expected \"") + usage + "\"");
    };

    if (verb == "touch") {
        const char* usage = "touch began|moved|ended|hover X Y [finger N]";
        // With a finger suffix there are five words: "touch moved 710 300 finger 2" stores finger
        // 2, then is cut to "moved 710 300" so that the check for three words serves both forms.
        if (args.size() == 5) {
            double finger = 0;
            // The range and whole-number tests come before the cast to int, so "finger 2.5" is
            // refused rather than cut to 2.
            if (args[3] != "finger" || !parseNumber(args[4], finger) || finger < 0 || finger > 1000 ||
                finger != std::floor(finger))
                throw fail(std::string("expected \"") + usage + "\"");
            line.finger = static_cast<int>(finger);
            args.resize(3);
        }
        expect(3, usage);
        const auto phase = kPhases.find(args[0]);
        if (phase == kPhases.end()) throw fail("unknown touch phase \"" + args[0] + "\"");
        line.kind = ScriptLine::Kind::Touch;
        line.phase = phase->second;
        if (!parseNumber(args[1], line.stage.x) || !parseNumber(args[2], line.stage.y))
            throw fail("touch coordinates must be numbers");
    } else if (verb == "key") {
        const char* usage = "key back|home|enter|tab|backspace|left|right [shift]";
        // Only the exact word "shift" is removed; any other second word stays and fails the count
        // below.
        if (args.size() == 2 && args[1] == "shift") {
            line.shift = true;
            args.resize(1);
        }
        expect(1, usage);
        const auto key = kKeys.find(args[0]);
        if (key == kKeys.end()) throw fail("unknown key \"" + args[0] + "\"");
        line.kind = ScriptLine::Kind::Key;
        line.key = key->second;
    } else if (verb == "app") {
        expect(1, "app activate|deactivate");
        if (args[0] != "activate" && args[0] != "deactivate")
            throw fail("unknown app event \"" + args[0] + "\"");
        line.kind = ScriptLine::Kind::App;
        line.activate = args[0] == "activate";
    } else if (verb == "type") {
        // Everything after "type " is the text, spaces included.
        const std::size_t p = raw.find("type");
        // Skips "type" and the one character after it, so further spaces belong to the text. With
        // nothing after the verb, p + 5 would lie past the end and substr would throw; the clamp
        // gives an empty text instead, reported below.
        line.text = raw.substr(p + 5 <= raw.size() ? p + 5 : raw.size());
        if (line.text.empty()) throw fail("nothing to type");
        line.kind = ScriptLine::Kind::Type;
    } else if (verb == "screenshot") {
        expect(1, "screenshot NAME");
        const std::string& name = args[0];
        const bool safe = std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        });
        // With no slash allowed and no leading dot, the name stays a single file name and cannot
        // be "..". `expect` has already ensured there is a word, and words read from a stream are
        // never empty, so front() is valid.
        if (!safe || name.front() == '.')
            throw fail("a screenshot name may hold only letters, digits, - _ and .");
        line.kind = ScriptLine::Kind::Screenshot;
        line.text = name;
    } else if (verb == "quit") {
        expect(0, "quit");
        line.kind = ScriptLine::Kind::Quit;
    } else {
        throw fail(verb.empty() ? "missing action" : "unknown action \"" + verb + "\"");
    }
    return line;
}

}  // namespace

std::vector<ScriptLine> parseScript(std::istream& in, const std::string& source) {
    std::vector<ScriptLine> lines;
    std::string raw;
    // The count also advances over skipped lines, so errors give the line's real place in the
    // source.
    for (int number = 1; std::getline(in, raw); ++number) {
        // getline leaves the '\r' of a CRLF ending, which would otherwise become part of typed
        // text.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const auto first = raw.find_first_not_of(" \t");
        // A '#' counts as a comment only as the first character after indentation; later in a line
        // it is ordinary text.
        if (first == std::string::npos || raw[first] == '#') continue;
        lines.push_back(parseLine(raw.substr(first), number, source));
    }
    // Stability matters: a "began" and an "ended" at the same time must stay in written order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ScriptLine& a, const ScriptLine& b) { return a.atMs < b.atMs; });
    return lines;
}

std::vector<ScriptLine> loadScript(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw ScriptError("cannot read the script " + file.string());
    return parseScript(in, file.string());
}

std::optional<std::string> scriptLineFor(const engine::PlatformEvent& event, double atMs,
                                         engine::Point stage) {
    using K = engine::PlatformEvent::Kind;
    // The classic locale keeps '.' as the decimal point and adds no digit grouping. At 17
    // significant digits 0.1 is written 0.10000000000000001, which reads back as the same double.
    const auto exact = [](double v) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::setprecision(std::numeric_limits<double>::max_digits10) << v;
        return out.str();
    };
    // Looks a table up backwards, by value, with a linear search.
    const auto nameOf = [](const auto& table, auto value) {
        for (const auto& [name, v] : table)
            if (v == value) return name;
        return std::string();
    };
    std::string line = "at " + exact(atMs) + " ";
    switch (event.kind) {
        case K::Pointer:
            line +=
                "touch " + nameOf(kPhases, event.pointer.phase) + " " + exact(stage.x) + " " + exact(stage.y);
            // Finger 0 is what the parser assumes without a suffix, so it is left out.
            if (event.pointer.id != 0) line += " finger " + std::to_string(event.pointer.id);
            return line;
        case K::KeyDown:
            return line + "key " + nameOf(kKeys, event.key) + (event.shift ? " shift" : "");
        case K::TextInput:
            // The parser refuses empty text, and a line break would split the text into two script
            // lines.
            if (event.text.empty() || event.text.find_first_of("\r\n") != std::string::npos)
                return std::nullopt;
            return line + "type " + event.text;
        case K::Activate:
            return line + "app activate";
        case K::Deactivate:
            return line + "app deactivate";
        case K::Quit:
            return line + "quit";
    }
    return std::nullopt;
}

}  // namespace nimbrel
