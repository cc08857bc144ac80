#pragma once
// Tunable limits of the research server. The defaults suit a real deployment; tests lower the
// password-hashing cost, which is the only setting that makes them slow.

#include <sodium.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

// Receives one finished log line (no trailing newline). Lines never hold a secret.
using LogSink = std::function<void(std::string_view line)>;

// Writes lines to standard error with a UTC time stamp.
LogSink stderrLog();

struct Settings {
    // argon2id cost of password and user-code hashes (libsodium's interactive level by default).
    unsigned long long hashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    std::size_t hashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // How many hashes may run at once; 0 means one per core.
    unsigned hashConcurrency = 0;
    // Whether a hash's memory (hashMemory) is kept for the next hashes, which spares a burst of
    // logins the mapping of new memory; without it each hash frees its memory when done.
    bool keepHashMemory = true;

    // Largest request body or query string accepted, in bytes.
    std::size_t maxRequestBytes = 256 * 1024;

    // An idle keep-alive connection is closed after this long.
    std::chrono::seconds keepAlive = std::chrono::seconds(5);

    // Connections. A whole request (headers and body) must arrive within requestDeadline of its
    // first byte, and an answer must be taken within writeDeadline (longer for large files, at
    // minWriteBytesPerSecond). Request lines and headers together are capped in bytes and in
    // fields. Open connections are capped per client address and in all: behind a load balancer
    // every player comes from its address, so raise the per-address cap there.
    std::chrono::seconds requestDeadline = std::chrono::seconds(10);
    std::chrono::seconds writeDeadline = std::chrono::seconds(10);
    std::size_t minWriteBytesPerSecond = 16 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxHeaderFields = 100;
    std::size_t maxConnections = 8192;
    std::size_t maxConnectionsPerAddress = 256;
    // Threads that answer research calls (they wait on durable commits; many at once let one
    // commit carry many records), and threads for logins (their password hashing) with the logins
    // that may wait for one; a login past those is answered with the uniform failure.
    unsigned requestThreads = 64;
    unsigned loginThreads = 0;  // 0: half the cores the process may run on
    std::size_t maxWaitingLogins = 256;
    // On stop, requests under way get this long to finish and be answered.
    std::chrono::seconds stopGrace = std::chrono::seconds(3);

    // A session unused this long is no longer live.
    std::chrono::seconds sessionIdleTimeout = std::chrono::hours(24);

    // Peers whose X-Forwarded-For names the client (a TLS-terminating proxy or load balancer on
    // this machine): login limits then count per player's address, not per proxy.
    std::vector<std::string> trustedProxies;

    // Login attempts (see LoginThrottle.h). Per user name: at most maxFailedLoginsPerName failed
    // attempts an hour, and after freeFailuresPerName failures in a row each further attempt must
    // wait, twice as long after every failure, up to maxLoginDelay. Per client address: at most
    // maxFailedLoginsPerAddress failed attempts an hour over all names, and maxNewAccountsPerAddress
    // new accounts (anonymous or by open enrolment) an hour.
    int freeFailuresPerName = 5;
    std::chrono::milliseconds firstLoginDelay = std::chrono::seconds(1);
    std::chrono::milliseconds maxLoginDelay = std::chrono::minutes(5);
    int maxFailedLoginsPerName = 100;
    int maxFailedLoginsPerAddress = 100;
    int maxNewAccountsPerAddress = 60;
    // Passwords of accounts made by open enrolment are at least this many characters long.
    std::size_t minNewPasswordLength = 8;

    // A resent request is answered as it was the first time within this long; the record of a
    // handled request is deleted after it. Clean-ups of old rows run every cleanupInterval.
    std::chrono::seconds retryWindow = std::chrono::hours(24 * 30);
    std::chrono::seconds cleanupInterval = std::chrono::minutes(10);

    LogSink log = stderrLog();
    // Why calls were refused is logged at most once per client address and this interval.
    std::chrono::seconds refusalLogInterval = std::chrono::minutes(1);
};

}  // namespace nimbrel::server
