/*
 * Checks the process, module, thread, heap and heap block lists that ProcToolHelp builds from a
 * /proc tree. The fixture tests run against the real /proc and a child process that reports the
 * addresses of a malloc block and of a mapped file, which the lists must then contain. Expected
 * values come from the test program itself where the child inherits them, such as executable base,
 * nice value and CPU affinity. The last test points ProcToolHelp at a prepared folder, where
 * missing files can be arranged at will.
 */
#include "source/proc_tool_help.h"

#include "tests/support/child_process.h"
#include "tests/support/listed_child.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tav {
namespace {

constexpr std::size_t BLOCK_REQUEST = test::LISTED_BLOCK_SIZE;
// The module test compares this with the mapping's size in maps, which counts whole pages, so it
// has to be a multiple of the page size.
constexpr std::size_t MAPPED_SIZE = test::LISTED_MAPPING_SIZE;

std::unique_ptr<test::ChildProcess> startChild(const std::string& mappedPath) {
    return test::startListedChild(mappedPath);
}

// Starts a fresh child for each test. Members are destroyed in reverse order, so child_ goes
// before folder_, which holds the file the child has mapped.
class LiveProcessLists : public ::testing::Test {
protected:
    void SetUp() override {
        mappedPath_ = folder_.writeFile("mapped page file.bin", test::countingBytes(MAPPED_SIZE));
        child_ = startChild(mappedPath_);
        ASSERT_TRUE(child_->started());
        // The child reports two numbers in a fixed order, first the malloc block and then the
        // mapping. It passes on the result of mmap even on failure, hence the check against
        // MAP_FAILED. A failed assertion here keeps the test body from running.
        blockAddress_ = child_->report(0);
        mappedAddress_ = child_->report(1);
        ASSERT_NE(mappedAddress_, reinterpret_cast<std::uint64_t>(MAP_FAILED));
    }

    test::TemporaryFolder folder_;
    std::string mappedPath_;
    std::unique_ptr<test::ChildProcess> child_;
    Address blockAddress_ = 0;
    Address mappedAddress_ = 0;
    ProcToolHelp toolHelp_;
};

TEST_F(LiveProcessLists, ProcessListHoldsTheChildWithItsExecutableAndBase) {
    std::vector<ProcessEntry> processes = toolHelp_.processes();
    auto child = std::find_if(processes.begin(), processes.end(),
                              [this](const ProcessEntry& entry) { return entry.processId == child_->pid(); });
    ASSERT_NE(child, processes.end());

    // readlink() adds no terminating zero. The zeroed array with one byte held back supplies it.
    char executable[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    std::string executablePath = executable;
    EXPECT_EQ(child->name, executablePath.substr(executablePath.rfind('/') + 1));
    // The forked child maps the executable where the test program has it.
    std::vector<ModuleEntry> ownModules = toolHelp_.modules(::getpid());
    auto own = std::find_if(ownModules.begin(), ownModules.end(),
                            [&](const ModuleEntry& module) { return module.path == executablePath; });
    ASSERT_NE(own, ownModules.end());
    EXPECT_EQ(child->memoryBase, own->baseAddress);
    EXPECT_NE(child->memoryBase, 0u);

    // No kernel thread: kthreadd (2) has no address space.
    EXPECT_TRUE(std::none_of(processes.begin(), processes.end(),
                             [](const ProcessEntry& entry) { return entry.processId == 2; }));
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end(), [](const auto& left, const auto& right) {
        return left.processId < right.processId;
    }));
}

TEST_F(LiveProcessLists, ModulesHoldTheMappedFileAtItsAddress) {
    // The spaces in the file name check that the path is read to the end of the maps line.
    std::vector<ModuleEntry> modules = toolHelp_.modules(child_->pid());
    auto mapped = std::find_if(modules.begin(), modules.end(), [](const ModuleEntry& module) {
        return module.name == "mapped page file.bin";
    });
    ASSERT_NE(mapped, modules.end());
    EXPECT_EQ(mapped->path, mappedPath_);
    EXPECT_EQ(mapped->baseAddress, mappedAddress_);
    EXPECT_EQ(mapped->size, MAPPED_SIZE);
}

TEST_F(LiveProcessLists, ThreadsAreTheChildsThreeWithKernelPriorityAndAffinity) {
    std::vector<ThreadEntry> threads = toolHelp_.threads(child_->pid());
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads[0].threadId, child_->pid()); // the main thread comes first

    cpu_set_t affinity;
    CPU_ZERO(&affinity);
    // The child inherits CPU affinity and nice value from the test program, so the test's own
    // values are the expected ones. CPUs 0 to 7, for example, give a lowMask of 0xff, and CPUs
    // from 32 up are left out because accessKey holds just the low 32.
    ASSERT_EQ(::sched_getaffinity(0, sizeof affinity, &affinity), 0);
    std::uint32_t lowMask = 0;
    for (int cpu = 0; cpu < 32; ++cpu) {
        lowMask |= CPU_ISSET(cpu, &affinity) ? (1u << cpu) : 0u;
    }
    int nice = ::getpriority(PRIO_PROCESS, 0);
    for (const ThreadEntry& thread : threads) {
        SCOPED_TRACE(thread.threadId);
        EXPECT_EQ(thread.ownerProcessId, child_->pid());
        // A nice value of 0 gives 20, and 5 gives 25.
        EXPECT_EQ(thread.priority, 20 + nice); // what the kernel reports for a normal thread
        EXPECT_EQ(thread.accessKey, lowMask);
    }
}

