#pragma once
// One scenario's result as one line of the console output, which the budget table reads back
// (bench/budget): "<label>: <name> <value>[ unit], ... | goal <goal>: met" (or GAP). A figure that
// could not be measured reads "<name> not measured (<why>)".

#include <optional>
#include <string>

namespace ingest {

class FigureLine final {
  public:
    explicit FigureLine(std::string label) : text_(std::move(label) + ":") {}

    // `format` is a printf pattern for the one value, e.g. "%.1f ms".
    FigureLine& add(const std::string& name, double value, const char* format);
    FigureLine& missing(const std::string& name, const std::string& why);
    // A remark in parentheses after the figures so far.
    FigureLine& note(const std::string& text);

    // The whole line; met unset: the goal could not be judged.
    std::string text(const std::string& goal, std::optional<bool> met) const;
    // Prints text() as a line of standard output.
    void print(const std::string& goal, std::optional<bool> met) const;

  private:
    void separate();
    std::string text_;
    bool first_ = true;
};

// The line of a scenario that did not run to the end.
void printNotMeasured(const std::string& label, const std::string& why);

}  // namespace ingest
