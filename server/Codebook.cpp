/*
 * Turns the codebook's JSON text into a Codebook and renders that as Markdown, CSV or JSON.
 * parseCodebook() reads the sections through textOf() and fieldsOf(), which throw with the place
 * of the mistake, and then checks the events against the described data keys. builtInCodebook()
 * keeps one parsed copy for the whole run, and writeCodebookCopies() renders it into an export
 * folder. The renderers check nothing themselves, so they rely on a book that has been through the
 * parser.
 */
#include "server/Codebook.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace nimbrel::server {
namespace {

using nlohmann::json;

// With required = false a missing key gives empty text, but a key that is there must still hold a
// string: "unit": null throws, while no "unit" at all is accepted. where goes in front of the
// message.
std::string textOf(const json& object, const char* key, const std::string& where, bool required = true) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) throw std::runtime_error(where + " has no \"" + key + "\"");
        return {};
    }
    if (!it->is_string()) throw std::runtime_error(where + ": \"" + key + "\" is not text");
    return it->get<std::string>();
}

// The section itself must be present, though its list may be empty. Entries are counted from 1 in
// messages, so a third record field without a type is reported as: record 3 has no "type".
std::vector<CodebookField> fieldsOf(const json& root, const char* section) {
    std::vector<CodebookField> fields;
    const auto it = root.find(section);
    if (it == root.end() || !it->is_array())
        throw std::runtime_error(std::string("no list \"") + section + "\"");
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& f = (*it)[i];
        const std::string where = std::string(section) + " " + std::to_string(i + 1);
        if (!f.is_object()) throw std::runtime_error(where + " is not an object");
        // The values fill CodebookField by position, so their order must stay that of its members:
        // key, type, unit, present, meaning. Only unit and present may be left out.
        fields.push_back({textOf(f, "key", where), textOf(f, "type", where), textOf(f, "unit", where, false),
                          textOf(f, "present", where, false), textOf(f, "meaning", where)});
    }
    return fields;
}

// Every field is quoted, so no text of the codebook needs inspecting (RFC 4180).
std::string quoted(const std::string& text) {
    // A quote inside the text is doubled, so say "hi" becomes "say ""hi""" with the outer quotes.
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + '"';
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : separator) + p;
    return out;
}

// A table cell of Markdown: a pipe would end the cell.
std::string cell(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    // An empty text becomes one space, so the cell is still there between its pipes.
    return out.empty() ? " " : out;
}

// withPresence chooses the heading here and the extra cell in each row below; the two must agree,
// or the rows would have a different number of cells from the heading.
void markdownFields(std::string& out, const char* heading, const std::vector<CodebookField>& fields,
                    bool withPresence) {
    out += std::string("\n## ") + heading + "\n\n";
    out += withPresence ? "| key | type | unit | present | meaning |\n|---|---|---|---|---|\n"
                        : "| key | type | unit | meaning |\n|---|---|---|---|\n";
    for (const auto& f : fields) {
        out += "| " + cell(f.key) + " | " + cell(f.type) + " | " + cell(f.unit) + " | ";
        if (withPresence) out += cell(f.present) + " | ";
        out += cell(f.meaning) + " |\n";
    }
}

// The events come first and then the four field lists. The presence column is shown for the record
// fields alone.
std::string markdown(const Codebook& book) {
    std::string out = "# " + book.title + "\n\n" + book.about + "\n\n## Events\n\n";
    out += "| id | name | constant | sent | data keys |\n|---|---|---|---|---|\n";
    for (const auto& e : book.events)
        out += "| " + std::to_string(e.id) + " | " + cell(e.name) + " | " + cell(e.constant) + " | " +
               cell(e.sent) + " | " + cell(joined(e.data, ", ")) + " |\n";
    markdownFields(out, "Record fields (the record column)", book.record, true);
    markdownFields(out, "ActorPositions entries", book.actorPosition, false);
    markdownFields(out, "Data text keys (the record's Data field, key=value pairs joined by |)", book.data,
                   false);
    markdownFields(out, "Columns of events.csv and events.jsonl", book.columns, false);
    return out;
}

// One table holds events and fields alike: the first column tells which section a row belongs to,
// and columns that mean nothing for that section stay empty.
std::string csv(const Codebook& book) {
    std::string out = "section,id,name,constant,type,unit,present,meaning,data_keys\r\n";
    // Nothing checks the number of values, so each call must pass nine, in the order of the
    // heading above.
    const auto row = [&](std::initializer_list<std::string> fields) {
        bool first = true;
        for (const auto& f : fields) {
            out += (first ? "" : ",") + quoted(f);
            first = false;
        }
        out += "\r\n";
    };
    // The data keys are joined by | here, not by a comma and a space as in the Markdown table.
    for (const auto& e : book.events)
        row({"event", std::to_string(e.id), e.name, e.constant, "", "", "", e.sent, joined(e.data, "|")});
    // A field's key goes into the name column; its id, constant and data_keys are left empty.
    const auto fields = [&](const char* section, const std::vector<CodebookField>& list) {
        for (const auto& f : list)
            row({section, "", f.key, "", f.type, f.unit, f.present, f.meaning, ""});
    };
    fields("record", book.record);
    fields("actor_position", book.actorPosition);
    fields("data", book.data);
    fields("column", book.columns);
    return out;
}

// withPresence = false leaves the "present" key out altogether instead of writing it empty.
json fieldsJson(const std::vector<CodebookField>& fields, bool withPresence) {
    json list = json::array();
    for (const auto& f : fields) {
        // A braced list of pairs that each start with a string becomes a JSON object, not an array
        // of arrays.
        json o = {{"key", f.key}, {"type", f.type}, {"unit", f.unit}, {"meaning", f.meaning}};
        if (withPresence) o["present"] = f.present;
        list.push_back(std::move(o));
    }
    return list;
}

