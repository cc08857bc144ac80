#include "server/Postgres.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace nimbrel::server {

std::string numberPlaceholders(std::string_view sql, int* count) {
    std::string out;
    int n = 0;        // plain ? seen so far
    int highest = 0;  // the highest parameter number used
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            // ?NNN: a numbered parameter, which the same number in $NNN names
            int number = 0;
            while (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9')
                number = number * 10 + (sql[++i] - '0');
            out += '$';
            out += std::to_string(number);
            highest = std::max(highest, number);
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++n);
            highest = std::max(highest, n);
        } else {
            out += c;
        }
    }
    *count = highest;
    return out;
}

PgConnection::PgConnection(const std::string& uri) {
    conn_ = PQconnectdb(uri.c_str());
    if (!conn_) throw StoreError("cannot connect to the database: out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError("cannot connect to the database: " + message);
    }
    // Notices (e.g. "table does not exist, skipping") are not errors and need no output.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // An answer goes out only after its commit is flushed to disk, whatever the server's default.
    exec("SET synchronous_commit TO on");
}

PgConnection::~PgConnection() {
    cache_.clear();
    PQfinish(conn_);
}

PgResult PgConnection::check(PGresult* raw, const char* what) {
    PgResult result(raw);
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    throw failure(result.get(), what, false);
}

PgError PgConnection::failure(const PGresult* result, const char* what, bool earlier) const {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return PgError(std::string(what) + ": " + message, state ? state : "", earlier);
}

void PgConnection::exec(std::string_view sql) {
    const std::string text(sql);
    if (!sent_.empty()) {
        // One statement goes along with those sent before it; several cannot travel in a pipeline.
        if (text.find(';') == std::string::npos) {
            send(text);
            const auto result = collect(true);
            changes_ = std::atoi(PQcmdTuples(result.get()));
            return;
        }
        settle();
    }
    const auto result = check(PQexec(conn_, text.c_str()), "statement failed");
    changes_ = std::atoi(PQcmdTuples(result.get()));
}

bool PgConnection::stillOpen() {
    if (!healthy() || !sent_.empty()) return false;
    return PQconsumeInput(conn_) == 1 && healthy();
}

void PgConnection::enterPipeline() {
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) return;
    if (PQenterPipelineMode(conn_) != 1) throw failure(nullptr, "cannot enter pipeline mode", false);
}

void PgConnection::send(std::string_view sql) {
    const std::string text(sql);
    enterPipeline();
    if (PQsendQueryParams(conn_, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
        broken_ = true;
        throw failure(nullptr, "statement failed", false);
    }
    sent_.push_back({});
}

void PgConnection::sendPrepared(const std::string& name, const std::vector<const char*>& values) {
    enterPipeline();
    if (PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                            nullptr, 0) != 1) {
        broken_ = true;
        throw failure(nullptr, "statement failed", false);
    }
}

void PgConnection::settle() {
    if (!sent_.empty()) collect(false);
}

PgResult PgConnection::collect(bool own) {
    const std::vector<Sent> sent = std::move(sent_);
    sent_.clear();
    const auto lost = [this] {
        broken_ = true;
        return failure(nullptr, "statement failed", false);
    };
    if (PQpipelineSync(conn_) != 1) throw lost();
    std::optional<PgError> first;
    PgResult last;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Each statement's outcome is one result, then a null.
        PgResult result(PQgetResult(conn_));
        if (!result) throw lost();
        while (PGresult* more = PQgetResult(conn_))
            result.reset(more);
        const auto status = PQresultStatus(result.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            if (const auto& rows = sent[i].rows) {  // a statement queued by a caller
                const int columns = std::min(sent[i].columns, PQnfields(result.get()));
                for (int r = 0; r < PQntuples(result.get()); ++r) {
                    auto& row = rows->rows.emplace_back();
                    for (int c = 0; c < columns; ++c)
                        row.push_back(PQgetisnull(result.get(), r, c)
                                          ? std::nullopt
                                          : std::optional<std::string>(
                                                std::in_place, PQgetvalue(result.get(), r, c),
                                                static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
                }
                rows->ready = true;
            }
        } else if (status != PGRES_PIPELINE_ABORTED && !first) {
            first = failure(result.get(), "statement failed", !own || i + 1 < sent.size());
        }
        last = std::move(result);
    }
    // The end of the round trip; without it (a link that broke) nothing is known of what ran.
    const PgResult end(PQgetResult(conn_));
    if (!end || PQresultStatus(end.get()) != PGRES_PIPELINE_SYNC || PQstatus(conn_) != CONNECTION_OK)
        throw lost();
    if (PQexitPipelineMode(conn_) != 1) throw lost();
    if (first) throw *first;
    return last;
}

std::string PgConnection::quoteIdentifier(std::string_view name) const {
    char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
    if (!quoted) throw StoreError(std::string("cannot quote an identifier: ") + PQerrorMessage(conn_));
    std::string text(quoted);
    PQfreemem(quoted);
    return text;
}

std::optional<std::string> PgConnection::nextNotification() {
    PGnotify* notice = PQnotifies(conn_);
    if (!notice) return std::nullopt;
    std::string payload = notice->extra ? notice->extra : "";
    PQfreemem(notice);
    return payload;
}

Statement& PgConnection::query(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        settle();
        int count = 0;
        const std::string numbered = numberPlaceholders(sql, &count);
        std::string name = std::to_string(cache_.size());
        name.insert(name.begin(), 'q');
        check(PQprepare(conn_, name.c_str(), numbered.c_str(), count, nullptr), "prepare");
        it = cache_.emplace(sql, std::make_unique<PgStatement>(*this, name, count)).first;
    }
    it->second->reset();
    return *it->second;
}

