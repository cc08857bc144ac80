#pragma once
// Limits login attempts, kept in the database so that a restart forgets nothing and every server
// process on one database counts together.
//
// An attempt is counted against its user name (whether or not an account has it) and its client
// address before its password is checked, as if it were going to fail, so that attempts sent side
// by side are capped too; a success takes back its own count and clears the name's run of
// failures, and nothing else. The run of failures that makes attempts wait grows as failures
// come back. So:
// - a name gets at most maxFailedLoginsPerName counted attempts an hour, and after
//   freeFailuresPerName failures in a row it is not checked again until a delay has passed that
//   doubles with each further failure (firstLoginDelay up to maxLoginDelay);
// - an address gets at most maxFailedLoginsPerAddress counted attempts an hour across all names,
//   which a classroom's few typing errors do not reach and a password sprayer soon does;
// - a device that presents the account's UniversalID (given only to a device that logged in with
//   the password before) is counted apart from the name and is not held to the address budget,
//   so someone who fails on purpose against a player's name does not lock that player out;
// - new accounts (anonymous or by open enrolment) are limited per address and hour, and an
//   anonymous id used without its account's UniversalID counts as a failure of the address.
// A refused attempt is not checked, and is not counted: it changes nothing but a time stamp.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Connection.h"
#include "server/Settings.h"

namespace nimbrel::server {

class LoginThrottle final {
  public:
    explicit LoginThrottle(const Settings& settings) : settings_(settings) {}

    // What an admitted attempt counted, to be taken back on success.
    struct Ticket {
        std::string scope;
        std::string nameKey;
        std::vector<std::int64_t> marks;
    };

    // Run inside a write job: whether the password for nameKey may be checked now (nowMs: Unix
    // time in milliseconds). knownDevice: the attempt carried the account's UniversalID.
    std::optional<Ticket> admit(Connection& c, const std::string& nameKey, bool knownDevice,
                                const std::string& address, std::int64_t nowMs) const;
    // Run inside a write job once the admitted attempt's password was right, or wrong.
    void succeeded(Connection& c, const Ticket& ticket) const;
    void failed(Connection& c, const Ticket& ticket, std::int64_t nowMs) const;
    // Run inside a write job: whether a new account may be made from the address now; counts it
    // when it may.
    bool admitNewAccount(Connection& c, const std::string& address, std::int64_t nowMs) const;

    // Run inside a write job: whether a login that proves nothing (an anonymous id without its
    // UniversalID) may go ahead from the address now; it counts as a failed attempt of the address
    // when it may.
    bool admitUnprovenLogin(Connection& c, const std::string& address, std::int64_t nowMs) const;

    // Deletes what no longer counts (older than an hour, and no delay running); returns the rows
    // deleted. For the scheduled clean-up.
    static std::int64_t prune(Connection& c, std::int64_t nowMs);

  private:
    const Settings& settings_;
};

}  // namespace nimbrel::server
