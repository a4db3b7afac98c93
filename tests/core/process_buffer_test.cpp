// A buffer on a live child process: reading through the overlay, and the
// commit that writes the patches into the process.

#include "core/buffer_pane.h"

#include "tests/support/child_process.h"
#include "tests/support/memory_layout.h"
#include "tests/support/proc_maps.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstring>

namespace tav {
namespace {

using test::LayoutChild;
using test::startLayoutChild;

const std::vector<Byte> PATCH = {0xDE, 0xAD, 0xBE, 0xEF};

class ProcessBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        child = startLayoutChild();
        ASSERT_TRUE(child.process->started());
        ASSERT_TRUE(buffer.open(openProcessSource(child.process->pid()), "layout")) << buffer.lastError();
        buffer.setRange(false, 0, 0);
        const std::vector<test::MapsEntry> maps = test::mapsOf(child.process->pid());
        ASSERT_FALSE(maps.empty());
        lowest = maps.front().start;
        highestEnd = maps.back().end;
    }

    [[nodiscard]] std::vector<Byte> shown(Address address, Size length) const {
        std::vector<Byte> bytes(length);
        bytes.resize(buffer.read(address, length, bytes.data()));
        return bytes;
    }

    LayoutChild child;
    BufferPane buffer;
    // The child's address space as /proc/PID/maps lists it.
    Address lowest = 0;
    Address highestEnd = 0;
};

TEST_F(ProcessBuffer, OpensOverTheWholeAddressSpace) {
    EXPECT_TRUE(buffer.isProcess());
    EXPECT_FALSE(buffer.isFile());
    EXPECT_EQ(buffer.processId(), child.process->pid());
    EXPECT_EQ(buffer.baseAddress, lowest);
    EXPECT_EQ(buffer.size, highestEnd - lowest);
    EXPECT_EQ(buffer.displayName(false), "layout");
    EXPECT_EQ(shown(child.base, 4 * child.page).size(), 3 * child.page)
        << "the count stops at the unmapped page";
}

TEST_F(ProcessBuffer, CommitWritesWhatItCanAndKeepsTheRest) {
    ASSERT_TRUE(buffer.addPatch(child.readOnly() + 16, 4, PATCH.data()));
    ASSERT_TRUE(buffer.addPatch(child.unmapped() + 8, 4, PATCH.data()));
    ASSERT_TRUE(buffer.addPatch(child.readWrite() + 8, 4, PATCH.data()));
    const Size sizeBefore = buffer.size;

    EXPECT_FALSE(buffer.patchProcess()) << "the write into the unmapped page fails";
    EXPECT_FALSE(buffer.lastError().empty());
    ASSERT_EQ(buffer.patches().count(), 1U);
    EXPECT_EQ(buffer.patches().newest().address, child.unmapped() + 8) << "only the unwritten patch stays";
    EXPECT_EQ(buffer.size, sizeBefore);

    for (Address address : {child.readOnly() + 16, child.readWrite() + 8}) {
        SCOPED_TRACE(address - child.base);
        const auto inChild = child.process->memoryInChild(address, 4);
        ASSERT_TRUE(inChild.has_value());
        EXPECT_EQ(*inChild, PATCH) << "the child sees its memory changed";
        EXPECT_EQ(shown(address, 4), PATCH);
    }

    ASSERT_TRUE(buffer.undo());
    EXPECT_TRUE(buffer.patchProcess()) << "nothing left to write";
    EXPECT_FALSE(buffer.hasPatches());
}

TEST_F(ProcessBuffer, ACancelledCommitPutsBackWhatItWrote) {
    const auto held = child.process->memoryInChild(child.readWrite() + 8, 4);
    ASSERT_TRUE(held.has_value());
    ASSERT_NE(*held, PATCH);
    ASSERT_TRUE(buffer.addPatch(child.readWrite() + 8, 4, PATCH.data()));
    ASSERT_TRUE(buffer.addPatch(child.readOnly() + 16, 4, PATCH.data()));

    // Cancelled from the start: the first patch lands, the cancel is seen
    // after it, and its bytes go back.
    WorkProgress progress;
    progress.cancel();
    const EditBuffer::ProcessCommit commit = buffer.writePatchesIntoProcess(&progress);
    EXPECT_TRUE(commit.cancelled);
    EXPECT_EQ(commit.written, (std::vector<bool>{false, false}));
    EXPECT_EQ(child.process->memoryInChild(child.readWrite() + 8, 4), held);
    EXPECT_EQ(buffer.patches().count(), 2U);

    // Let run, both land and leave the list.
    const EditBuffer::ProcessCommit finished = buffer.writePatchesIntoProcess(nullptr);
    EXPECT_FALSE(finished.cancelled);
    EXPECT_TRUE(buffer.settleProcessCommit(finished));
    EXPECT_FALSE(buffer.hasPatches());
    EXPECT_EQ(child.process->memoryInChild(child.readWrite() + 8, 4), PATCH);
}

