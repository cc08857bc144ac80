/*
 * Formats typed cells as CSV or JSON Lines and puts them into an export file one line at a time.
 * The constructor creates the file and, for CSV, writes the heading; each row() call then adds a
 * line, and finish() must come last, since it commits the file. The column names fixed at
 * construction set the width of each row and serve as the JSON keys.
 */
#include "server/TableWriter.h"

#include <stdexcept>

#include "server/CsvField.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// std::visit picks the overload for the type a cell holds, so a new Cell type needs one here and
// in JsonValue.
struct CsvText {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return numberText(v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const nlohmann::ordered_json& v) const { return v.dump(); }
};

struct JsonValue {
    nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
    nlohmann::ordered_json operator()(std::int64_t v) const { return v; }
    nlohmann::ordered_json operator()(double v) const { return v; }
    nlohmann::ordered_json operator()(const std::string& v) const { return v; }
    nlohmann::ordered_json operator()(const nlohmann::ordered_json& v) const { return v; }
};

}  // namespace

TableWriter::TableWriter(const ExportFolder& folder, const std::string& name, ExportFormat format,
                         std::vector<std::string> columns)
    : format_(format), columns_(std::move(columns)), out_(folder.create(name)) {
    if (format_ == ExportFormat::Csv) {
        // Names are joined without quoting, so they must not contain commas, quotes or line
        // breaks.
        std::string line;
        for (std::size_t i = 0; i < columns_.size(); ++i)
            line += (i ? "," : "") + columns_[i];
        out_.put(line + "\r\n");
    }
}

void TableWriter::row(const std::vector<Cell>& cells) {
    if (cells.size() != columns_.size()) throw std::logic_error("an export row has the wrong width");
    ++rows_;
    std::string line;
    if (format_ == ExportFormat::Csv) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Texts and JSON come from outside; numbers never need a mark.
            const bool outside = std::holds_alternative<std::string>(cells[i]) ||
                                 std::holds_alternative<nlohmann::ordered_json>(cells[i]);
            line += (i ? "," : "") + csvField(std::visit(CsvText{}, cells[i]), outside);
        }
        out_.put(line + "\r\n");
        return;
    }
    nlohmann::ordered_json object;
    // Names must be distinct: a repeated one would overwrite the earlier cell under the same key.
    for (std::size_t i = 0; i < cells.size(); ++i)
        object[columns_[i]] = std::visit(JsonValue{}, cells[i]);
    out_.put(object.dump() + "\n");
}

// The count leaves out the CSV heading and is returned only if commit() did not throw.
std::int64_t TableWriter::finish() {
    out_.commit();
    return rows_;
}

}  // namespace nimbrel::server
