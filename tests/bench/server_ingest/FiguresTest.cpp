// The figures the load benchmark reports: what counts as lost or stored twice, and latency that
// counts a record never answered with what it had waited, so a percentile cannot hide it.

#include <gtest/gtest.h>
#include <unistd.h>

#include "CrowdFigures.h"
#include "Latencies.h"
#include "ProcessMemory.h"
#include "StoredRecords.h"

namespace {

using namespace ingest;
using namespace std::chrono_literals;

TEST(Reconcile, CountsLostTwiceAndUnacknowledgedStoredRecords) {
    const std::vector<std::int64_t> acknowledged = {1, 2, 3, 4};
    const StoredCounts stored = {{1, 1}, {2, 2}, {3, 1}, {9, 1}};
    const auto r = reconcile(acknowledged, stored);
    EXPECT_EQ(r.lost, 1u);                  // 4
    EXPECT_EQ(r.storedTwice, 1u);           // 2
    EXPECT_EQ(r.unacknowledgedStored, 1u);  // 9: a request cut off before its answer
}

TEST(Reconcile, NothingAcknowledgedAndNothingStoredIsClean) {
    const auto r = reconcile({}, {});
    EXPECT_EQ(r.lost + r.storedTwice + r.unacknowledgedStored, 0u);
}

TEST(Latencies, NearestRankPercentiles) {
    std::vector<double> ms;
    for (int i = 100; i >= 1; --i)
        ms.push_back(i);
    const auto s = summarize(ms);
    EXPECT_EQ(s.count, 100u);
    EXPECT_EQ(s.p50, 50);
    EXPECT_EQ(s.p99, 99);
    EXPECT_EQ(s.max, 100);
    EXPECT_EQ(summarize({}).count, 0u);
}

// Five records due every 100 ms from t; answers to the first, second and fourth.
SendTally fiveRecords(Clock::time_point t) {
    SendTally tally;
    tally.plan.start = t;
    tally.plan.interval = 100ms;
    tally.plan.lastSend = t + 400ms;
    tally.records = 5;
    tally.acknowledged = {{10, 0, t, t + 10ms}, {11, 1, t + 100ms, t + 150ms}, {13, 3, t + 300ms, t + 320ms}};
    return tally;
}

TEST(PacedFigures, UnansweredRecordsCountWithTheirWaitSoFar) {
    const auto t = Clock::now();
    const SendTally tally = fiveRecords(t);
    const auto f = pacedFigures({tally}, t, t + 400ms, t + 600ms);
    EXPECT_EQ(f.due, 5u);
    EXPECT_EQ(f.acknowledged, 3u);
    // Latencies 10, 50 and 20 ms; record 2 (due at 200 ms) and 4 (at 400 ms) had waited 400 and 200.
    EXPECT_NEAR(f.latency.max, 400, 1e-6);
    EXPECT_NEAR(f.latency.p50, 50, 1e-6);
}

TEST(PacedFigures, OnlyRecordsScheduledInTheWindowCount) {
    const auto t = Clock::now();
    const SendTally tally = fiveRecords(t);
    const auto f = pacedFigures({tally}, t + 150ms, t + 350ms, t + 600ms);
    EXPECT_EQ(f.due, 2u);  // records 2 and 3
    EXPECT_EQ(f.acknowledged, 1u);
    EXPECT_NEAR(f.latency.max, 400, 1e-6);
}

TEST(PacedFigures, APlayerWhoNeverLoggedInHasAllItsRecordsUnanswered) {
    const auto t = Clock::now();
    SendTally absent;
    absent.plan = fiveRecords(t).plan;
    absent.records = 5;
    const auto f = pacedFigures({absent}, t, t + 400ms, t + 1s);
    EXPECT_EQ(f.due, 5u);
    EXPECT_EQ(f.acknowledged, 0u);
    EXPECT_NEAR(f.latency.max, 1000, 1e-6);
}

TEST(SendTally, DueRecordsOfAPacedPlanFollowTheClock) {
    const auto t = Clock::now();
    const SendTally tally = fiveRecords(t);
    EXPECT_EQ(tally.dueBy(t - 1ms), 0u);
    EXPECT_EQ(tally.dueBy(t + 250ms), 3u);
    EXPECT_EQ(tally.dueBy(t + 10s), 5u);
}

TEST(ProcessMemory, ReadsResidentAndPeakFromAStatusFile) {
    const auto m = parseProcessStatus(
        "Name:\tnimbrel-server\nVmPeak:\t  900000 kB\nVmHWM:\t   52000 kB\nVmRSS:\t   51000 "
        "kB\nThreads:\t9\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->residentBytes, 51000u * 1024);
    EXPECT_EQ(m->peakBytes, 52000u * 1024);
    EXPECT_FALSE(parseProcessStatus("Name:\tzombie\nState:\tZ (zombie)\n"));
}

TEST(ProcessMemory, OfThisProcessIsSomething) {
    const auto m = processMemory(::getpid());
    ASSERT_TRUE(m);
    EXPECT_GT(m->residentBytes, 0u);
    EXPECT_GE(m->peakBytes, m->residentBytes);
}

}  // namespace
