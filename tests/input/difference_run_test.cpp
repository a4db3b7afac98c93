// The bounds of a run of differing bytes: where it ends going up and where
// it starts going down, across the 64 KiB reads, at the data's ends and
// where one buffer is longer than the other.
#include "input/difference_run.h"

#include "core/buffer_snapshot.h"
#include "core/edit_buffer.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;
constexpr Size CHUNK = Size{64} << 10;

class DifferenceRunTest : public testing::Test {
protected:
    void open(EditBuffer& buffer, const Bytes& data, Address placement = 0) {
        const std::string path = folder_.writeFile("data" + std::to_string(files_++), data);
        ASSERT_TRUE(buffer.open(openFileSource(path), path, placement)) << buffer.lastError();
    }
    // A copy of bytes whose [from, to) are flipped.
    [[nodiscard]] static Bytes flipped(Bytes bytes, Size from, Size to) {
        for (Size i = from; i < to; ++i) {
            bytes[i] = static_cast<Byte>(~bytes[i]);
        }
        return bytes;
    }

    EditBuffer upper;
    EditBuffer lower;

private:
    test::TemporaryFolder folder_;
    int files_ = 0;
};

TEST_F(DifferenceRunTest, RunsEndAndStartWhereTheBytesAgree) {
    const Bytes zeros(3 * CHUNK, 0);
    struct Case {
        const char* name;
        Size from; // the flipped run [from, to)
        Size to;
    };
    for (const Case& run : {
             Case{"one byte", 100, 101},
             Case{"at the first byte", 0, 40},
             Case{"across a read's end", CHUNK - 3, CHUNK + 5},
             Case{"longer than a read", 10, 2 * CHUNK + 10},
             Case{"up to the last byte", 3 * CHUNK - 7, 3 * CHUNK},
         }) {
        SCOPED_TRACE(run.name);
        open(upper, zeros);
        open(lower, flipped(zeros, run.from, run.to));
        for (const Address inside : {run.from, (run.from + run.to) / 2, run.to - 1}) {
            EXPECT_EQ(differingRunEnd(BufferSnapshot(upper), BufferSnapshot(lower), inside), run.to);
            EXPECT_EQ(differingRunStart(BufferSnapshot(upper), BufferSnapshot(lower), inside), run.from);
        }
        // An address where they agree is its own end and its own start,
        // also right above the run.
        const Address outside = run.to < zeros.size() ? run.to : run.from - 1;
        EXPECT_EQ(differingRunEnd(BufferSnapshot(upper), BufferSnapshot(lower), outside), outside);
        EXPECT_EQ(differingRunStart(BufferSnapshot(upper), BufferSnapshot(lower), outside), outside);
    }
}

// Past the shorter buffer's end the longer one's bytes differ up to its own
// end; past both ends nothing differs.
TEST_F(DifferenceRunTest, TheLongerBuffersTailIsOneRun) {
    open(upper, Bytes(100, 7));
    open(lower, flipped(Bytes(160, 7), 95, 100));
    EXPECT_EQ(differingRunEnd(BufferSnapshot(upper), BufferSnapshot(lower), 95), 160U);
    EXPECT_EQ(differingRunStart(BufferSnapshot(upper), BufferSnapshot(lower), 150), 95U);
    EXPECT_EQ(differingRunEnd(BufferSnapshot(upper), BufferSnapshot(lower), 500), 500U);
}

// A file opened at an address has no data below it: against a file at 0,
// the bytes below its placement differ, and the run starts at 0.
TEST_F(DifferenceRunTest, BelowAPlacedFileTheOtherBuffersBytesDiffer) {
    open(upper, Bytes(64, 1));
    open(lower, Bytes(32, 1), 0x20);
    EXPECT_EQ(differingRunStart(BufferSnapshot(upper), BufferSnapshot(lower), 0x1F), 0U);
    EXPECT_EQ(differingRunEnd(BufferSnapshot(upper), BufferSnapshot(lower), 0), 0x20U);
    EXPECT_EQ(differingRunEnd(BufferSnapshot(upper), BufferSnapshot(lower), 0x20), 0x20U);
}

TEST_F(DifferenceRunTest, ACancelledWalkGivesItsStart) {
    const Bytes zeros(3 * CHUNK, 0);
    open(upper, zeros);
    open(lower, flipped(zeros, 0, zeros.size()));
    WorkProgress progress;
    progress.cancel();
    EXPECT_EQ(differingRunEnd(BufferSnapshot(upper), BufferSnapshot(lower), 5, &progress), 5U);
    EXPECT_EQ(differingRunStart(BufferSnapshot(upper), BufferSnapshot(lower), 2 * CHUNK + 9, &progress),
              2 * CHUNK + 9);
}

} // namespace
} // namespace tav
