#pragma once
// What the server's queries see of a database connection, whichever engine holds the data.
//
// SQL is written once with ? placeholders and the common subset of SQL both engines accept.
// Every failure throws StoreError.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

enum class Dialect { Sqlite, Postgres };

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The rows of a statement run with Statement::queue(), each value as text (null as nullopt).
struct TextRows {
    bool ready = false;  // the rows are here: the statement has run
    std::vector<std::vector<std::optional<std::string>>> rows;
};

class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    virtual ~Statement() = default;

    // Parameters are numbered from 1. Each bind returns *this so calls chain.
    Statement& bind(int index, std::int64_t value) { return bindInteger(index, value); }
    Statement& bind(int index, int value) { return bindInteger(index, value); }
    Statement& bind(int index, double value) { return bindReal(index, value); }
    Statement& bind(int index, std::string_view value) { return bindText(index, value); }
    Statement& bind(int index, const char* value) { return bindText(index, value); }
    Statement& bind(int index, const std::string& value) { return bindText(index, value); }
    Statement& bindNull(int index) { return bindNothing(index); }
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }

    // Advances to the next row; false when done. Throws on error (a constraint violation included).
    virtual bool step() = 0;
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }
    // Runs the statement without waiting for it where the engine can: it then travels with the
    // next call that waits for the database (a later step() or exec(), or the COMMIT), which throws
    // its failure, and its rows (the first `columns` values of each) are ready once that call has
    // returned, at the latest when the write is committed. changes() does not count it. Elsewhere
    // it runs at once.
    virtual std::shared_ptr<const TextRows> queue(int columns) {
        auto out = std::make_shared<TextRows>();
        while (step()) {
            auto& row = out->rows.emplace_back();
            for (int i = 0; i < columns; ++i)
                row.push_back(optionalText(i));
        }
        out->ready = true;
        reset();
        return out;
    }

    virtual bool isNull(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::string text(int column) const = 0;
    std::optional<std::string> optionalText(int column) const {
        if (isNull(column)) return std::nullopt;
        return text(column);
    }

    // Clears the previous run: resets the statement and its bindings.
    virtual void reset() = 0;

  protected:
    virtual Statement& bindInteger(int index, std::int64_t value) = 0;
    virtual Statement& bindReal(int index, double value) = 0;
    virtual Statement& bindText(int index, std::string_view value) = 0;
    virtual Statement& bindNothing(int index) = 0;
};

class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual ~Connection() = default;

    // Runs SQL without parameters (several statements may be given).
    virtual void exec(std::string_view sql) = 0;
    // A cached statement, reset and with its bindings cleared. Do not hold two uses of the same
    // SQL text at once.
    virtual Statement& query(const std::string& sql) = 0;
    // Resets every cached statement, so none holds the transaction open.
    virtual void resetAll() = 0;
    // Rows changed by the last statement that ran.
    virtual int changes() const = 0;
    // The engine behind it, for the few queries that each engine plans best in its own words.
    virtual Dialect dialect() const = 0;
};

}  // namespace nimbrel::server
