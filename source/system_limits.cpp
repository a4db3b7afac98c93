/*
 * Asks the system for its page size once and answers later calls from the stored value.
 */
#include "source/system_limits.h"

#include <unistd.h>

namespace tav {

Size pageSize() {
    static const Size size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<Size>(page) : Size{4096};
    }();
    return size;
}

} // namespace tav
