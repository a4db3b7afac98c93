#pragma once
// Fixed lists in place of /proc for the explorer's tests. Each list call is
// counted, so a test can tell that a fill read afresh.

#include "source/proc_tool_help.h"

#include <map>

namespace tav::test {

class FakeToolHelp : public ToolHelp {
public:
    std::vector<ProcessEntry> processList;
    std::map<std::int64_t, std::vector<ModuleEntry>> moduleLists;
    std::map<std::int64_t, std::vector<ThreadEntry>> threadLists;
    std::map<std::int64_t, std::vector<HeapEntry>> heapLists;
    std::map<Address, std::vector<HeapBlock>> blockLists; // by heap id
    int calls = 0;

    std::vector<ProcessEntry> processes() override {
        ++calls;
        return processList;
    }
    std::vector<ModuleEntry> modules(std::int64_t processId) override {
        ++calls;
        return moduleLists[processId];
    }
    std::vector<ThreadEntry> threads(std::int64_t processId) override {
        ++calls;
        return threadLists[processId];
    }
    std::vector<HeapEntry> heaps(std::int64_t processId) override {
        ++calls;
        return heapLists[processId];
    }
    std::vector<HeapBlock> heapBlocks(std::int64_t, Address heapId, WorkProgress* = nullptr) override {
        ++calls;
        return blockLists[heapId];
    }
};

// Two processes: "bash" (0x1A2B) with two modules, three threads of its own
// and a stray one, two heaps; and "Heaps" (0x77), a process whose name is a
// level word.
inline FakeToolHelp sampleSystem() {
    FakeToolHelp system;
    system.processList = {{"bash", 0x1A2B, 0x55D0C3A4B000}, {"Heaps", 0x77, 0x400000}};
    system.moduleLists[0x1A2B] = {{"bash", "/usr/bin/bash", 0x55D0C3A4B000, 0x161000},
                                  {"libc.so.6", "/usr/lib/libc.so.6", 0x7F1E2E5D2000, 0x1D4000}};
    system.threadLists[0x1A2B] = {{0x1A2B, 0x1A2B, 20, 0xFF},
                                  {0x1A2C, 0x1A2B, 39, 0x1},
                                  {0x1A2D, 0x1A2B, -51, 0xFFFFFFFF},
                                  {0x9999, 0x4444, 20, 0xFF}};
    system.heapLists[0x1A2B] = {{0x55D0C4B9E000, 0x1A2B, 6, 0x191000}, {0x7F1E2A000000, 0x1A2B, 7, 0x21000}};
    system.blockLists[0x55D0C4B9E000] = {
        {0x55D0C4B9E010, 0x288, 1}, {0x55D0C4B9E2A0, 1000, 1}, {0x55D0C4B9E690, 0x18FFE0, 0}};
    system.blockLists[0x7F1E2A000000] = {{0x7F1E2A000000, 0x21000, 1}};
    system.heapLists[0x77] = {{0x1000, 0x77, 6, 0x1000}};
    system.blockLists[0x1000] = {{0x1010, 0x7F8, 1}};
    return system;
}

} // namespace tav::test
