/*
 * Checks the explorer's levels, rows, texts and pick against a fake system whose lists are known,
 * so whole tables can be compared. Opening a folder row extends the explorer path; the level then
 * follows from the words in that path and the level before, and its list is read anew. Activating
 * a leaf row only changes the pick and the shown path. The explorer writes to the same ProcessPick
 * that processOpenPlace turns into addresses, and the last tests call such free functions without
 * an explorer.
 */
#include "dialogs/process_explorer.h"

#include "tests/dialogs/fake_tool_help.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

using Columns = std::array<std::string, 3>;

// Leaves out kind, image and detail, so that a whole list can be compared in one assertion; tests
// look at those fields separately.
std::vector<Columns> columnsOf(const std::vector<ListRow>& rows) {
    std::vector<Columns> columns;
    for (const ListRow& row : rows) {
        columns.push_back(row.columns);
    }
    return columns;
}

// When no row matches, the result is one past the last row, an index that
// ProcessExplorer::activate refuses instead of opening some other row.
std::size_t rowNamed(const ProcessExplorer& explorer, const std::string& first) {
    const std::vector<ListRow>& rows = explorer.rows();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].columns[0] == first) {
            return index;
        }
    }
    ADD_FAILURE() << "no row " << first;
    return rows.size();
}

class ProcessExplorerTest : public ::testing::Test {
protected:
    void SetUp() override { explorer_.open(); }

    // A failed ASSERT_TRUE leaves only this helper, so the calling test runs on and may report
    // more failures that follow from the first.
    void activate(const std::string& first) { ASSERT_TRUE(explorer_.activate(rowNamed(explorer_, first))); }

    // Stands before explorer_, which is built on it and on pick_ and goes on using both: tests
    // change the lists here after construction and see the change at the next fill.
    test::FakeToolHelp system_ = test::sampleSystem();
    ProcessPick pick_;
    ProcessExplorer explorer_{system_, pick_};
};

TEST_F(ProcessExplorerTest, OpensAtTheProcessListWithoutUpRowAndOkHidden) {
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Processes);
    EXPECT_EQ(explorer_.headers(), (Columns{"Process", "PID", "Base"}));
    // PIDs are decimal and bases hex: id 0x1A2B shows as 6699, and base 0x400000 is padded to
    // 00400000. The second process is named "Heaps" on purpose for the test of level words.
    EXPECT_EQ(columnsOf(explorer_.rows()),
              (std::vector<Columns>{{"bash", "6699", "55D0C3A4B000"}, {"Heaps", "119", "00400000"}}));
    for (const ListRow& row : explorer_.rows()) {
        EXPECT_EQ(row.kind, ITEM_FOLDER);
        EXPECT_EQ(row.image, IMAGE_FOLDER);
    }
    EXPECT_EQ(explorer_.pathText(), "");
    EXPECT_FALSE(explorer_.okVisible());
}

TEST_F(ProcessExplorerTest, PickingAProcessStoresItAndListsItsObjects) {
    pick_.goToAddress = 0x1234; // left from an earlier run
    activate("bash");
    EXPECT_EQ(pick_.processName, "bash");
    EXPECT_EQ(pick_.processId, 0x1A2B);
    EXPECT_EQ(pick_.memoryBase, 0x55D0C3A4B000u);
    EXPECT_EQ(pick_.goToAddress, 0u);
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Objects);
    EXPECT_EQ(explorer_.explorerPath(), "bash/");
    EXPECT_EQ(explorer_.pathText(), "bash/");
    EXPECT_TRUE(explorer_.okVisible());
    EXPECT_EQ(explorer_.headers(), (Columns{"Objects", "Count", ""}));
    // The thread count leaves out the stray thread of another owner.
    EXPECT_EQ(columnsOf(explorer_.rows()),
              (std::vector<Columns>{
                  {"..", "", ""}, {"Modules", "2", ""}, {"Threads", "3", ""}, {"Heaps", "2", ""}}));
    EXPECT_EQ(explorer_.rows()[0].kind, ITEM_UP);
    EXPECT_EQ(explorer_.rows()[0].image, IMAGE_FOLDER);
    // OK here opens at the base: nothing to go to.
    ProcessOpenPlace place = processOpenPlace(pick_);
    // The base moves on by 0x1000, from 55D0C3A4B000 to 55D0C3A4C000. A goToAddress of 0 means
    // none is set, so the top falls back to the base.
    EXPECT_EQ(place.baseAddress, 0x55D0C3A4C000u);
    EXPECT_EQ(place.topAddress, place.baseAddress);
}

