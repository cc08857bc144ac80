// Downloads of every export table and the codebook, made by the export code into a private
// temporary folder and sent from the open file (the folder is gone by the time it is sent).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "server/AnalysisExport.h"
#include "server/Export.h"
#include "server/Text.h"
#include "server/console/ConsoleHandlers.h"
#include "server/console/ConsoleQueries.h"

namespace nimbrel::server {
namespace {

namespace fs = std::filesystem;

// The flag picks the exporter that download() runs: exportAnalysis when it is true, exportData
// when it is false.
struct Table {
    const char* name;
    const char* about;
    bool analysis;  // made by the analysis export (and the codebook with it)
};

// Each name serves twice: it is the table value a link sends and the base name of the file the
// export must write, so "scores" in format csv is looked for as scores.csv. Renaming a table here
// alone breaks its download. The codebook is not listed because it also comes as Markdown, and
// both handlers below treat it separately.
constexpr Table kTables[] = {
    {"events", "one row per gameplay record, as received", false},
    {"scores", "the best score of each player and tag", false},
    {"survey_answers", "one row per survey answer", false},
    {"events_flat", "records flattened into typed columns, with event names", true},
    {"games", "one row per game played", true},
    {"sessions", "one row per login", true},
    {"players", "one row per account", true},
    {"survey_answers_flat", "survey answers with skipped answers missing", true},
};

// A folder of our own under the system's temporary folder, removed with everything in it.
class TempFolder final {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "nimbrel-console-XXXXXX").string();
        // mkdtemp replaces the six X's in place, hence the mutable string, and makes the folder
        // accessible to this user alone. If it fails the constructor throws, so the destructor
        // does not run for a folder that was never made.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder for the export");
        path_ = pattern;
    }
    // The error_code overload keeps a failed removal from throwing a filesystem_error, which would
    // end the program if it left a destructor.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Two copies would each remove the same folder, the first while the second still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::shared_ptr<OpenFile> openForReading(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("the export made no " + file.filename().string());
    // The guard owns the descriptor while fstat can still fail and throw; release() then hands it
    // to the shared OpenFile, together with the size measured here.
    OpenFile guard(fd, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot read the export's " + file.filename().string());
    return std::make_shared<OpenFile>(guard.release(), static_cast<std::uint64_t>(st.st_size));
}

// The query goes into the attribute as it is, so callers write its separator as &amp; themselves;
// only the text is escaped.
std::string link(const std::string& query, const std::string& text) {
    return "<a class=\"download\" href=\"/console/download?" + query + "\">" + escaped(text) + "</a>";
}

}  // namespace

ConsoleAnswer downloadsPage(ConsoleServices& s, const ConsoleCall& call) {
    PageParts p = partsFor(call, "Downloads", Section::Downloads);
    std::string gameQuery;
    std::string& html = p.body;
    html +=
        "<p>Each file is made from the database as you click it. CSV loads in R (<code>read.csv</code>) and "
        "pandas "
        "(<code>read_csv</code>); JSON Lines in pandas with <code>read_json(..., lines=True)</code>. The "
        "codebook "
        "describes every column.</p><section class=\"card\"><table "
        "class=\"downloads\"><thead><tr><th>table</th>"
        "<th>what it holds</th><th>CSV</th><th>JSON Lines</th></tr></thead><tbody>";
    for (const auto& t : kTables) {
        const std::string name = t.name;
        html += "<tr><td><code>" + name + "</code></td><td>" + escaped(t.about) + "</td><td>" +
                link("table=" + name + "&amp;format=csv", name + ".csv") + "</td><td>" +
                link("table=" + name + "&amp;format=jsonl", name + ".jsonl") + "</td></tr>";
    }
    html +=
        "<tr><td><code>codebook</code></td><td>every event and column, with type, unit and meaning</td><td>" +
        link("table=codebook&amp;format=csv", "codebook.csv") + "</td><td>" +
        link("table=codebook&amp;format=jsonl", "codebook.json") + " \xC2\xB7 " +
        link("table=codebook&amp;format=md", "codebook.md") + "</td></tr></tbody></table></section>";
    html += "<p class=\"hint\">Games on this server: ";
    // This flag serves both the commas and the ending: games 1 (named A) and 2 (unnamed) give "1
    // (A), 2", and if it is still true after the loop there were no games.
    bool first = true;
    for (const auto& g : consoleGames(s.db)) {
        html += (first ? "" : ", ") + std::to_string(g.id) +
                (g.name.empty() ? std::string() : " (" + escaped(g.name) + ")");
        first = false;
    }
    html += first ? "none yet.</p>" : ". The files hold every game.</p>";
    return htmlAnswer(200, pageHtml(p));
}

// The table and format are checked before any folder is made or export run. A missing field
// becomes an empty string and fails the same checks as a wrong one.
ConsoleAnswer download(ConsoleServices& s, const ConsoleCall& call) {
    const std::string table = call.field("table").value_or("");
    const std::string format = call.field("format").value_or("");
    if (format != "csv" && format != "jsonl" && format != "md")
        throw std::invalid_argument("A download is in format csv, jsonl or md.");
    const Table* known = nullptr;
    for (const auto& t : kTables)
        if (table == t.name) known = &t;
    const bool codebook = table == "codebook";
    if (!known && !codebook) throw std::invalid_argument("There is no table of that name to download.");
    if (format == "md" && !codebook) throw std::invalid_argument("Only the codebook comes as Markdown.");

    // Markdown is not an export format of its own: format md runs the JSON Lines export and then
    // picks codebook.md from its folder.
    const ExportFormat f = format == "csv" ? ExportFormat::Csv : ExportFormat::JsonLines;
    TempFolder temp;
    const fs::path out = temp.path() / "export";
    // The codebook must be tested first, since known is null for it.
    if (codebook || known->analysis)
        exportAnalysis(s.db, f, out.string(), std::nullopt);
    else
        exportData(s.db, f, out.string(), std::nullopt);
    // For example, table=games with format=jsonl gives games.jsonl, but the codebook in that
    // format is codebook.json, a single JSON document with its own content type below. The name is
    // built only from checked values, so it can go into the header and the log as it is.
    const std::string file = codebook ? (format == "md"    ? "codebook.md"
                                         : format == "csv" ? "codebook.csv"
                                                           : "codebook.json")
                                      : table + (format == "csv" ? ".csv" : ".jsonl");
    ConsoleAnswer a;
    // The file has to be opened before the return, because temp then removes the folder; an open
    // descriptor stays readable after its file is unlinked.
    a.file = openForReading(out / file);
    const char* type = format == "csv"  ? "text/csv; charset=utf-8"
                       : format == "md" ? "text/markdown; charset=utf-8"
                       : codebook       ? "application/json"
                                        : "application/x-ndjson";
    a.headers.emplace_back("Content-Type", type);
    a.headers.emplace_back("Content-Disposition", "attachment; filename=\"nimbrel-" + file + "\"");
    s.settings.log("console: " + logSafe(call.session->adminName, 64) + " downloaded " + file);
    return a;
}

}  // namespace nimbrel::server
