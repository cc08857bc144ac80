#pragma once
// One export table written row by row into an export folder, as CSV (RFC 4180, header row, CRLF,
// texts made safe for spreadsheets as CsvField.h says) or JSON Lines (one object per line, the
// columns in order). Each cell is typed: null, whole number, number, text or JSON; CSV writes
// null as an empty field and JSON as its compact text. The file appears under its name only
// once finished.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "server/Export.h"
#include "server/ExportFolder.h"

namespace nimbrel::server {

using Cell = std::variant<std::monostate, std::int64_t, double, std::string, nlohmann::ordered_json>;

class TableWriter {
  public:
    // Throws std::runtime_error when the file cannot be created.
    TableWriter(const ExportFolder& folder, const std::string& name, ExportFormat format,
                std::vector<std::string> columns);
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // One row, one cell per column.
    void row(const std::vector<Cell>& cells);
    // Writes the file to disk under its name; throws std::runtime_error if that fails. Returns
    // the row count.
    std::int64_t finish();

  private:
    ExportFormat format_;
    std::vector<std::string> columns_;
    ExportFolder::File out_;
    std::int64_t rows_ = 0;
};

}  // namespace nimbrel::server
