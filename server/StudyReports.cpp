/*
 * Lays out players, game figures and table sizes as aligned plain text on a stream. Each print
 * function builds rows of strings, headings first, and hands them to printTable, which needs the
 * whole table before it can measure a column. Missing values become marks such as "-" while the
 * rows are built, so printTable deals with finished text alone.
 */
#include "server/StudyReports.h"

#include <algorithm>
#include <string>

#include "server/Text.h"

namespace nimbrel::server {
namespace {

// Columns padded to their widest cell, two spaces apart.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    // The first pass finds the widest cell of each column, heading included; width gains an entry
    // whenever a row reaches a new column.
    std::vector<std::size_t> width;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (width.size() <= i) width.push_back(0);
            width[i] = std::max(width[i], row[i].size());
        }
    // The last cell gets no padding. In a column 7 wide, "42" is followed by 7 - 2 + 2 = 7 spaces.
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += row[i] + (i + 1 < row.size() ? std::string(width[i] - row[i].size() + 2, ' ') : "");
        out << line << '\n';
    }
}

// isoTime takes microseconds, so the seconds are scaled up first; the first 19 characters keep
// 2026-01-31T12:00:00 and drop a fraction that is zero anyway.
std::string secondsText(std::optional<std::int64_t> seconds) {
    return seconds ? isoTime(*seconds * 1000000).substr(0, 19) + "Z" : "-";
}

}  // namespace

void printPlayers(std::ostream& out, const std::vector<PlayerRow>& players) {
    std::vector<std::vector<std::string>> rows = {
        {"account", "kind", "player", "enrolled", "status", "sessions", "records", "last seen"}};
    for (const auto& p : players)
        rows.push_back({std::to_string(p.accountId), p.kind,
                        p.name ? *p.name : "anonymous " + std::to_string(p.anonymousId.value_or(0)),
                        secondsText(p.enrolledAt), p.disabled ? "disabled" : "active",
                        std::to_string(p.sessions), std::to_string(p.records), secondsText(p.lastSeenAt)});
    printTable(out, rows);
    out << players.size() << (players.size() == 1 ? " player\n" : " players\n");
}

void printStatus(std::ostream& out, const std::vector<GameStatus>& games) {
    std::vector<std::vector<std::string>> rows = {{"game", "name", "registered", "anonymous", "disabled",
                                                   "sessions today", "records/min", "records/hour", "records",
                                                   "last record"}};
    // lastRecordAt goes to isoTime unscaled: it is in microseconds, unlike the seconds in
    // printPlayers.
    for (const auto& g : games)
        rows.push_back({std::to_string(g.gameId), g.name.empty() ? "-" : g.name, std::to_string(g.registered),
                        std::to_string(g.anonymous), std::to_string(g.disabled),
                        std::to_string(g.sessionsToday), std::to_string(g.recordsLastMinute),
                        std::to_string(g.recordsLastHour), std::to_string(g.records),
                        g.lastRecordAt ? isoTime(*g.lastRecordAt) : "-"});
    printTable(out, rows);
}

void printTableSizes(std::ostream& out, const std::vector<TableSize>& tables) {
    std::vector<std::vector<std::string>> rows = {{"table", "rows", "bytes"}};
    // A negative byte count is printed as "?".
    for (const auto& t : tables)
        rows.push_back(
            {t.table, std::to_string(t.rows), t.bytes < 0 ? std::string("?") : std::to_string(t.bytes)});
    printTable(out, rows);
}

}  // namespace nimbrel::server
