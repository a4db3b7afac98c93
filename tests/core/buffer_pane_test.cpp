// What the buffer asks of its pane: the scroll bar in units of 16 bytes.

#include "core/buffer_pane.h"

#include "tests/support/recording_pane_view.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

using test::RecordingPaneView;
using Log = std::vector<std::string>;

// The position is (top - base) / 16, rounded down: 40 bytes past the base give 2, and 15 give 0. A
// top below the base gives 0 instead of a wrapped difference. The last case, 2^37 / 16 = 2^33,
// does not fit in 32 bits.
TEST(BufferPane, SetTopMovesTheScrollPositionFromTheBase) {
    struct Case {
        const char* name;
        Address base;
        Address top;
        Log expected;
    };
    const Case cases[] = {
        {"below the base", 0x1000, 0x800, {"position 0"}},
        {"base + 40", 0x1000, 0x1000 + 40, {"position 2"}},
        {"base + 15 rounds down", 0x1000, 0x1000 + 15, {"position 0"}},
        {"beyond 2^32 * 16", 0, 0x2000000000ULL, {"position 8589934592"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPaneView view;
        BufferPane pane(&view);
        // Set directly, not through setRange, so the log holds only what setTop sends.
        pane.baseAddress = c.base;
        // The top itself is not rounded: base + 15 is returned and kept, though the scroll bar
        // stands at 0.
        EXPECT_EQ(pane.setTop(c.top), c.top);
        EXPECT_EQ(pane.view().topAddress, c.top);
        EXPECT_EQ(view.log(), c.expected);
    }
}

// A base or size of 0 means keep the old one, and the range is sent even when nothing changed. It
// is the size in whole units of 16: 0x2345 is 9029, and 9029 / 16 gives 564. Only moveToBase
// touches the selection and the top.
TEST(BufferPane, SetRangeChangesOnlyWhatIsGiven) {
    struct Case {
        const char* name;
        bool moveToBase;
        Address base;
        Size size;
        Address expectedBase;
        Size expectedSize;
        Address expectedSelection; // start and end
        Address expectedTop;
        Log expected;
    };
    // The pane starts at base 0x100, size 0x1000, selection 0x180..0x18F, top 0x200.
    const Case cases[] = {
        {"refresh only", false, 0, 0, 0x100, 0x1000, 0x180, 0x200, {"range 256"}},
        {"new size", false, 0, 0x2345, 0x100, 0x2345, 0x180, 0x200, {"range 564"}},
        {"move to the old base", true, 0, 0, 0x100, 0x1000, 0x100, 0x100, {"range 256", "position 0"}},
        {"process base",
         true,
         0x555555554000ULL,
         0x2000000,
         0x555555554000ULL,
         0x2000000,
         0x555555554000ULL,
         0x555555554000ULL,
         {"range 2097152", "position 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPaneView view;
        BufferPane pane(&view);
        pane.baseAddress = 0x100;
        pane.size = 0x1000;
        pane.view().setSelection(0x180, 16);
        pane.view().topAddress = 0x200;
        EXPECT_TRUE(pane.setRange(c.moveToBase, c.base, c.size));
        EXPECT_EQ(pane.baseAddress, c.expectedBase);
        EXPECT_EQ(pane.size, c.expectedSize);
        EXPECT_EQ(pane.view().selection.start(), c.expectedSelection);
        // The end is inclusive: 16 bytes from 0x180 end at 0x18F. A move to the base shrinks the
        // selection to one byte, so start and end are equal.
        EXPECT_EQ(pane.view().selection.end(), c.moveToBase ? c.expectedSelection : 0x18F);
        EXPECT_EQ(pane.view().topAddress, c.expectedTop);
        // Compares the order too: the range goes out before the position.
        EXPECT_EQ(view.log(), c.expected);
    }
}

// Since setRange takes 0 as "keep", the old base and size would survive it if close did not clear
// them first. The log also shows that close itself sends nothing to the view.
TEST(BufferPane, NewAfterCloseGoesBackToZero) {
    RecordingPaneView view;
    BufferPane pane(&view);
    pane.baseAddress = 0x400000;
    pane.size = 0x1000;
    pane.view().setSelection(0x400010, 4);
    pane.close();
    pane.setRange(true, 0, 0);
    EXPECT_EQ(view.log(), (Log{"range 0", "position 0"}));
    EXPECT_EQ(pane.view().selection.start(), 0U);
    EXPECT_EQ(pane.view().selection.end(), 0U);
    EXPECT_EQ(pane.view().topAddress, 0U);
}

// Without a view there is no scroll bar to tell, but the top, base and size must still be kept.
TEST(BufferPane, WorksWithoutAView) {
    BufferPane pane;
    EXPECT_EQ(pane.setTop(0x30), 0x30U);
    EXPECT_TRUE(pane.setRange(true, 0x10, 0x20));
    EXPECT_EQ(pane.view().topAddress, 0x10U);
    EXPECT_EQ(pane.size, 0x20U);
}

} // namespace
} // namespace tav
