#pragma once
// The lists behind the process explorer, one call per list. ToolHelp is the
// interface the explorer reads through (tests give it fixed lists);
// ProcToolHelp reads /proc afresh at every call. A process or file that
// vanishes while a list is read ends that list: what was read is returned.

#include "source/proc_entries.h"
#include "source/work_progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tav {

class ToolHelp {
public:
    virtual ~ToolHelp() = default;

    // Every process with an address space, in /proc order (ascending ids).
    [[nodiscard]] virtual std::vector<ProcessEntry> processes() = 0;
    // The files mapped into the process, in the order of their lowest address.
    [[nodiscard]] virtual std::vector<ModuleEntry> modules(std::int64_t processId) = 0;
    // The threads of the process.
    [[nodiscard]] virtual std::vector<ThreadEntry> threads(std::int64_t processId) = 0;
    // The heaps of the process, in address order.
    [[nodiscard]] virtual std::vector<HeapEntry> heaps(std::int64_t processId) = 0;
    // The blocks of the heap starting at heapId; empty when there is no such
    // heap or once progress is cancelled (the walk advances it by bytes walked).
    [[nodiscard]] virtual std::vector<HeapBlock> heapBlocks(std::int64_t processId, Address heapId,
                                                            WorkProgress* progress = nullptr) = 0;
};

class ProcToolHelp : public ToolHelp {
public:
    // procRoot is where the proc file system is mounted; another root serves
    // tests with a prepared tree.
    explicit ProcToolHelp(std::string procRoot = "/proc");

    [[nodiscard]] std::vector<ProcessEntry> processes() override;
    [[nodiscard]] std::vector<ModuleEntry> modules(std::int64_t processId) override;
    [[nodiscard]] std::vector<ThreadEntry> threads(std::int64_t processId) override;
    [[nodiscard]] std::vector<HeapEntry> heaps(std::int64_t processId) override;
    [[nodiscard]] std::vector<HeapBlock> heapBlocks(std::int64_t processId, Address heapId,
                                                    WorkProgress* progress = nullptr) override;

private:
    [[nodiscard]] std::string processFolder(std::int64_t processId) const;

    std::string procRoot_;
};

} // namespace tav
