/*
 * Checks how the machine's cores are shared between servers and the rest, and that pinning takes
 * effect, by reading affinity masks back from the kernel. The expected cores come from this
 * thread's own mask, so a run confined to a few cores is judged by those. Pinning is tried on the
 * calling thread, where it ends with a scope, and on a forked child.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "CpuSlices.h"

namespace ingest {
namespace {

// A pid of 0 means the calling thread. Cores come out in ascending order, so results can be
// compared directly.
Cores affinityOf(pid_t pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::sched_getaffinity(pid, sizeof set, &set), 0);
    Cores cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

TEST(CpuSlices, ShareOutTheCoresWithoutOverlapAndLeaveTheRestTheLargerPart) {
    const Cores all = affinityOf(0);
    const auto slices = sliceCpus(2);
    if (all.size() < 4) {
        EXPECT_FALSE(slices) << "two servers on " << all.size() << " cores cannot have cores of their own";
        return;
    }
    ASSERT_TRUE(slices);
    ASSERT_EQ(slices->servers.size(), 2u);
    // A multiset keeps repeats, so a core handed out twice makes the comparison with the full list
    // fail.
    std::multiset<int> seen(slices->rest.begin(), slices->rest.end());
    std::size_t serverCores = 0;
    for (const Cores& s : slices->servers) {
        EXPECT_FALSE(s.empty());
        EXPECT_EQ(s.size(), slices->servers.front().size()) << "every server gets as many cores";
        serverCores += s.size();
        seen.insert(s.begin(), s.end());
    }
    EXPECT_GE(slices->rest.size(), serverCores);
    EXPECT_EQ(seen, std::multiset<int>(all.begin(), all.end())) << "each core once, none invented";
}

TEST(CpuSlices, APinnedThreadAndAPinnedProcessRunWhereTheyAreTold) {
    const Cores all = affinityOf(0);
    const Cores one = {all.back()};
    {
        const PinnedThread pinned(one);
        EXPECT_EQ(affinityOf(0), one);
    }
    EXPECT_EQ(affinityOf(0), all) << "the thread's cores come back";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_TRUE(pinProcessTree(child, one));
    EXPECT_EQ(affinityOf(child), one);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace ingest
