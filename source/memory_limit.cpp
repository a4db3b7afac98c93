#include "source/memory_limit.h"
#include "source/system_limits.h"

#include <new>
#include <stdexcept>
#include <unistd.h>

namespace tav {

namespace {

// Physical memory: a larger request could only be met by swapping the
// machine to a standstill, and a sanitizer build aborts on it outright.
Size physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (pages <= 0) {
        return Size{1} << 32;
    }
    return static_cast<Size>(pages) * pageSize();
}

} // namespace

std::optional<std::vector<Byte>> tryAllocateBytes(Size length) {
    if (length > physicalMemory()) {
        return std::nullopt;
    }
    try {
        return std::vector<Byte>(static_cast<std::size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

} // namespace tav
