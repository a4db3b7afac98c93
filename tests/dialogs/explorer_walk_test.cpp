/*
 * Walks typed paths through a fixed process table and checks where each walk ends.
 * walkExplorerPath takes a path one component at a time, matches it against the first column of
 * the rows listed at that level and goes on from the row found. It returns the level, the rows and
 * the path texts, and writes the chosen process and address into the ProcessPick. A component that
 * matches no row stops the walk at the level reached.
 */
#include "dialogs/explorer_walk.h"

#include "tests/dialogs/fake_tool_help.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(ExplorerWalk, ReachesTheLevelAUserTappingThePathWouldReach) {
    struct Case {
        const char* path;
        ExplorerLevel level;
        // explorerPath names the list shown and pathText adds the row chosen in it, so the two
        // differ only where the path ends in a leaf, here a module or a block.
        const char* explorerPath;
        const char* pathText;
        std::size_t rowCount;
        Address goToAddress;
    };
    // Below the process list, a count is one more than the entries in the sample: three blocks
    // give 4. The sample holds four threads, but one belongs to process 0x4444 and is left out, so
    // that list gives 4 as well. The address stays 0 until a module, heap or block is chosen.
    const Case cases[] = {
        {"", ExplorerLevel::Processes, "", "", 2, 0},
        {"bash", ExplorerLevel::Objects, "bash/", "bash/", 4, 0},
        {"bash/", ExplorerLevel::Objects, "bash/", "bash/", 4, 0},
        {"bash/Modules/", ExplorerLevel::Modules, "bash/Modules/", "bash/Modules/", 3, 0},
        {"bash/Modules/libc.so.6", ExplorerLevel::Modules, "bash/Modules/", "bash/Modules/libc.so.6", 3,
         0x7F1E2E5D2000},
        {"bash/Threads/", ExplorerLevel::Threads, "bash/Threads/", "bash/Threads/", 4, 0},
        {"bash/Heaps/", ExplorerLevel::Heaps, "bash/Heaps/", "bash/Heaps/", 3, 0},
        {"bash/Heaps/55D0C4B9E000/", ExplorerLevel::Blocks, "bash/Heaps/55D0C4B9E000/",
         "bash/Heaps/55D0C4B9E000/", 4, 0x55D0C4B9E000},
        {"bash/Heaps/55D0C4B9E000/55D0C4B9E2A0", ExplorerLevel::Blocks, "bash/Heaps/55D0C4B9E000/",
         "bash/Heaps/55D0C4B9E000/55D0C4B9E2A0", 4, 0x55D0C4B9E2A0},
        {"bash/Modules/../Heaps/", ExplorerLevel::Heaps, "bash/Heaps/", "bash/Heaps/", 3, 0},
        {"//bash//Modules", ExplorerLevel::Modules, "bash/Modules/", "bash/Modules/", 3, 0},
        {"bash/..", ExplorerLevel::Processes, "", "", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::FakeToolHelp system = test::sampleSystem();
        ProcessPick pick;
        ExplorerWalkResult result = walkExplorerPath(system, pick, c.path);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.level, c.level);
        EXPECT_EQ(result.headers, explorerHeaders(c.level));
        EXPECT_EQ(result.explorerPath, c.explorerPath);
        EXPECT_EQ(result.pathText, c.pathText);
        EXPECT_EQ(result.rows.size(), c.rowCount);
        EXPECT_EQ(pick.goToAddress, c.goToAddress);
        // An empty path text means the process list, where the pick's process is not checked.
        if (*c.explorerPath != '\0') {
            EXPECT_EQ(pick.processName, "bash");
            EXPECT_EQ(pick.processId, 0x1A2B);
            EXPECT_EQ(pick.memoryBase, 0x55D0C3A4B000u);
        }
    }
}

TEST(ExplorerWalk, NamesTheComponentThatMatchedNoRow) {
    struct Case {
        const char* path;
        const char* failedComponent;
        ExplorerLevel stoppedAt;
    };
    const Case cases[] = {
        {"zsh/", "zsh", ExplorerLevel::Processes},
        {"bash/Stacks/", "Stacks", ExplorerLevel::Objects},
        {"bash/Modules/libc.so", "libc.so", ExplorerLevel::Modules},        // exact match only
        {"bash/Heaps/55d0c4b9e000/", "55d0c4b9e000", ExplorerLevel::Heaps}, // hex as listed, upper case
        {"bash/Modules/libc.so.6/more", "more", ExplorerLevel::Modules},    // nothing below a leaf
        {"00001A2B/", "00001A2B", ExplorerLevel::Processes},                // the first column, not the PID
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::FakeToolHelp system = test::sampleSystem();
        ProcessPick pick;
        ExplorerWalkResult result = walkExplorerPath(system, pick, c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failedComponent, c.failedComponent);
        EXPECT_NE(result.error.find(c.failedComponent), std::string::npos) << result.error;
        EXPECT_EQ(result.level, c.stoppedAt);
    }
}

// The second bash is appended, so finding its id 0x2000 in pick would mean that a later match had
// replaced the first.
TEST(ExplorerWalk, DuplicateNamesTakeTheFirstListed) {
    test::FakeToolHelp system = test::sampleSystem();
    system.processList.push_back({"bash", 0x2000, 0x10000});
    ProcessPick pick;
    ASSERT_TRUE(walkExplorerPath(system, pick, "bash/").ok);
    EXPECT_EQ(pick.processId, 0x1A2B);
}

} // namespace
} // namespace tav
