// What a buffer tells a reader that kept its change count: the ranges each
// edit, undo and redo touched, and "everything" after a change as a whole.

#include "core/edit_buffer.h"
#include "source/source_opening.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// Returns the ranges in the order the buffer reports them. When the buffer no longer knows them,
// it returns one impossible range, the last address with length 0, so that "everything" cannot be
// mistaken for the empty list that means "nothing".
std::vector<std::pair<Address, Size>> rangesSince(const EditBuffer& buffer, std::uint64_t since) {
    std::vector<ChangedRange> ranges;
    if (!buffer.changesSince(since, ranges)) {
        return {{~Address{0}, 0}}; // not known: everything
    }
    std::vector<std::pair<Address, Size>> result;
    for (const ChangedRange& range : ranges) {
        result.emplace_back(range.address, range.length);
    }
    return result;
}

using Ranges = std::vector<std::pair<Address, Size>>;
const Ranges EVERYTHING{{~Address{0}, 0}};

TEST(ChangeLog, EditsUndoAndRedoNameTheirRangesAndWholeChangesNameNone) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("a.bin", countingBytes(64));
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(path), path));
    const Byte bytes[] = {1, 2, 3, 4};

    std::uint64_t mark = buffer.changeCount();
    ASSERT_TRUE(buffer.addPatch(8, 4, bytes));
    // The pattern is one byte long, and the final true joins the fill to the patch before it, so a
    // single undo takes back both.
    ASSERT_TRUE(buffer.addFill(20, 10, bytes, 1, true));
    EXPECT_EQ(rangesSince(buffer, mark), (Ranges{{8, 4}, {20, 10}}));
    EXPECT_EQ(rangesSince(buffer, buffer.changeCount()), Ranges{}) << "nothing since now";

    mark = buffer.changeCount();
    ASSERT_TRUE(buffer.undo()); // both: the fill was joined to the patch
    // Undo works from the newest edit back, so the fill's range comes first; redo below reports
    // them in the order they were made.
    EXPECT_EQ(rangesSince(buffer, mark), (Ranges{{20, 10}, {8, 4}}));
    mark = buffer.changeCount();
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(rangesSince(buffer, mark), (Ranges{{8, 4}, {20, 10}}));

    mark = buffer.changeCount();
    // From here on the buffer changes as a whole, by undoing everything and then by opening a
    // file, and names no single ranges even though few bytes differ.
    ASSERT_TRUE(buffer.undoAll());
    EXPECT_EQ(rangesSince(buffer, mark), EVERYTHING);
    mark = buffer.changeCount();
    ASSERT_TRUE(buffer.open(openFileSource(path), path));
    EXPECT_EQ(rangesSince(buffer, mark), EVERYTHING);
    EXPECT_EQ(rangesSince(buffer, buffer.changeCount() + 1), EVERYTHING) << "a count from another buffer";
}

// The log reaches back only so far. The test sets no exact limit, only that 5000 edits are too
// many while the last three are still known.
TEST(ChangeLog, TooManyChangesAgoAreNoLongerKnown) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("a.bin", countingBytes(64));
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(path), path));
    const std::uint64_t mark = buffer.changeCount();
    const Byte byte = 7;
    for (int i = 0; i < 5000; ++i) {
        // The remainder keeps each patch inside the 64 bytes of the file, so the size never
        // changes.
        ASSERT_TRUE(buffer.addPatch(static_cast<Address>(i % 64), 1, &byte));
    }
    EXPECT_EQ(rangesSince(buffer, mark), EVERYTHING);
    // Each patch raises the count by one, so going back 3 yields the patches at 5, 6 and 7 (4997
    // to 4999 modulo 64).
    EXPECT_EQ(rangesSince(buffer, buffer.changeCount() - 3).size(), 3u);
}

} // namespace
} // namespace tav::test
