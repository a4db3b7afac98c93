// The rows of a pane over a live child's address space: every gap is one row,
// the scroll bar counts mapped bytes, the caret and the pointer step over gaps.

#include "pane/pane_rows.h"

#include "core/buffer_pane.h"
#include "pane/row_composer.h"
#include "tests/pane/pane_test_buffers.h"
#include "tests/support/gapped_child.h"
#include "tests/support/proc_maps.h"
#include "tests/support/recording_pane_view.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tav {
namespace {

constexpr Size ROW = 16;

// Matches the offset column at offset size 6: upper-case hex, padded with zeros to 12 digits. The
// buffer also has room for all 16 digits of a 64-bit address.
std::string hex(Address address) {
    char text[24];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(address));
    return text;
}

// Opens a pane on the gapped child, which has to run first because the source is opened by its
// pid. Page 2 and pages 7 to 39 are unmapped; page 40 starts the late mapping.
class PaneRows : public ::testing::Test {
protected:
    void SetUp() override {
        child = test::startGappedChild();
        // A fatal failure in SetUp keeps googletest from running the test's body, so each test can
        // rely on a started child, an open pane and a memory map.
        ASSERT_TRUE(child.process->started());
        ASSERT_TRUE(pane.open(openProcessSource(child.process->pid()), "gapped")) << pane.lastError();
        ASSERT_NE(pane.memoryMap(), nullptr);
    }

    [[nodiscard]] Address page(int index) const { return child.pageAt(index); }

    test::GappedChild child;
    test::RecordingPaneView view;
    // Holds a pointer to view. Members are destroyed in reverse order, so the pane goes before
    // view and child do.
    BufferPane pane{&view};
};