// A fill too long to keep the bytes it replaces in memory stops the commit
// before it is written: what was written before goes back, and the reason
// says which patch and why.
TEST_F(ProcessBuffer, ACommitThatCannotKeepTheReplacedBytesStops) {
    const auto held = child.process->memoryInChild(child.readWrite() + 8, 4);
    ASSERT_TRUE(held.has_value());
    ASSERT_TRUE(buffer.addPatch(child.readWrite() + 8, 4, PATCH.data()));
    const Byte pattern = 0x55;
    ASSERT_TRUE(buffer.addFill(child.readOnly(), Size{1} << 62, &pattern, 1));

    WorkProgress progress;
    const EditBuffer::ProcessCommit commit = buffer.writePatchesIntoProcess(&progress);
    char address[24];
    std::snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(child.readOnly()));
    EXPECT_EQ(commit.firstError, std::string("Cannot keep the bytes that the patch at ") + address +
                                     " replaces: Cannot allocate memory");
    EXPECT_FALSE(commit.cancelled);
    EXPECT_EQ(commit.written, (std::vector<bool>{false, false}));
    EXPECT_TRUE(commit.rollbackError.empty());
    EXPECT_EQ(child.process->memoryInChild(child.readWrite() + 8, 4), held);
    EXPECT_FALSE(buffer.settleProcessCommit(commit));
    EXPECT_EQ(buffer.patches().count(), 2U);
    EXPECT_EQ(buffer.lastError(), commit.firstError);
}

// A cancel is seen inside one long fill, a piece after it began, not only
// once the whole fill is written; what landed goes back.
TEST(ProcessCommit, ACancelIsSeenInsideOneLongFill) {
    constexpr Size LENGTH = Size{16} << 20;
    test::ChildProcess child([] {
        void* mapped = ::mmap(nullptr, LENGTH, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return std::vector<std::uint64_t>{0};
        }
        std::memset(mapped, 0x11, LENGTH);
        return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(mapped)};
    });
    ASSERT_TRUE(child.started());
    const Address mapped = child.report(0);
    ASSERT_NE(mapped, 0u);
    BufferPane buffer;
    ASSERT_TRUE(buffer.open(openProcessSource(child.pid()), "child")) << buffer.lastError();
    const Byte pattern = 0x77;
    ASSERT_TRUE(buffer.addFill(mapped, LENGTH, &pattern, 1));

    WorkProgress progress;
    progress.cancel();
    const EditBuffer::ProcessCommit commit = buffer.writePatchesIntoProcess(&progress);
    EXPECT_TRUE(commit.cancelled);
    EXPECT_EQ(commit.written, std::vector<bool>{false});
    EXPECT_GT(progress.done(), 0u);
    EXPECT_LT(progress.done(), LENGTH) << "the cancel waited for the whole fill";
    const std::vector<std::uint8_t> before{0x11};
    EXPECT_EQ(child.memoryInChild(mapped, 1), before);
    EXPECT_EQ(child.memoryInChild(mapped + LENGTH - 1, 1), before);
}

// A patch typed above the first row starts below the base; when its write
// fails it stays, and the size rebuilt for the kept patches must grow the
// way adding it did (not by address - base, which wraps to nearly 2^64).
TEST_F(ProcessBuffer, FailedPatchBelowTheBaseKeepsTheSize) {
    ASSERT_GT(child.base, 16U);
    ASSERT_TRUE(buffer.addPatch(8, 4, PATCH.data())); // page 0 is never mapped
    ASSERT_TRUE(buffer.addPatch(child.readWrite(), 4, PATCH.data()));
    const Size sizeBefore = buffer.size;
    EXPECT_EQ(sizeBefore, highestEnd - lowest);

    EXPECT_FALSE(buffer.patchProcess());
    ASSERT_EQ(buffer.patches().count(), 1U);
    EXPECT_EQ(buffer.patches().newest().address, 8U);
    EXPECT_EQ(buffer.size, sizeBefore);
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.size, sizeBefore);
}

TEST_F(ProcessBuffer, OverlappingPatchesLandOldestFirst) {
    ASSERT_TRUE(buffer.addPatch(child.readOnly(), 4, PATCH.data()));
    const Byte newer[2] = {0x11, 0x22};
    ASSERT_TRUE(buffer.addPatch(child.readOnly() + 1, 2, newer));
    ASSERT_TRUE(buffer.patchProcess()) << buffer.lastError();
    const auto inChild = child.process->memoryInChild(child.readOnly(), 4);
    ASSERT_TRUE(inChild.has_value());
    EXPECT_EQ(*inChild, (std::vector<Byte>{0xDE, 0x11, 0x22, 0xEF}));
}