TEST_F(ProcessExplorerTest, PickingAModuleGoesPastItsHeaderPageAndUpClearsIt) {
    activate("bash");
    activate("Modules");
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Modules);
    EXPECT_EQ(explorer_.headers(), (Columns{"Module", "Address", "Size"}));
    EXPECT_EQ(columnsOf(explorer_.rows()), (std::vector<Columns>{{"..", "", ""},
                                                                 {"bash", "55D0C3A4B000", "1.38 M"},
                                                                 {"libc.so.6", "7F1E2E5D2000", "1.83 M"}}));
    EXPECT_EQ(explorer_.rows()[1].kind, ITEM_FILE);
    EXPECT_EQ(explorer_.rows()[1].image, IMAGE_DOCUMENT);
    EXPECT_EQ(explorer_.rows()[2].detail, "/usr/lib/libc.so.6") << "each module's path";

    int callsBefore = system_.calls;
    activate("libc.so.6");
    EXPECT_EQ(pick_.goToAddress, 0x7F1E2E5D2000u) << "a module is picked at its base, as its row says";
    // pathText adds the picked leaf to the path, while explorerPath holds just the opened folders.
    // That is why a single ".." below leaves the Modules level.
    EXPECT_EQ(explorer_.pathText(), "bash/Modules/libc.so.6");
    EXPECT_EQ(explorer_.explorerPath(), "bash/Modules/");
    EXPECT_EQ(system_.calls, callsBefore); // a leaf does not refill
    ProcessOpenPlace place = processOpenPlace(pick_);
    EXPECT_EQ(place.baseAddress, 0x55D0C3A4C000u);
    EXPECT_EQ(place.topAddress, 0x7F1E2E5D2000u);

    activate("..");
    EXPECT_EQ(pick_.goToAddress, 0u);
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Objects);
    EXPECT_EQ(explorer_.pathText(), "bash/");
}

TEST_F(ProcessExplorerTest, ThreadsShowTheirOwnProcessOnlyAndPickingStoresNothing) {
    activate("bash");
    activate("Threads");
    EXPECT_EQ(explorer_.headers(), (Columns{"Thread ID", "Priority", "Access"}));
    // The fake system also holds a thread of another owner, which must not be listed. Ids and
    // priorities are decimal, the access is hex.
    EXPECT_EQ(columnsOf(explorer_.rows()), (std::vector<Columns>{{"..", "", ""},
                                                                 {"6699", "20", "000000FF"},
                                                                 {"6700", "39", "00000001"},
                                                                 {"6701", "-51", "FFFFFFFF"}}));
    // The copy is taken before a go-to address is planted. Picking a thread must set that address
    // to 0 and leave the process and heap ids as they were.
    ProcessPick before = pick_;
    pick_.goToAddress = 0x5555;
    ASSERT_TRUE(explorer_.activate(2));
    EXPECT_EQ(pick_.goToAddress, 0u);
    EXPECT_EQ(pick_.processId, before.processId);
    EXPECT_EQ(pick_.heapId, before.heapId);
    EXPECT_EQ(explorer_.pathText(), "bash/Threads/6700");
}

TEST_F(ProcessExplorerTest, OpeningAHeapStoresItsIdAndListsItsBlocks) {
    activate("bash");
    activate("Heaps");
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Heaps);
    EXPECT_EQ(explorer_.headers(), (Columns{"Heap ID", "Blocks", "Flags"}));
    EXPECT_EQ(columnsOf(explorer_.rows()),
              (std::vector<Columns>{{"..", "", ""}, {"55D0C4B9E000", "3", "6"}, {"7F1E2A000000", "1", "7"}}));
    EXPECT_EQ(explorer_.rows()[1].kind, ITEM_FOLDER);

    activate("55D0C4B9E000");
    // Opening a heap sets both fields to its id. Picking a block later moves only goToAddress, and
    // heapId keeps naming the heap that the block belongs to.
    EXPECT_EQ(pick_.heapId, 0x55D0C4B9E000u);
    EXPECT_EQ(pick_.goToAddress, 0x55D0C4B9E000u);
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Blocks);
    EXPECT_EQ(explorer_.explorerPath(), "bash/Heaps/55D0C4B9E000/");
    EXPECT_EQ(explorer_.headers(), (Columns{"Address", "Size", "Flags"}));
    EXPECT_EQ(columnsOf(explorer_.rows()), (std::vector<Columns>{{"..", "", ""},
                                                                 {"55D0C4B9E010", "648 B", "1"},
                                                                 {"55D0C4B9E2A0", "1000 B", "1"},
                                                                 {"55D0C4B9E690", "1.56 M", "0"}}));

    activate("55D0C4B9E2A0");
    EXPECT_EQ(pick_.goToAddress, 0x55D0C4B9E2A0u);
    EXPECT_EQ(pick_.heapId, 0x55D0C4B9E000u);
    EXPECT_EQ(explorer_.pathText(), "bash/Heaps/55D0C4B9E000/55D0C4B9E2A0");

    // The picked block is not part of explorerPath, so one step up removes the heap's folder and
    // leads straight to the heap list.
    activate("..");
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Heaps);
    EXPECT_EQ(explorer_.explorerPath(), "bash/Heaps/");
}

