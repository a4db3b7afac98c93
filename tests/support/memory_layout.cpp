/*
 * Starts a child that lays out neighbouring pages with different access rights and known contents,
 * then reports where they are. The layout is made inside the child, and the parent learns only
 * base and page size, from which LayoutChild works out the other addresses.
 */
#include "tests/support/memory_layout.h"

#include "tests/support/temporary_folder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tav::test {

LayoutChild startLayoutChild() {
    LayoutChild child;
    child.process = std::make_unique<ChildProcess>([] {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        void* mapping = ::mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) {
            throw std::runtime_error("mmap");
        }
        auto* base = static_cast<std::uint8_t*>(mapping);
        const std::uint8_t firsts[3] = {0x00, 0x40, 0x80};
        for (int index = 0; index < 3; ++index) {
            const auto bytes = countingBytes(page, firsts[index]);
            std::memcpy(base + index * page, bytes.data(), page);
        }
        // The rights are cut only after the fill, since memcpy needs all three pages writable.
        // Page 2 keeps its bytes although the child itself can no longer read them.
        if (::mprotect(base + page, page, PROT_READ) != 0 ||
            ::mprotect(base + 2 * page, page, PROT_NONE) != 0 || ::munmap(base + 3 * page, page) != 0) {
            throw std::runtime_error("mprotect");
        }
        return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(base), page};
    });
    if (child.process->started() && child.process->reports().size() == 2) {
        child.base = child.process->report(0);
        child.page = child.process->report(1);
    }
    return child;
}

} // namespace tav::test
