#pragma once
// Results the benchmark programs left behind: Google Benchmark's JSON files (<program>.json) and
// the console text of every program (<program>.txt), one folder for a whole `make bench` run.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace budget {

struct BenchRun {
    std::string name;   // e.g. "BM_DisplayList/2000"
    double realMs = 0;  // wall time per iteration, in milliseconds
};

class BenchResults {
  public:
    explicit BenchResults(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Every iteration run of a program's JSON file, in file order; empty when there is none.
    std::vector<BenchRun> runs(const std::string& program) const;
    // The run of that exact name.
    std::optional<double> ms(const std::string& program, const std::string& benchmark) const;
    // The first number after `label` on the first line of the program's text that holds it.
    std::optional<double> numberAfter(const std::string& program, const std::string& label) const;
    // The first line of the program's text that holds `label`.
    std::optional<std::string> lineWith(const std::string& program, const std::string& label) const;

  private:
    std::filesystem::path folder_;
};

// A figure of a result line "<label>: <name> <value>..., <name> <value>... | goal ..." (as
// bench_server_ingest prints them): the number right after "<name> ", or nullopt when the line
// has no such figure or it reads "not measured".
std::optional<double> figureIn(const std::string& line, const std::string& name);
// The reason in "<name> not measured (<why>)" or "<label>: not measured (<why>)"; empty when none.
std::string unmeasuredWhy(const std::string& line, const std::string& name);

}  // namespace budget