void PgConnection::resetAll() {
    for (auto& [sql, stmt] : cache_)
        stmt->reset();
}

PgStatement::PgStatement(PgConnection& connection, std::string name, int parameters)
    : connection_(connection), name_(std::move(name)), values_(static_cast<std::size_t>(parameters)) {}

void PgStatement::set(int index, std::optional<std::string> value) {
    if (index < 1 || static_cast<std::size_t>(index) > values_.size())
        throw StoreError("bind: parameter " + std::to_string(index) + " is out of range");
    values_[static_cast<std::size_t>(index - 1)] = std::move(value);
}

Statement& PgStatement::bindInteger(int index, std::int64_t value) {
    set(index, std::to_string(value));
    return *this;
}

Statement& PgStatement::bindReal(int index, double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) throw StoreError("bind: unprintable number");
    set(index, std::string(buffer, end));
    return *this;
}

Statement& PgStatement::bindText(int index, std::string_view value) {
    // PostgreSQL text cannot hold NUL; refusing beats storing a cut-off value.
    if (value.find('\0') != std::string_view::npos) throw StoreError("bind: text holds a NUL character");
    set(index, std::string(value));
    return *this;
}

Statement& PgStatement::bindNothing(int index) {
    set(index, std::nullopt);
    return *this;
}

std::vector<const char*> PgStatement::values() const {
    std::vector<const char*> pointers;
    pointers.reserve(values_.size());
    for (const auto& v : values_)
        pointers.push_back(v ? v->c_str() : nullptr);
    return pointers;
}

bool PgStatement::step() {
    if (!result_) {
        const auto pointers = values();
        if (connection_.sent_.empty()) {
            result_ = connection_.check(
                PQexecPrepared(connection_.conn_, name_.c_str(), static_cast<int>(pointers.size()),
                               pointers.data(), nullptr, nullptr, 0),
                "statement failed");
        } else {
            // The statements queued before it go in the same round trip.
            connection_.sendPrepared(name_, pointers);
            connection_.sent_.push_back({});
            result_ = connection_.collect(true);
        }
        connection_.changes_ = std::atoi(PQcmdTuples(result_.get()));
        row_ = -1;
    }
    return ++row_ < PQntuples(result_.get());
}

std::shared_ptr<const TextRows> PgStatement::queue(int columns) {
    auto rows = std::make_shared<TextRows>();
    connection_.sendPrepared(name_, values());
    connection_.sent_.push_back({rows, columns});
    reset();
    return rows;
}

bool PgStatement::isNull(int column) const {
    return PQgetisnull(result_.get(), row_, column) != 0;
}

std::int64_t PgStatement::integer(int column) const {
    return std::strtoll(PQgetvalue(result_.get(), row_, column), nullptr, 10);
}

double PgStatement::real(int column) const {
    return std::strtod(PQgetvalue(result_.get(), row_, column), nullptr);
}

std::string PgStatement::text(int column) const {
    return std::string(PQgetvalue(result_.get(), row_, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
}

void PgStatement::reset() {
    result_.reset();
    row_ = -1;
    for (auto& v : values_)
        v.reset();
}

}  // namespace nimbrel::server