TEST_F(LiveProcessLists, HeapBlocksHoldTheKnownMallocBlock) {
    std::vector<HeapEntry> heaps = toolHelp_.heaps(child_->pid());
    ASSERT_FALSE(heaps.empty());
    // A heap's id is its start address, so the block lies in the half-open range from heapId to
    // heapId + size.
    auto holding = std::find_if(heaps.begin(), heaps.end(), [this](const HeapEntry& heap) {
        return heap.heapId <= blockAddress_ && blockAddress_ < heap.heapId + heap.size;
    });
    ASSERT_NE(holding, heaps.end());
    EXPECT_EQ(holding->flags, HEAP_READ | HEAP_WRITE);

    std::vector<HeapBlock> blocks = toolHelp_.heapBlocks(child_->pid(), holding->heapId);
    ASSERT_GT(blocks.size(), 1u) << "the heap holding the block did not walk as malloc chunks";
    auto block = std::find_if(blocks.begin(), blocks.end(),
                              [this](const HeapBlock& entry) { return entry.address == blockAddress_; });
    ASSERT_NE(block, blocks.end());
    // 1000 bytes plus the 8-byte size word fill a 1008-byte chunk exactly.
    EXPECT_EQ(block->size, BLOCK_REQUEST);
    EXPECT_EQ(block->flags, BLOCK_IN_USE);
    // The blocks tile the heap: each starts 16 bytes past the previous chunk's end.
    for (std::size_t index = 1; index < blocks.size(); ++index) {
        // With a 1008-byte chunk at C, the block address is C + 16 and its size 1000. The next
        // chunk starts at C + 1008 and its block at C + 1024, which is address + size + 8.
        EXPECT_EQ(blocks[index].address, blocks[index - 1].address + blocks[index - 1].size + 8);
    }
}

TEST_F(LiveProcessLists, AnUnknownHeapHasNoBlocks) {
    // Mappings start on page boundaries, so 0x1234 cannot be the id of a heap.
    EXPECT_TRUE(toolHelp_.heapBlocks(child_->pid(), 0x1234).empty());
}

TEST_F(LiveProcessLists, AProcessThatExitedListsNothing) {
    // The id is taken while the child still runs, because the checks need it after stop().
    std::int64_t processId = child_->pid();
    child_->stop();
    EXPECT_TRUE(toolHelp_.modules(processId).empty());
    EXPECT_TRUE(toolHelp_.threads(processId).empty());
    EXPECT_TRUE(toolHelp_.heaps(processId).empty());
    std::vector<ProcessEntry> processes = toolHelp_.processes();
    EXPECT_TRUE(std::none_of(processes.begin(), processes.end(),
                             [&](const ProcessEntry& entry) { return entry.processId == processId; }));
}

// A prepared tree in place of /proc: entries that vanished or never held
// what they should are skipped, the rest still lists.
TEST(ProcTreeLists, SkipsProcessesAndThreadsWhoseFilesAreMissing) {
    test::TemporaryFolder root;
    for (const char* folder : {"100/task/100", "100/task/104", "100/task/105", "101", "103", "self-ish"}) {
        root.makeFolder(folder);
    }
    // The part of a stat line after the command name, with priority 20 and a virtual size of 4096,
    // so that whatever uses it counts as having an address space.
    const std::string stat = " S 1 1 1 0 -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0 5 4096 1 0\n";
    root.writeFile("100/stat", "100 (named by comm)" + stat);
    // The length of 31 keeps the zero bytes that separate the arguments.
    root.writeFile("100/cmdline", std::string_view("/usr/bin/first-argument\0--flag\0", 31));
    root.writeFile("101/stat", "101 (only comm)" + stat);
    root.makeFolder("102"); // gone: its folder is still listed, its files are not
    root.writeFile("103/stat", "103 (kworker/0:1) S 2 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 9 0 0 0\n");
    // The content reads as a valid stat line, so only the folder's name, which is not a number,
    // can keep this entry out.
    root.writeFile("self-ish/stat", "1 (not a process)" + stat);
    root.writeFile("100/task/100/stat", "100 (main)" + stat);
    root.writeFile("100/task/100/status", "Tgid:\t100\nCpus_allowed:\t0f\n");
    root.writeFile("100/task/104/stat", "104 (ended)" + stat); // no status: it ended
    // Priority and mask differ from those of thread 100, so values taken from the wrong thread
    // show up.
    root.writeFile("100/task/105/stat", "105 (worker) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 39 19 1 0 5 4096 1 0\n");
    root.writeFile("100/task/105/status", "Tgid:\t100\nCpus_allowed:\t01\n");

    ProcToolHelp toolHelp(root.path());
    std::vector<ProcessEntry> processes = toolHelp.processes();
    // An ordinary folder may list its entries in any order, unlike the live /proc, so the results
    // are sorted before they are indexed.
    std::sort(processes.begin(), processes.end(),
              [](const auto& left, const auto& right) { return left.processId < right.processId; });
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].name, "first-argument"); // no exe link: the first argument
    EXPECT_EQ(processes[0].memoryBase, 0u);
    // With neither an exe link nor a cmdline, the name falls back to the one in stat.
    EXPECT_EQ(processes[1].name, "only comm");

    std::vector<ThreadEntry> threads = toolHelp.threads(100);
    std::sort(threads.begin(), threads.end(),
              [](const auto& left, const auto& right) { return left.threadId < right.threadId; });
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0].accessKey, 0xfu);
    EXPECT_EQ(threads[1].threadId, 105);
    EXPECT_EQ(threads[1].priority, 39);
    EXPECT_EQ(threads[1].ownerProcessId, 100);
    // Process 101 has no task folder and no maps file, and both lists come back empty.
    EXPECT_TRUE(toolHelp.threads(101).empty());
    EXPECT_TRUE(toolHelp.modules(101).empty());
}

} // namespace
} // namespace tav
