/*
 * Checks the count of processors the program may use: first the arithmetic on a quota text, then
 * the effect of narrowing the affinity mask of the calling thread.
 */
#include "source/usable_processors.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace tav {
namespace {

TEST(UsableProcessors, QuotaTextRoundsUpToWholeProcessors) {
    struct Case {
        const char* text;
        unsigned processors;
    };
    // Quota over period, rounded up: 150000 over 100000 is 1.5 and gives 2. A result of 0 means no
    // limit could be taken from the text.
    const Case cases[] = {
        {"max 100000\n", 0},
        {"100000 100000\n", 1},
        {"150000 100000\n", 2},
        {"200000 100000\n", 2},
        {"50000 100000\n", 1},
        {"400000 100000", 4},
        {"", 0},
        {"junk", 0},
        {"100000 0\n", 0},
        {"0 100000\n", 0},
        {"100000\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(processorsOfQuota(c.text), c.processors) << '"' << c.text << '"';
    }
}

TEST(UsableProcessors, FollowsTheAffinityMask) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = usableProcessors();
    // The old mask comes back before the checks, so later tests do not run pinned.
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(pinned, 1U);
    EXPECT_LE(usableProcessors(), static_cast<unsigned>(CPU_COUNT(&before)));
}

} // namespace
} // namespace tav
