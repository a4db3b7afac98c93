#include "source/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace tav {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        (void)close();
        number_ = other.release();
    }
    return *this;
}

int Descriptor::release() {
    const int number = number_;
    number_ = -1;
    return number;
}

int Descriptor::close() {
    if (number_ < 0) {
        return 0;
    }
    // Linux frees the descriptor even when close fails, EINTR included: a
    // retry could close a descriptor another thread has just been given.
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

} // namespace tav
