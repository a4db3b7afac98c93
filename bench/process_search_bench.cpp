// A search through a whole live process next to the reads that bound it: a
// child holds TAV_PROCESS_BENCH_MIB MiB (default 2048) of bytes in
// TAV_PROCESS_BENCH_MAPPINGS mappings (default 105, as many as a large
// program has), and the pattern is never in them, so every search reads all
// of its memory. Beside Tav's search run a loop of 1 MiB process_vm_readv
// reads over the same mappings on one thread, and the same over four threads
// that take 2 MiB spans in turn (the read limit). bench/process_search_limits.sh
// prints the ratios.

#include "core/edit_buffer.h"
#include "input/mapped_search.h"
#include "source/source_opening.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using tav::Address;
using tav::Byte;
using tav::Size;

constexpr Size READ = Size{1} << 20;

Size setting(const char* name, Size fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

int mappingCount() {
    return static_cast<int>(std::clamp<Size>(setting("TAV_PROCESS_BENCH_MAPPINGS", 105), 1, 10000));
}

Size childBytes() {
    return std::max<Size>(setting("TAV_PROCESS_BENCH_MIB", 2048), static_cast<Size>(mappingCount())) << 20;
}

// The child: mappingCount() mappings of bytes that never hold the pattern
// (an unmapped page between neighbours keeps the kernel from merging them),
// touched so that every page is real, then a wait for the end.
struct Child {
    pid_t pid = -1;

    Child() {
        int ready[2];
        if (::pipe(ready) != 0) {
            std::abort();
        }
        pid = ::fork();
        if (pid == 0) {
            const int mappings = mappingCount();
            const Size each = childBytes() / static_cast<Size>(mappings) / 4096 * 4096;
            for (int mapping = 0; mapping < mappings; ++mapping) {
                void* memory =
                    ::mmap(nullptr, each, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (memory == MAP_FAILED) {
                    ::_exit(1);
                }
                auto* bytes = static_cast<Byte*>(memory);
                for (Size at = 0; at < each; ++at) {
                    bytes[at] = static_cast<Byte>(at * 131 + mapping);
                }
                // Keep the mappings apart: a page between them left unmapped.
                (void)::mmap(bytes + each, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                             -1, 0);
            }
            const char word = 'r';
            (void)!::write(ready[1], &word, 1);
            ::pause();
            ::_exit(0);
        }
        char word = 0;
        if (::read(ready[0], &word, 1) != 1) {
            std::abort();
        }
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Child() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

Child& child() {
    static Child process;
    return process;
}

struct Range {
    Address start = 0;
    Address end = 0;
};

// The child's readable mappings, from /proc/PID/maps.
std::vector<Range> readableMappings() {
    std::ifstream maps("/proc/" + std::to_string(child().pid) + "/maps");
    std::vector<Range> ranges;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string span;
        std::string permissions;
        fields >> span >> permissions;
        if (permissions.empty() || permissions[0] != 'r' || line.find("[vvar]") != std::string::npos ||
            line.find("[vsyscall]") != std::string::npos) {
            continue;
        }
        const auto dash = span.find('-');
        ranges.push_back({std::stoull(span.substr(0, dash), nullptr, 16),
                          std::stoull(span.substr(dash + 1), nullptr, 16)});
    }
    return ranges;
}

// Reads the spans of SPAN bytes of the ranges whose number counted over all
// of them is first, first + step, ... through process_vm_readv, 1 MiB at a
// time; the bytes read.
constexpr Size SPAN = Size{2} << 20;
Size readRanges(const std::vector<Range>& ranges, std::size_t first, std::size_t step) {
    std::vector<Byte> buffer(READ);
    Size total = 0;
    std::size_t number = 0;
    for (const Range& range : ranges) {
        for (Address span = range.start; span < range.end; span += SPAN, ++number) {
            if (number % step != first) {
                continue;
            }
            const Address end = std::min(range.end, span + SPAN);
            for (Address at = span; at < end;) {
                const Size length = std::min(READ, end - at);
                iovec local{buffer.data(), length};
                iovec remote{reinterpret_cast<void*>(at), length};
                const ssize_t got = ::process_vm_readv(child().pid, &local, 1, &remote, 1, 0);
                if (got <= 0) {
                    break;
                }
                total += static_cast<Size>(got);
                at += static_cast<Size>(got);
            }
        }
    }
    return total;
}

void ProcessSearch(benchmark::State& state) {
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openProcessSource(child().pid), "child")) {
        state.SkipWithError("cannot open the child process");
        return;
    }
    // Drawn after the child was forked, so that no copy of it lies in the
    // child's memory (the program's constants and stack are there too).
    std::random_device random;
    Byte pattern[12];
    for (Byte& byte : pattern) {
        byte = static_cast<Byte>(random());
    }
    for (auto _ : state) {
        buffer.refreshMemoryMap();
        benchmark::DoNotOptimize(tav::findPatternInMappings(buffer, 0, pattern, sizeof pattern));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * childBytes()));
}

void ReadLoopOneThread(benchmark::State& state) {
    const std::vector<Range> ranges = readableMappings();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRanges(ranges, 0, 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * childBytes()));
}

void ReadLoopFourThreads(benchmark::State& state) {
    const std::vector<Range> ranges = readableMappings();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (unsigned thread = 0; thread < 4; ++thread) {
            threads.emplace_back(
                [&ranges, thread] { benchmark::DoNotOptimize(readRanges(ranges, thread, 4)); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * childBytes()));
}

} // namespace

BENCHMARK(ProcessSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadLoopOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadLoopFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