TEST_F(ProcessExplorerTest, RefreshSwapsHeapsAndBlocksBecauseTheLevelBeforeDecides) {
    activate("bash");
    activate("Heaps");
    activate("7F1E2A000000"); // heapId now names this heap
    activate("..");
    ASSERT_EQ(explorer_.level(), ExplorerLevel::Heaps);
    // The path is still "bash/Heaps/", but the level before is now Heaps, which makes this Blocks.
    // The blocks are those of 7F1E2A000000, since going up left heapId alone.
    explorer_.fill();
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Blocks);
    EXPECT_EQ(columnsOf(explorer_.rows()),
              (std::vector<Columns>{{"..", "", ""}, {"7F1E2A000000", "132.00 K", "1"}}));
    // Now the level before is Blocks, so the same path gives Heaps again.
    explorer_.fill();
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Heaps);
}

TEST_F(ProcessExplorerTest, EveryFillReadsTheListsAfresh) {
    activate("bash");
    // 0x1A2B is the id of bash. Its third module shows in the count only after the fill.
    system_.moduleLists[0x1A2B].push_back({"new.so", "/lib/new.so", 0x10000, 0x1000});
    explorer_.fill();
    EXPECT_EQ(explorer_.rows()[1].columns[1], "3");
    system_.processList.clear();
    activate("..");
    // The process list has no ".." row, so an empty one has no rows at all, where the deeper
    // levels keep one.
    EXPECT_EQ(explorer_.rows().size(), 0u);
}

TEST_F(ProcessExplorerTest, UpFromTheObjectsReturnsToTheProcessListKeepingThePick) {
    activate("bash");
    activate("..");
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Processes);
    EXPECT_EQ(explorer_.pathText(), "");
    EXPECT_FALSE(explorer_.okVisible());
    // Going up hides OK but does not clear the process from the pick.
    EXPECT_EQ(pick_.processName, "bash");
    EXPECT_EQ(pick_.processId, 0x1A2B);
}

