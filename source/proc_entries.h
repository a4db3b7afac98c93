#pragma once
// One entry of each list the process explorer shows: the processes, and for
// one process its modules, threads, heaps and the blocks of one heap. The
// lists are read afresh from /proc every time; nothing here is cached.

#include "source/types.h"

#include <cstdint>
#include <string>

namespace tav {

struct ProcessEntry {
    std::string name; // base name of the executable (else of argv[0], else comm)
    std::int64_t processId = 0;
    Address memoryBase = 0; // lowest address the executable is mapped at; 0 when unknown
};

struct ModuleEntry {
    std::string name;        // base name of the mapped file
    std::string path;        // the whole path as /proc/PID/maps shows it
    Address baseAddress = 0; // lowest start of the file's mappings
    Size size = 0;           // highest end minus lowest start
};

struct ThreadEntry {
    std::int64_t threadId = 0;
    std::int64_t ownerProcessId = 0; // the thread group the thread belongs to
    std::int32_t priority = 0;       // the priority the kernel reports (stat field 18)
    std::uint32_t accessKey = 0;     // low 32 bits of the CPU affinity mask (Cpus_allowed)
};

// Protection bits of a heap, as its flags show them.
inline constexpr std::uint32_t HEAP_READ = 4;
inline constexpr std::uint32_t HEAP_WRITE = 2;
inline constexpr std::uint32_t HEAP_EXECUTE = 1;

struct HeapEntry {
    Address heapId = 0; // start address of the mapping
    std::int64_t processId = 0;
    std::uint32_t flags = 0; // HEAP_READ | HEAP_WRITE | HEAP_EXECUTE
    Size size = 0;           // end minus start of the mapping
};

// A block that is in use (a malloc chunk the program holds).
inline constexpr std::uint32_t BLOCK_IN_USE = 1;

struct HeapBlock {
    Address address = 0;     // the user address (what malloc returned)
    Size size = 0;           // bytes usable from address on
    std::uint32_t flags = 0; // BLOCK_IN_USE or 0
};

} // namespace tav