// A fill keeps its pattern only; the commit writes it out over the whole
// range, or keeps it when the range runs into the unmapped page.
TEST_F(ProcessBuffer, FillIsWrittenOutFromItsPattern) {
    const Byte pattern[3] = {0x5A, 0xA5, 0x3C};
    const Size length = 2 * child.page - 8; // the pages the child can read back
    ASSERT_TRUE(buffer.addFill(child.readWrite() + 4, length, pattern, 3));
    ASSERT_TRUE(buffer.patchProcess()) << buffer.lastError();
    const auto inChild = child.process->memoryInChild(child.readWrite() + 4, length);
    ASSERT_TRUE(inChild.has_value());
    std::vector<Byte> expected(length);
    for (Size index = 0; index < length; ++index) {
        expected[index] = pattern[index % 3]; // the byte index bytes into the fill
    }
    EXPECT_EQ(*inChild, expected);

    ASSERT_TRUE(buffer.addFill(child.noAccess(), 2 * child.page, pattern, 3));
    EXPECT_FALSE(buffer.patchProcess());
    ASSERT_EQ(buffer.patches().count(), 1U) << "the fill into the unmapped page stays";
    EXPECT_EQ(buffer.patches().newest().bytes.size(), 3U);
}

// The older patch runs into the unmapped page, so its write lands only in
// part; the newer one over its first byte is written whole. Both must stay,
// or the list would show the older byte where the process holds the newer.
TEST_F(ProcessBuffer, WrittenPatchOverAFailedOneStaysWithIt) {
    const Address straddling = child.unmapped() - 2;
    ASSERT_TRUE(buffer.addPatch(straddling, 4, PATCH.data()));
    const Byte newer = 0x11;
    ASSERT_TRUE(buffer.addPatch(straddling, 1, &newer));
    ASSERT_TRUE(buffer.addPatch(child.readWrite(), 4, PATCH.data())); // apart from both: leaves the list

    EXPECT_FALSE(buffer.patchProcess());
    ASSERT_EQ(buffer.patches().count(), 2U);
    EXPECT_EQ(buffer.patches().newest().address, straddling);
    EXPECT_EQ(buffer.patches().newest().length, 1U);

    EditBuffer fresh;
    ASSERT_TRUE(fresh.open(openProcessSource(child.process->pid()), "layout")) << fresh.lastError();
    std::vector<Byte> inProcess(2);
    ASSERT_EQ(fresh.read(straddling, 2, inProcess.data()), 2U);
    EXPECT_EQ(inProcess, (std::vector<Byte>{0x11, 0xAD})) << "the older write landed in part";
    EXPECT_EQ(shown(straddling, 2), inProcess) << "the list shows what the process holds";

    EXPECT_FALSE(buffer.patchProcess()) << "a second commit fails the same way";
    ASSERT_EQ(fresh.read(straddling, 2, inProcess.data()), 2U);
    EXPECT_EQ(inProcess, (std::vector<Byte>{0x11, 0xAD})) << "and writes the patches in their order";
}

TEST_F(ProcessBuffer, ExitedProcessReadsNothingAndTheCommitKeepsThePatches) {
    ASSERT_EQ(child.process->stop(), 0);
    EXPECT_EQ(shown(child.readWrite(), 64).size(), 0U);
    ASSERT_TRUE(buffer.addPatch(child.readWrite(), 4, PATCH.data()));
    ASSERT_TRUE(buffer.addPatch(child.readOnly(), 4, PATCH.data()));
    EXPECT_EQ(shown(child.readWrite(), 8), (std::vector<Byte>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_FALSE(buffer.patchProcess());
    EXPECT_EQ(buffer.lastError(), std::strerror(ESRCH));
    EXPECT_EQ(buffer.patches().count(), 2U);
}

TEST_F(ProcessBuffer, FailedOpenLeavesTheProcessBuffer) {
    ASSERT_TRUE(buffer.addPatch(child.readWrite(), 4, PATCH.data()));
    EXPECT_FALSE(buffer.open(openProcessSource(0x3FFFFFFF), "nobody"));
    EXPECT_FALSE(buffer.open(openFileSource("/nonexistent/file"), "/nonexistent/file"));
    EXPECT_EQ(buffer.processId(), child.process->pid());
    EXPECT_EQ(buffer.name, "layout");
    EXPECT_EQ(buffer.patches().count(), 1U);
}

TEST(CommitOnWrongKind, ProcessCommitRefusesOtherBuffersAndKeepsThePatches) {
    test::TemporaryFolder folder;
    EditBuffer file;
    const std::string path = folder.writeFile("f", "abcd");
    ASSERT_TRUE(file.open(openFileSource(path), path));
    EditBuffer empty;
    for (EditBuffer* buffer : {&file, &empty}) {
        ASSERT_TRUE(buffer->addPatch(0, 4, PATCH.data()));
        EXPECT_FALSE(buffer->patchProcess());
        EXPECT_EQ(buffer->patches().count(), 1U);
        EXPECT_EQ(buffer->processId(), -1);
    }
}

TEST(DisplayName, LastComponentOrTheWholeName) {
    test::TemporaryFolder folder;
    const std::string path = folder.writeFile("name.bin", "x");
    EditBuffer buffer;
    EXPECT_EQ(buffer.displayName(false), "");
    ASSERT_TRUE(buffer.open(openFileSource(path), path));
    EXPECT_EQ(buffer.displayName(false), "name.bin");
    EXPECT_EQ(buffer.displayName(true), path);
    buffer.name = "firefox";
    EXPECT_EQ(buffer.displayName(false), "firefox");
    buffer.name = "folder/";
    EXPECT_EQ(buffer.displayName(false), "");
}

} // namespace
} // namespace tav
