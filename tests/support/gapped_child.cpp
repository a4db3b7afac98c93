/*
 * Builds a child process whose address space has readable, protected and missing pages at fixed
 * distances from one base. The child reserves one block, carves it up, writes a marker derived
 * from a seed and reports base, page size and seed. The parent keeps those three numbers and
 * recomputes the marker from the seed alone, so both sides must use markerByte.
 */
#include "tests/support/gapped_child.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

namespace tav::test {

namespace {

constexpr int RESERVED_PAGES = 48;

void protect(std::uint8_t* base, std::size_t page, int first, int count, int protection) {
    if (::mprotect(base + first * page, count * page, protection) != 0) {
        throw std::runtime_error("mprotect");
    }
}

void unmap(std::uint8_t* base, std::size_t page, int first, int count) {
    if (::munmap(base + first * page, count * page) != 0) {
        throw std::runtime_error("munmap");
    }
}

} // namespace

std::uint8_t markerByte(std::uint64_t seed, unsigned index) {
    // The seed's eight bytes repeat from index 8 on, but the added term keeps the halves apart:
    // index 0 mixes seed byte 0 with 0x5A, index 8 mixes the same byte with 0x5A + 296 = 0x182,
    // cut to 0x82.
    return static_cast<std::uint8_t>((seed >> (8 * (index % 8))) ^ (0x5A + 37 * index));
}

std::vector<std::uint8_t> GappedChild::marker() const {
    std::vector<std::uint8_t> bytes;
    for (unsigned index = 0; index < MARKER_LENGTH; ++index) {
        bytes.push_back(markerByte(seed, index));
    }
    return bytes;
}

GappedChild startGappedChild() {
    GappedChild child;
    child.process = std::make_unique<ChildProcess>([] {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // A single reservation fixes the distances between the pages; page 3 is not touched again
        // and so keeps PROT_NONE.
        void* mapping = ::mmap(nullptr, RESERVED_PAGES * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) {
            throw std::runtime_error("mmap");
        }
        auto* base = static_cast<std::uint8_t*>(mapping);
        protect(base, page, 0, 2, PROT_READ | PROT_WRITE);
        unmap(base, page, 2, 1);
        unmap(base, page, 4, 1);
        protect(base, page, 5, 2, PROT_READ);
        unmap(base, page, 7, 33);
        protect(base, page, 40, 2, PROT_READ | PROT_WRITE);
        unmap(base, page, 42, RESERVED_PAGES - 42);
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t seed = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^
                                   static_cast<std::uint64_t>(::getpid()) ^ 0x9E3779B97F4A7C15ULL;
        std::uint8_t* marker = base + 40 * page + 0x321;
        for (unsigned index = 0; index < MARKER_LENGTH; ++index) {
            marker[index] = markerByte(seed, index);
        }
        return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(base), page, seed};
    });
    // Without all three reports, base, page and seed stay zero.
    if (child.process->started() && child.process->reports().size() == 3) {
        child.base = child.process->report(0);
        child.page = child.process->report(1);
        child.seed = child.process->report(2);
    }
    return child;
}

} // namespace tav::test
