#include "server/TableWriter.h"

#include <stdexcept>

#include "server/Text.h"

namespace nimbrel::server {
namespace {

std::string csvQuoted(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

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

TableWriter::TableWriter(const std::string& path, ExportFormat format, std::vector<std::string> columns)
    : path_(path),
      format_(format),
      columns_(std::move(columns)),
      out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write " + path_);
    if (format_ == ExportFormat::Csv) {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            out_ << (i ? "," : "") << columns_[i];
        out_ << "\r\n";
    }
}

void TableWriter::row(const std::vector<Cell>& cells) {
    if (cells.size() != columns_.size()) throw std::logic_error("a row of " + path_ + " has the wrong width");
    ++rows_;
    if (format_ == ExportFormat::Csv) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out_ << (i ? "," : "") << csvQuoted(std::visit(CsvText{}, cells[i]));
        out_ << "\r\n";
        return;
    }
    nlohmann::ordered_json object;
    for (std::size_t i = 0; i < cells.size(); ++i)
        object[columns_[i]] = std::visit(JsonValue{}, cells[i]);
    out_ << object.dump() << '\n';
}

std::int64_t TableWriter::finish() {
    out_.flush();
    if (!out_) throw std::runtime_error("cannot write " + path_);
    return rows_;
}

}  // namespace nimbrel::server