TEST_F(ProcessExplorerTest, APickedProcessRunsWhileTheListHoldsItsIdUnderItsName) {
    EXPECT_TRUE(explorer_.pickedProcessRuns()) << "nothing picked yet";
    activate("bash");
    struct Case {
        const char* name;
        std::vector<ProcessEntry> processes;
        bool runs;
    };
    // Id and name must both match. The system may give an ended process's id to a new program, so
    // 0x1A2B under the name "sleep" does not count as the picked bash.
    const Case cases[] = {
        {"still listed", {{"bash", 0x1A2B, 0x55D0C3A4B000}}, true},
        {"ended", {{"Heaps", 0x77, 0x400000}}, false},
        {"its id now another program's", {{"sleep", 0x1A2B, 0x400000}}, false},
        {"no process at all", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No fill follows, so the explorer's rows are out of date here and the answer has to come
        // from the system itself.
        system_.processList = c.processes;
        const int callsBefore = system_.calls;
        EXPECT_EQ(explorer_.pickedProcessRuns(), c.runs);
        EXPECT_EQ(system_.calls, callsBefore + 1) << "the list is read anew";
    }
}

TEST_F(ProcessExplorerTest, AProcessNamedByALevelWordOpensAtThatLevel) {
    // The path becomes "Heaps/", and the process name alone matches the level word. The level
    // before is Processes, so the result is Heaps and not Blocks, and the objects level is
    // skipped.
    activate("Heaps");
    EXPECT_EQ(explorer_.level(), ExplorerLevel::Heaps);
    EXPECT_EQ(explorer_.explorerPath(), "Heaps/");
    EXPECT_EQ(columnsOf(explorer_.rows()), (std::vector<Columns>{{"..", "", ""}, {"00001000", "1", "6"}}));
}

TEST_F(ProcessExplorerTest, ALevelWithNothingToListKeepsItsHeadersAndUpRow) {
    system_.processList.push_back({"ghost", 0x5000, 0});
    // The new process gets a row only through a fill. It has no modules, threads or heaps in the
    // fake system, so its counts are 0.
    explorer_.fill();
    activate("ghost");
    EXPECT_EQ(columnsOf(explorer_.rows()),
              (std::vector<Columns>{
                  {"..", "", ""}, {"Modules", "0", ""}, {"Threads", "0", ""}, {"Heaps", "0", ""}}));
    activate("Modules");
    EXPECT_EQ(explorer_.headers(), (Columns{"Module", "Address", "Size"}));
    EXPECT_EQ(explorer_.rows().size(), 1u);
}

TEST_F(ProcessExplorerTest, RefusedActivationsChangeNothing) {
    EXPECT_FALSE(explorer_.activate(explorer_.rows().size()));
    // A process name so long that the path would pass the limit.
    system_.processList.push_back({std::string(MAX_PATH_BYTES, 'x'), 0x6000, 0});
    explorer_.fill();
    // Planted so that a refused activation which still cleared the go-to address would be noticed.
    pick_.goToAddress = 0x42;
    // Row 2 is the long name, after bash and Heaps. With its "/" the path would take
    // MAX_PATH_BYTES + 1 bytes.
    EXPECT_FALSE(explorer_.activate(2));
    EXPECT_EQ(pick_.goToAddress, 0x42u);
    EXPECT_EQ(pick_.processName, "");
    EXPECT_EQ(explorer_.explorerPath(), "");
    // One byte shorter fits with its "/".
    system_.processList.back().name.pop_back();
    explorer_.fill();
    EXPECT_TRUE(explorer_.activate(2));
    // The limit itself is allowed: MAX_PATH_BYTES - 1 bytes of name and the "/" fill it exactly.
    EXPECT_EQ(explorer_.explorerPath().size(), MAX_PATH_BYTES);
}

TEST(ExplorerLevel, ChosenFromTheWordsInTheWholePathAndTheLevelBefore) {
    struct Case {
        const char* path;
        ExplorerLevel previous;
        ExplorerLevel expected;
    };
    using L = ExplorerLevel;
    // The words are looked for anywhere in the path, even inside a name, in the order Modules,
    // Threads, Heaps. An empty path gives Processes, and a path with none of the words Objects.
    // The level before matters only for Heaps: after Heaps comes Blocks, after the other levels
    // tried here Heaps.
    const Case cases[] = {
        {"", L::Blocks, L::Processes},
        {"bash/", L::Processes, L::Objects},
        {"bash/Modules/", L::Objects, L::Modules},
        {"bash/Threads/", L::Objects, L::Threads},
        {"bash/Heaps/", L::Objects, L::Heaps},
        {"bash/Heaps/", L::Blocks, L::Heaps},
        {"bash/Heaps/55D0C4B9E000/", L::Heaps, L::Blocks},
        {"bash/Heaps/", L::Heaps, L::Blocks},                     // a refresh at the heaps level
        {"ModulesThreadsHeaps/Threads/", L::Objects, L::Modules}, // Modules wins wherever it stands
        {"myThreads/Heaps/", L::Objects, L::Threads},
        {"modules/", L::Processes, L::Objects}, // the words are matched with their case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(explorerLevelFor(c.path, c.previous), c.expected);
    }
}

// Eight digits is a minimum, not a width: shorter values get leading zeros, longer ones keep all
// their digits, up to sixteen for 64 bits.
TEST(ExplorerTexts, HexColumnsHaveAtLeastEightDigitsAndSizesTheirUnit) {
    EXPECT_EQ(hexColumnText(0), "00000000");
    EXPECT_EQ(hexColumnText(0xABCDEF), "00ABCDEF");
    EXPECT_EQ(hexColumnText(0x7FFD1B6F0000), "7FFD1B6F0000");
    EXPECT_EQ(hexColumnText(~std::uint64_t{0}), "FFFFFFFFFFFFFFFF");
    // The size column is the status row's size text (its units are tested there).
    EXPECT_EQ(sizeColumnText(16383), "16383 B");
    // 0x10000000000 is 2^40, which is 1024 times 2^30; the text stays in G and does not move to a
    // larger unit.
    EXPECT_EQ(sizeColumnText(0x10000000000), "1024.000 G");
}

TEST(ProcessOpenPlace, BaseIsPastTheHeaderPageAndTopIsTheGoToAddress) {
    // Shows that goToAddress moves the top only: the base stays at 0x04000000 + 0x1000 with or
    // without it.
    ProcessPick pick;
    pick.memoryBase = 0x04000000;
    EXPECT_EQ(processOpenPlace(pick).baseAddress, 0x04001000u);
    EXPECT_EQ(processOpenPlace(pick).topAddress, 0x04001000u);
    pick.goToAddress = 0x04012345;
    EXPECT_EQ(processOpenPlace(pick).baseAddress, 0x04001000u);
    EXPECT_EQ(processOpenPlace(pick).topAddress, 0x04012345u);
}

} // namespace
} // namespace tav