// The keys are the ones parseCodebook() reads, so the result can be parsed again. Renaming one
// here means renaming it there too.
std::string jsonText(const Codebook& book) {
    json events = json::array();
    for (const auto& e : book.events)
        events.push_back(
            {{"id", e.id}, {"name", e.name}, {"constant", e.constant}, {"sent", e.sent}, {"data", e.data}});
    const json root = {{"title", book.title},
                       {"about", book.about},
                       {"events", std::move(events)},
                       {"record", fieldsJson(book.record, true)},
                       {"actor_position", fieldsJson(book.actorPosition, false)},
                       {"data", fieldsJson(book.data, false)},
                       {"columns", fieldsJson(book.columns, false)}};
    return root.dump(2) + "\n";
}

}  // namespace

// Null means that no event has this id. The pointer leads into the events vector, so it holds only
// until that vector changes or the book goes away.
const CodebookEvent* Codebook::event(int id) const {
    for (const auto& e : events)
        if (e.id == id) return &e;
    return nullptr;
}

// Searches the data text keys alone, not the record fields or columns. Null means the key is not
// described, and the pointer is valid as long as the data vector stays unchanged.
const CodebookField* Codebook::dataField(std::string_view key) const {
    for (const auto& f : data)
        if (f.key == key) return &f;
    return nullptr;
}

Codebook parseCodebook(std::string_view text) {
    // The false turns parse exceptions off: bad JSON comes back as a discarded value, which the
    // next check reports together with a root that is not an object.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw std::runtime_error("the codebook is not a JSON object");
    Codebook book;
    book.title = textOf(root, "title", "the codebook");
    book.about = textOf(root, "about", "the codebook");
    const auto events = root.find("events");
    if (events == root.end() || !events->is_array()) throw std::runtime_error("no list \"events\"");
    for (std::size_t i = 0; i < events->size(); ++i) {
        const json& e = (*events)[i];
        const std::string where = "event " + std::to_string(i + 1);
        // The order matters: contains() and the lookup of "id" are reached only once e is known to
        // be an object. An id written as 3.0 is refused, since it is not stored as an integer.
        if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer())
            throw std::runtime_error(where + " has no whole-number \"id\"");
        // Filled by position, so constant stands before name, as in CodebookEvent.
        CodebookEvent event{e["id"].get<int>(),
                            textOf(e, "constant", where),
                            textOf(e, "name", where),
                            textOf(e, "sent", where),
                            {}};
        // The event is not in the book yet, so this finds earlier ones only. Ids 1, 2, 1 give:
        // event 3: id 1 twice.
        if (book.event(event.id))
            throw std::runtime_error(where + ": id " + std::to_string(event.id) + " twice");
        // An event without "data" is accepted and keeps an empty key list.
        if (const auto d = e.find("data"); d != e.end()) {
            if (!d->is_array()) throw std::runtime_error(where + ": \"data\" is not a list");
            for (const auto& key : *d) {
                if (!key.is_string()) throw std::runtime_error(where + ": a data key is not text");
                event.data.push_back(key.get<std::string>());
            }
        }
        book.events.push_back(std::move(event));
    }
    book.record = fieldsOf(root, "record");
    book.actorPosition = fieldsOf(root, "actor_position");
    book.data = fieldsOf(root, "data");
    book.columns = fieldsOf(root, "columns");
    // This has to wait until book.data is read, as dataField() searches it. An event flap with a
    // key h that the data section lacks stops the parse with: event flap: data key h is not
    // described.
    for (const auto& e : book.events)
        for (const auto& key : e.data)
            if (!book.dataField(key))
                throw std::runtime_error("event " + e.name + ": data key " + key + " is not described");
    return book;
}

const Codebook& builtInCodebook() {
    // Parsed at the first call, and the language makes that safe when several threads arrive
    // together. If parsing throws, nothing is kept and the next call tries again.
    static const Codebook book = parseCodebook(codebookText());
    return book;
}

// The match is exact, case included: "csv" is known, "CSV" gives nullopt.
std::optional<CodebookFormat> codebookFormatNamed(std::string_view name) {
    if (name == "md") return CodebookFormat::Markdown;
    if (name == "csv") return CodebookFormat::Csv;
    if (name == "json") return CodebookFormat::Json;
    return std::nullopt;
}

std::string renderCodebook(const Codebook& book, CodebookFormat format) {
    switch (format) {
        case CodebookFormat::Markdown:
            return markdown(book);
        case CodebookFormat::Csv:
            return csv(book);
        case CodebookFormat::Json:
            return jsonText(book);
    }
    // Reached only if format holds a value outside the enumerators.
    return {};
}

void writeCodebookCopies(const ExportFolder& folder, CodebookFormat dataFormat) {
    // Each file is rendered in full before put() and committed last, so a failure in rendering
    // leaves it uncommitted.
    const auto write = [&](const char* name, CodebookFormat format) {
        auto file = folder.create(name);
        file.put(renderCodebook(builtInCodebook(), format));
        file.commit();
    };
    write("codebook.md", CodebookFormat::Markdown);
    // dataFormat is meant to be Csv or Json, the format of the data it lies beside; the name is
    // chosen by testing for Csv.
    write(dataFormat == CodebookFormat::Csv ? "codebook.csv" : "codebook.json", dataFormat);
}

}  // namespace nimbrel::server
