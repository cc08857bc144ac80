/*
 * Gives each scenario label and figure name one constant, so that the code writing a result line
 * and the code reading it back use the same text. Changing a string here changes the printed
 * output too, so lines saved with the old wording no longer match.
 */
#pragma once
// The labels of bench_server_ingest's result lines and the names of their figures (see
// FigureLine.h), shared with the budget table that reads them back.

namespace ingest::labels {

// The load offered is 1,000 players times 5 records a second, 5,000 records a second. The label
// itself contains ", ", which FigureLine also puts between figures, so a line can be split into
// figures only after its label is taken off.
inline constexpr const char* kPacedPlayers = "[1] 1,000 players, a record each every 200 ms, SQLite";
inline constexpr const char* kPeakIngest = "[2] peak ingest, 64 clients flat out, SQLite";
inline constexpr const char* kSlowClients = "[3] 500 connections sending a byte a second, beside 100 players";
inline constexpr const char* kHeaderFloods = "[4] 4 endless-header floods for 20 s, beside 100 players";
inline constexpr const char* kFairness = "[5] fairness, 128 connections flat out";
inline constexpr const char* kLoginBurst =
    "[6] 200 logins at once (argon2id interactive), beside 100 players";
inline constexpr const char* kPostgres = "[7] PostgreSQL, 256 clients flat out";
// Both crash labels carry the number [8] and differ only in the database at the end, so the number
// alone does not identify a line.
inline constexpr const char* kCrashSqlite = "[8] 10 kills during 12,000 posts from 12 clients, SQLite";
inline constexpr const char* kCrashPostgres = "[8] 10 kills during 12,000 posts from 12 clients, PostgreSQL";

// Figure names.
inline constexpr const char* kP50 = "p50";
inline constexpr const char* kP99 = "p99";
inline constexpr const char* kMax = "max";
inline constexpr const char* kErrors = "errors";
inline constexpr const char* kUnacknowledged = "unacknowledged";
inline constexpr const char* kLost = "lost";
inline constexpr const char* kStoredTwice = "stored twice";
inline constexpr const char* kHttpRate = "over HTTP";
inline constexpr const char* kRawRate = "raw insert";
// Also the beginning of "ratio balanced" and "ratio without balancer", so a match on the prefix
// alone would confuse the three.
inline constexpr const char* kRatio = "ratio";
inline constexpr const char* kGrowth = "memory growth";
inline constexpr const char* kPeakGrowth = "peak growth";
inline constexpr const char* kFirstMedian = "first answer median";
inline constexpr const char* kFirstMax = "first answer max";
inline constexpr const char* kNeverAnswered = "never answered";
inline constexpr const char* kLoginsAnswered = "logins answered";
inline constexpr const char* kLoginsHung = "logins hung";
inline constexpr const char* kOneProcess = "one process";
inline constexpr const char* kTwoBalanced = "two behind the balancer";
inline constexpr const char* kRatioBalanced = "ratio balanced";
inline constexpr const char* kTwoSpread = "two without balancer";
inline constexpr const char* kRatioSpread = "ratio without balancer";
inline constexpr const char* kKills = "kills";
inline constexpr const char* kAcknowledged = "acknowledged";
inline constexpr const char* kIntegrity = "integrity problems";

}  // namespace ingest::labels
