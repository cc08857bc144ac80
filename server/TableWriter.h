#pragma once
// One export table written row by row, as CSV (RFC 4180, header row, CRLF) or JSON Lines (one
// object per line, the columns in order). Each cell is typed: null, whole number, number, text
// or JSON; CSV writes null as an empty field and JSON as its compact text.

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "server/Export.h"

namespace nimbrel::server {

using Cell = std::variant<std::monostate, std::int64_t, double, std::string, nlohmann::ordered_json>;

class TableWriter {
  public:
    // Throws std::runtime_error when the file cannot be created.
    TableWriter(const std::string& path, ExportFormat format, std::vector<std::string> columns);
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // One row, one cell per column.
    void row(const std::vector<Cell>& cells);
    // Flushes; throws std::runtime_error if anything could not be written. Returns the row count.
    std::int64_t finish();

  private:
    std::string path_;
    ExportFormat format_;
    std::vector<std::string> columns_;
    std::ofstream out_;
    std::int64_t rows_ = 0;
};

}  // namespace nimbrel::server
