/*
 * Collects a file chunk by chunk until read reports its end, because /proc files commonly give
 * their size as zero and no length can be asked for beforehand.
 */
#include "source/proc_file.h"

#include "source/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tav {

std::optional<std::string> readTextFile(const std::string& path) {
    const Descriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) {
        return std::nullopt;
    }
    std::string text;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(descriptor.get(), chunk, sizeof chunk);
        // A signal interrupted the read before it delivered bytes, so it is simply repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace tav
