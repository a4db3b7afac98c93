#pragma once
// What the process explorer picked: the shell opens the process from it.
// The explorer only writes it; the shell clears it once and keeps it across
// the explorer runs that follow a failed open.

#include "source/types.h"

#include <cstdint>
#include <string>

namespace tav {

struct ProcessPick {
    std::string processName; // the executable's file name as listed, without folders
    std::int64_t processId = 0;
    Address memoryBase = 0;  // where the executable is mapped
    Address goToAddress = 0; // the address to show first, 0 for none
    Address heapId = 0;      // the heap whose blocks the blocks level lists
};

} // namespace tav
