#include "tests/support/listed_child.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// glibc's own allocator, also under AddressSanitizer (which replaces malloc),
// so that the child's block sits in a glibc [heap] as in a normal program.
extern "C" void* __libc_malloc(std::size_t size);

namespace tav::test {

std::unique_ptr<ChildProcess> startListedChild(const std::string& mappedPath) {
    return std::make_unique<ChildProcess>([mappedPath] {
        void* block = __libc_malloc(LISTED_BLOCK_SIZE);
        std::memset(block, 0xA5, LISTED_BLOCK_SIZE);
        const int descriptor = ::open(mappedPath.c_str(), O_RDONLY);
        void* mapped = ::mmap(nullptr, LISTED_MAPPING_SIZE, PROT_READ, MAP_PRIVATE, descriptor, 0);
        for (int index = 0; index < 2; ++index) {
            std::thread([] {
                for (;;) {
                    ::pause();
                }
            }).detach();
        }
        return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(block),
                                          reinterpret_cast<std::uint64_t>(mapped)};
    });
}

} // namespace tav::test