TEST_F(PaneRows, EachGapIsOneRowBetweenTheMappingsRows) {
    struct Step {
        const char* name;
        Address from;
        std::int64_t rows;
        Address to;
        bool gap;
    };
    const Step steps[] = {
        {"last row of the first mapping, down", page(2) - ROW, 1, page(2), true},
        {"the gap row, down: the no-access page", page(2), 1, page(3), false},
        {"two rows down from the last row", page(2) - ROW, 2, page(3), false},
        {"the no-access page, up: the gap row", page(3), -1, page(2), true},
        {"the gap row, up: the last row before it", page(2), -1, page(2) - ROW, false},
        {"across the wide gap in two rows", page(7) - ROW, 2, page(40), false},
        {"a point inside a gap stands for its row", page(20) + 0x123, 1, page(40), false},
        {"up from the late mapping: the wide gap", page(40), -1, page(7), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A gap counts as one row however wide it is: from page(7) - 16 the first step lands on
        // the gap's row at page(7), the second on page(40).
        const Address to = rowsAway(pane, step.from, step.rows, ROW);
        EXPECT_EQ(to, step.to);
        const PaneRow row = paneRowAt(pane, to);
        EXPECT_EQ(row.gap, step.gap);
    }
    // An address inside a gap resolves to the row of the whole gap, which starts at its first
    // unmapped byte. gapLast is the last unmapped byte, not one past it.
    const PaneRow wide = paneRowAt(pane, page(20));
    EXPECT_EQ(wide.address, page(7));
    EXPECT_EQ(wide.gapLast, page(40) - 1);
}

TEST_F(PaneRows, TheGapRowShowsItsRangeAsUnmapped) {
    const PaneGeometry geometry = computeMetrics(Rect{0, 0, 7, 13}, 7 * 120, test::layoutOf(1, 6));
    ComposedRow row;
    composeGapRow(geometry, page(7), page(40) - 1, false, row);
    EXPECT_EQ(test::textsOf(row, RunKind::Offset), hex(page(7)) + " ");
    const std::string text = test::textsOf(row, RunKind::GapText);
    // 12 digits, a dash, 12 digits and the 9 characters of " unmapped" make 34.
    EXPECT_EQ(text.substr(0, 34), hex(page(7)) + "-" + hex(page(40) - 1) + " unmapped");
    EXPECT_EQ(test::slotsOf(row, RunKind::GapText), "2") << "a band in the character column's colours";
    EXPECT_EQ(text.size(), 120U - 13U)
        << "up to the right edge: 120 cells less the offset's 12 digits and space";
}

TEST_F(PaneRows, TheScrollBarCountsMappedBytesAndOneUnitPerGap) {
    // The child's mappings as /proc lists them: bytes, and 16 for each gap.
    Size line = 0;
    Size lateMappingAt = 0;
    const std::vector<test::MapsEntry> maps = test::mapsOf(child.process->pid());
    for (std::size_t index = 0; index < maps.size(); ++index) {
        // Mappings that touch add nothing between them; only a real hole adds 16 bytes, which is
        // one scroll unit.
        if (index > 0 && maps[index].start > maps[index - 1].end) {
            line += 16;
        }
        // Taken after the gap's 16 and before this mapping's own bytes, so it is the position of
        // the mapping's first byte.
        if (maps[index].start == page(40)) {
            lateMappingAt = line;
        }
        line += maps[index].end - maps[index].start;
    }
    ASSERT_NE(lateMappingAt, 0U);
    pane.setRange(false, 0, 0);
    pane.setTop(page(40));
    EXPECT_EQ(view.log(), (std::vector<std::string>{"range " + std::to_string(line / 16),
                                                    "position " + std::to_string(lateMappingAt / 16)}));
    EXPECT_EQ(pane.scrollPositionOf(page(7)) - pane.scrollPositionOf(page(7) - 16), 1U);
    EXPECT_EQ(pane.scrollPositionOf(page(40)) - pane.scrollPositionOf(page(7)), 1U)
        << "the wide gap counts as one unit";
    EXPECT_EQ(rowAtScrollPosition(pane, lateMappingAt / 16 + 3, ROW), page(40) + 3 * 16);
}

TEST_F(PaneRows, TheCaretAndThePointerStepOverGaps) {
    const CaretView caret{page(2) - ROW, ROW, 4};
    struct Case {
        const char* name;
        CaretMove move;
        Address from;
        Address to;
    };
    // In the last case the caret counts as standing at page(40), the first address beyond the gap,
    // so one step right ends at page(40) + 1.
    const Case cases[] = {
        {"right past the first mapping's end", CaretMove::Right, page(2) - 1, page(3)},
        {"left back over the gap", CaretMove::Left, page(3), page(2) - 1},
        {"down skips the gap row, keeps the column", CaretMove::Down, page(2) - ROW + 5, page(3) + 5},
        {"up skips it too", CaretMove::Up, page(3) + 5, page(2) - ROW + 5},
        {"down over the wide gap", CaretMove::Down, page(7) - ROW + 2, page(40) + 2},
        {"a caret in a gap goes on from beyond it", CaretMove::Right, page(20), page(40) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caretTargetInRows(pane, c.move, c.from, caret), c.to);
    }
    // Four rows are visible. With page(40) as the last of them, the gap row and two data rows
    // stand above it, so the top becomes page(7) - 32.
    EXPECT_EQ(topFollowingInRows(pane, CaretMove::Down, page(7) - ROW + 2, page(40) + 2,
                                 CaretView{page(7) - 4 * ROW, ROW, 4}),
              rowsAway(pane, page(40), -3, ROW))
        << "the top moves just enough to show the caret's row";

    // 69 cells: 5 for the offset, then 16 bytes with 3 hex cells and 1 character cell each.
    PaneGeometry geometry = computeMetrics(Rect{0, 0, 7, 13}, 7 * 69, test::layoutOf(1));
    ASSERT_EQ(geometry.bytesPerRow, ROW);
    const int hexX = geometry.metrics.hexColumnX;
    EXPECT_EQ(hitTestRows(geometry, pane, page(2) - ROW, hexX + 1, 13 + 6), page(2)) << "the gap row";
    // Five bytes of three 7-pixel cells and one pixel more is column 5; y = 32 falls in the third
    // row of 13 pixels.
    EXPECT_EQ(hitTestRows(geometry, pane, page(2) - ROW, hexX + 3 * 7 * 5 + 1, 2 * 13 + 6), page(3) + 5)
        << "the row below the gap";
}

} // namespace
} // namespace tav
