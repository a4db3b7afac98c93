/*
 * Walks the explorer through the live /proc, with a child process that the fixture starts, and
 * compares the rows and the shared pick_ with what that child reports. SetUp already activates the
 * child's row, so a test body begins at the objects level. From there the tests mostly find rows
 * by their text, because the ids and addresses of a real system are not known beforehand.
 */
#include "dialogs/explorer_walk.h"
#include "dialogs/process_explorer.h"

#include "source/proc_tool_help.h"
#include "tests/support/child_process.h"
#include "tests/support/listed_child.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tav {
namespace {

constexpr std::size_t MAPPED_SIZE = test::LISTED_MAPPING_SIZE;

// The explorer over the real /proc, walking into a child that has three
// threads, a malloc block and a mapped file, as a user tapping would.
class LiveExplorer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string mappedPath = folder_.writeFile("explorer-mapped.bin", test::countingBytes(MAPPED_SIZE));
        child_ = test::startListedChild(mappedPath);
        ASSERT_TRUE(child_->started());
        explorer_.open();
        // Column 1 is the PID. Several processes may share a name, but no two running ones share
        // an id.
        ASSERT_TRUE(activateWhere(1, std::to_string(child_->pid())));
    }

    // Takes the first row whose text matches exactly. It returns straight after activate, so the
    // loop never goes on over a list that the activation may have refilled.
    bool activateWhere(std::size_t column, const std::string& text) {
        const std::vector<ListRow>& rows = explorer_.rows();
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (rows[index].columns[column] == text) {
                return explorer_.activate(index);
            }
        }
        ADD_FAILURE() << "no row with " << text << " in column " << column;
        return false;
    }

    // A missing row gives "none", so an EXPECT_EQ with "0" passes only when the row is there and
    // its count is zero.
    [[nodiscard]] std::string countOf(const std::string& word) const {
        for (const ListRow& row : explorer_.rows()) {
            if (row.columns[0] == word) {
                return row.columns[1];
            }
        }
        return "none";
    }

    // Members are destroyed in reverse order: explorer_ goes before the toolHelp_ and pick_ it was
    // built on, and child_ before the folder with the file it maps.
    test::TemporaryFolder folder_;
    std::unique_ptr<test::ChildProcess> child_;
    ProcToolHelp toolHelp_;
    ProcessPick pick_;
    ProcessExplorer explorer_{toolHelp_, pick_};
};

TEST_F(LiveExplorer, PickingTheChildStoresItsIdNameAndBase) {
    EXPECT_EQ(pick_.processId, child_->pid());
    EXPECT_FALSE(pick_.processName.empty());
    EXPECT_NE(pick_.memoryBase, 0u);
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Objects);
    EXPECT_EQ(countOf("Threads"), "3");
    EXPECT_NE(countOf("Modules"), "0");
    EXPECT_NE(countOf("Heaps"), "0");
}

TEST_F(LiveExplorer, PickingTheMappedFileOpensAtItsBase) {
    ASSERT_TRUE(activateWhere(0, "Modules"));
    ASSERT_TRUE(activateWhere(0, "explorer-mapped.bin"));
    // Report 1 is the address of the child's mapping; report 0, used in the heap test, is that of
    // its malloc block.
    Address mapped = child_->report(1);
    EXPECT_EQ(pick_.goToAddress, mapped);
    ProcessOpenPlace place = processOpenPlace(pick_);
    EXPECT_EQ(place.baseAddress, pick_.memoryBase + PROCESS_CODE_OFFSET);
    EXPECT_EQ(place.topAddress, mapped);
    EXPECT_EQ(explorer_.pathText(), pick_.processName + "/Modules/explorer-mapped.bin");
    // The row shows the whole mapping.
    for (const ListRow& row : explorer_.rows()) {
        if (row.columns[0] == "explorer-mapped.bin") {
            EXPECT_EQ(row.columns[2], "12288 B");
        }
    }
}

TEST_F(LiveExplorer, TheHeapHoldingTheBlockListsItWithItsSize) {
    ASSERT_TRUE(activateWhere(0, "Heaps"));
    Address block = child_->report(0);
    std::vector<HeapEntry> heaps = toolHelp_.heaps(child_->pid());
    auto holding = std::find_if(heaps.begin(), heaps.end(), [block](const HeapEntry& heap) {
        // The range is half open: a block at heapId itself belongs to the heap, one at heapId +
        // size does not.
        return heap.heapId <= block && block < heap.heapId + heap.size;
    });
    ASSERT_NE(holding, heaps.end());
    ASSERT_TRUE(activateWhere(0, hexColumnText(holding->heapId)));
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Blocks);
    EXPECT_EQ(pick_.heapId, holding->heapId);
    ASSERT_TRUE(activateWhere(0, hexColumnText(block)));
    EXPECT_EQ(pick_.goToAddress, block);
    for (const ListRow& row : explorer_.rows()) {
        if (row.columns[0] == hexColumnText(block)) {
            EXPECT_EQ(row.columns[1], "1000 B");
            EXPECT_EQ(row.columns[2], "1");
        }
    }
}

TEST_F(LiveExplorer, ThreadsLevelListsTheThreeThreads) {
    ASSERT_TRUE(activateWhere(0, "Threads"));
    EXPECT_EQ(explorer_.rows().size(), 4u);                                   // ".." and three threads
    // On Linux the main thread's id equals the process id, so it stands in the first row after
    // "..".
    EXPECT_EQ(explorer_.rows()[1].columns[0], std::to_string(child_->pid())); // thread ids in decimal
}

TEST_F(LiveExplorer, AProcessThatExitsLeavesItsLevelsEmpty) {
    child_->stop();
    // The counts change only when fill reads the system again. The level follows the path, which
    // still names the process, so it stays at Objects.
    explorer_.fill();
    ASSERT_EQ(explorer_.level(), ExplorerLevel::Objects);
    EXPECT_EQ(countOf("Modules"), "0");
    EXPECT_EQ(countOf("Threads"), "0");
    EXPECT_EQ(countOf("Heaps"), "0");
    EXPECT_TRUE(explorer_.activate(2)); // Threads: only ".." is left
    EXPECT_EQ(explorer_.rows().size(), 1u);
}

} // namespace
} // namespace tav
