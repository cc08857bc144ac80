#pragma once
// The codebook of gameplay records: every event id with its name and when the game sends it, and
// every field of a record, its data text and the exported columns, with type, unit and meaning.
// Its one source is content/codebook.json, built into the server.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ExportFolder.h"

namespace nimbrel::server {

struct CodebookEvent {
    int id = 0;
    std::string constant;           // the game's name for it, e.g. EVENT_FLAP
    std::string name;               // the name in exports, e.g. flap
    std::string sent;               // when the game sends it
    std::vector<std::string> data;  // keys of its data text, in order
};

struct CodebookField {
    std::string key, type, unit, present, meaning;
};

struct Codebook {
    std::string title, about;
    std::vector<CodebookEvent> events;
    std::vector<CodebookField> record;         // keys of the record object
    std::vector<CodebookField> actorPosition;  // keys of each ActorPositions entry
    std::vector<CodebookField> data;           // keys of the data text
    std::vector<CodebookField> columns;        // columns of the events export

    const CodebookEvent* event(int id) const;
    const CodebookField* dataField(std::string_view key) const;
};

// The codebook built into this program.
std::string_view codebookText();
const Codebook& builtInCodebook();

// Throws std::runtime_error naming what is wrong with the text.
Codebook parseCodebook(std::string_view json);

enum class CodebookFormat { Markdown, Csv, Json };
std::optional<CodebookFormat> codebookFormatNamed(std::string_view name);
std::string renderCodebook(const Codebook& book, CodebookFormat format);

// Writes the built-in codebook into an export folder: codebook.md, and codebook.csv or
// codebook.json beside data in that format. Throws std::runtime_error if a file cannot be written.
void writeCodebookCopies(const ExportFolder& folder, CodebookFormat dataFormat);

}  // namespace nimbrel::server
