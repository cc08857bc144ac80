#pragma once
// Steps and limits the scenarios share.

#include <chrono>
#include <string>
#include <vector>

#include "Logins.h"
#include "SendPlan.h"

namespace ingest {

using namespace std::chrono_literals;

// Threads of the load generator's event loop: enough for thousands of connections.
inline constexpr unsigned kIoThreads = 3;
// Logins that set a scenario up run this many at a time, and must be done within kLoginTime.
inline constexpr std::size_t kLoginLanes = 64;
inline constexpr auto kLoginTime = 30s;
// Connections are opened before the timing starts, within this time.
inline constexpr auto kConnectTime = 10s;
// After its last scheduled record, a paced crowd has this long for the last answers.
inline constexpr auto kGrace = 3s;
// A game player's rhythm: a record every 200 ms.
inline constexpr auto kPlayerInterval = 200ms;

std::size_t countOf(const std::vector<LoginOutcome>& logins, LoginResult result);

// `records` records, one every `interval` from `start`.
SendPlan pacedPlan(Clock::time_point start, Clock::duration interval, std::size_t records);
// Records as fast as the answers come, from `start` for `length`.
SendPlan flatOutPlan(Clock::time_point start, Clock::duration length);

// "a of b"
std::string ofTotal(std::size_t a, std::size_t b);

}  // namespace ingest
