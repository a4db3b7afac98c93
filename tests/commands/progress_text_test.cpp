// The progress line's text: the amounts in decimal units at their rounding
// edges, the percent, and the rate.

#include "commands/progress_text.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// Units step by 1000, and the unit is chosen by the rounded value: 999.5 would print as 1000 B, so
// it becomes 1.0 kB. Below ten one decimal is kept, so 2149999 gives 2.1 MB.
TEST(ProgressText, AmountsInDecimalUnits) {
    struct Case {
        const char* name;
        double bytes;
        const char* text;
    };
    const Case cases[] = {
        {"nothing", 0, "0 B"},
        {"bytes stay whole", 999, "999 B"},
        {"999.5 rounds up into the next unit", 999.5, "1.0 kB"},
        {"one decimal below ten", 2149999, "2.1 MB"},
        {"9.95 would print as 10.0: whole from there", 9950, "10 kB"},
        {"whole from ten on", 345e6, "345 MB"},
        {"gigabytes", 2.1e9, "2.1 GB"},
        {"terabytes", 4.4e12, "4.4 TB"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decimalAmount(row.bytes), row.text);
    }
}

TEST(ProgressText, LabelPercentAndRate) {
    struct Case {
        const char* name;
        Size done;
        Size total;
        double seconds;
        const char* text;
    };
    // 43,999 of 100,000 is 43.999 percent, cut to 43, and over 1.0e-5 seconds it makes about 4.4
    // GB/s. A total of 0, or one already passed, shows the amount instead of a percent. In the
    // last row, multiplying 2^63 by 100 in 64 bits would overflow.
    const Case cases[] = {
        {"the whole percent, rounded down", 43'999, 100'000, 1.0e-5, "Searching 43%  4.4 GB/s"},
        {"no time yet: no rate", 0, 100, 0, "Searching 0%"},
        {"all done", 100, 100, 2, "Searching 100%  50 B/s"},
        {"an unknown total shows the bytes", 2'100'000'000, 0, 1, "Searching 2.1 GB  2.1 GB/s"},
        {"past its total (a process read on)", 3'000, 1'000, 1, "Searching 3.0 kB  3.0 kB/s"},
        {"a total near 2^64 does not overflow", Size{1} << 63, ~Size{0}, 0, "Searching 50%"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(progressText("Searching", row.done, row.total, row.seconds), row.text);
    }
}

} // namespace
} // namespace tav::test
