// Exports that are safe to open: player texts that a spreadsheet would run as formulas come out as
// plain text, and the files are private and written without following anything planted.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestServer.h"
#include "server/Export.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using nimbrel::server::exportData;
using nimbrel::server::ExportFormat;

// Binary mode keeps CR LF pairs as they are on every platform, and parseCsv needs them to find the
// ends of rows.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// RFC 4180 rows as a spreadsheet reads them: quoted fields may hold commas, quotes and line breaks.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Starts with one empty row so that rows.back() is valid from the first character on.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character, and the extra step
            // skips its second half. The field "a""b" is read as a"b. A single quote ends the
            // quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            // Only a CR LF outside quotes ends a row; a lone CR or LF stays part of the field.
            // Fields are stored at a comma or a row end, so the text must close its last row with
            // CR LF.
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    // The final CR LF has already opened another row, which is dropped here if nothing was put in
    // it.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// Permission bits only, with the file type masked off. lstat looks at the entry itself, so a
// symbolic link would not be mistaken for its target.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// Sends each text through both places a player controls, the user name and the Actor field, then
// exports twice. CSV must defuse the dangerous ones with a leading apostrophe, and JSON Lines must
// return all of them unchanged.
TEST(ExportSafety, FormulaCellsAreReadAsTextAndJsonLinesStaysExact) {
    struct Case {
        std::string name;
        bool neutralised;
    };
    // What counts is the first character: a=b passes untouched although it contains an equals
    // sign. A text that already starts with an apostrophe gets another, so 'quoted becomes
    // ''quoted and stays distinct from an exported quoted.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", true},
        {"+SUM(A1:A2)", true},
        {"-2+3", true},
        {"@cmd", true},
        {"\ttab", true},  // a TAB and a CR are turned into formulas by some spreadsheets
        {"\rcr", true},
        {"plain", false},
        {"a=b", false},
        {"'quoted", true},
    };
    TestServer server;
    for (const auto& c : cases)
        server.addUser(c.name, "pw");
    for (const auto& c : cases) {
        Client player(server.port(), TestServer::kGameId, server.key());
        ASSERT_EQ(player.logIn(c.name, "pw").code, 200) << c.name;
        ASSERT_EQ(player
                      .call("game_log", Verb::Post,
                            {{"Timestamp", 1.5},
                             {"LevelTime", 0.2},
                             {"Level", 1},
                             {"EventID", 3},
                             {"Actor", c.name},
                             {"PositionX", -3.5}})
                      .code,
                  200);
    }
    TempDir out;
    exportData(server.db(), ExportFormat::Csv, out.path().string(), std::nullopt);
    const auto rows = parseCsv(readAll(out.path() / "events.csv"));
    // One header row plus one row per case, ten in all. Rows come out in the order they were
    // posted, so row i + 1 belongs to case i.
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    const auto& header = rows[0];
    // Looks columns up by their header name, so the test does not depend on column order.
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), header.size()) << c.name;
        const std::string expected = c.neutralised ? "'" + c.name : c.name;
        EXPECT_EQ(row[column("user_name")], expected);
        EXPECT_EQ(row[column("actor")], expected);
        EXPECT_EQ(row[column("position_x")], "-3.5");  // numbers are the server's own: unchanged
    }
    exportData(server.db(), ExportFormat::JsonLines, out.path().string(), std::nullopt);
    std::istringstream jsonl(readAll(out.path() / "events.jsonl"));
    std::size_t i = 0;
    // getline splits at LF only, and JSON escapes control characters inside strings, so the TAB
    // and CR names cannot break a line. The counter is declared outside the loop because the check
    // after it needs the number of lines.
    for (std::string line; std::getline(jsonl, line); ++i) {
        ASSERT_LT(i, std::size(cases));
        const auto object = nlohmann::json::parse(line);
        EXPECT_EQ(object["user_name"], cases[i].name);
        EXPECT_EQ(object["actor"], cases[i].name);
    }
    EXPECT_EQ(i, std::size(cases));
}

// Checks the modes of the export folder and its files, then exports onto a planted link, a linked
// folder, a plain file and, when run as root, a folder owned by someone else.
TEST(ExportSafety, FilesArePrivateAndNothingPlantedIsFollowed) {
    TestServer server;
    server.addUser("ada", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_EQ(
        ada.call("game_log", Verb::Post, {{"Timestamp", 1}, {"LevelTime", 0}, {"Level", 1}, {"EventID", 3}})
            .code,
        200);
    TempDir dir;

    struct Case {
        const char* name;
        bool groupReadable;
        mode_t folderMode;
        mode_t fileMode;
    };
    for (const Case& c : {Case{"private", false, 0700, 0600}, Case{"group-readable", true, 0750, 0640}}) {
        SCOPED_TRACE(c.name);
        // Neither this folder nor its parent exists yet, so the export has to create both levels
        // itself.
        const auto out = dir.path() / c.name / "export";
        ASSERT_EQ(
            exportData(server.db(), ExportFormat::Csv, out.string(), std::nullopt, c.groupReadable).events,
            1);
        EXPECT_EQ(modeOf(out), c.folderMode);
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            ++files;  // no temporary file is left behind
            EXPECT_EQ(modeOf(entry.path()), c.fileMode) << entry.path();
        }
        EXPECT_EQ(files, 3u);
    }

    // A link planted where a file will go is replaced; its target is left alone.
    const auto out = dir.path() / "planted";
    fs::create_directory(out);
    const auto victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "precious";
    // Writing through this link would overwrite victim.txt, which is why its contents are read
    // back after the export.
    fs::create_symlink(victim, out / "events.csv");
    ASSERT_EQ(exportData(server.db(), ExportFormat::Csv, out.string(), std::nullopt).events, 1);
    EXPECT_EQ(readAll(victim), "precious");
    // symlink_status does not follow links. Plain status would look at the target and report a
    // regular file even if the link were still in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "events.csv")));

    // Folders that are not the user's own are refused.
    fs::create_directory_symlink(out, dir.path() / "linked");
    EXPECT_THROW(exportData(server.db(), ExportFormat::Csv, (dir.path() / "linked").string(), std::nullopt),
                 std::runtime_error);
    const auto file = dir.path() / "a-file";
    std::ofstream(file) << "x";
    EXPECT_THROW(exportData(server.db(), ExportFormat::Csv, file.string(), std::nullopt), std::runtime_error);
    // Giving a folder to another user takes root rights, so this part runs only for root. The
    // refusal must also come before anything is written into the folder.
    if (::geteuid() == 0) {
        const auto foreign = dir.path() / "foreign";
        fs::create_directory(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_THROW(exportData(server.db(), ExportFormat::Csv, foreign.string(), std::nullopt),
                     std::runtime_error);
        EXPECT_FALSE(fs::exists(foreign / "events.csv"));
    }
}

}  // namespace
