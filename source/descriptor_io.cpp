/*
 * Both functions loop over pread or pwrite and add each short transfer to a running count, until
 * the request is done or the kernel gives no more. The descriptor's own file position is neither
 * used nor moved, so calls on one descriptor do not disturb each other's place.
 */
#include "source/descriptor_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tav {

Size readAt(int descriptor, Address offset, Size length, Byte* destination, int* errorNumber) {
    if (errorNumber != nullptr) {
        *errorNumber = 0;
    }
    if (offset > LARGEST_OFFSET) {
        return 0;
    }
    // Cannot wrap, since offset is at most LARGEST_OFFSET here; at exactly that offset length
    // becomes 0 and nothing is read.
    length = std::min(length, LARGEST_OFFSET - offset);
    Size count = 0;
    while (count < length) {
        const Size request = std::min(length - count, LARGEST_TRANSFER);
        const ssize_t got =
            ::pread(descriptor, destination + count, request, static_cast<off_t>(offset + count));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errorNumber != nullptr) {
            *errorNumber = errno;
        }
        if (got <= 0) {
            break;
        }
        count += static_cast<Size>(got);
    }
    return count;
}

int writeAt(int descriptor, Address offset, Size length, const Byte* bytes, int stalledError,
            Size* writtenCount) {
    Size written = 0;
    const auto report = [&](int result) {
        if (writtenCount != nullptr) {
            *writtenCount = written;
        }
        return result;
    };
    while (written < length) {
        const Size request = std::min(length - written, LARGEST_TRANSFER);
        const ssize_t done =
            ::pwrite(descriptor, bytes + written, request, static_cast<off_t>(offset + written));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return report(errno);
        }
        // A call that returns 0 sets no errno and could repeat without end, so the caller's own
        // error code stops the loop.
        if (done == 0) {
            return report(stalledError);
        }
        written += static_cast<Size>(done);
    }
    return report(0);
}

} // namespace tav
