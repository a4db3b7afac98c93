/*
 * Each refill is a single read of at most 65536 bytes, so a short line from a pipe is handed on
 * without waiting for more.
 */
#include "batch/script_stream.h"

#include <unistd.h>

#include <cerrno>

namespace tav {

ScriptStreamBuffer::int_type ScriptStreamBuffer::underflow() {
    // A failed read is final: later calls leave the descriptor alone.
    if (readError_ != 0) {
        return traits_type::eof();
    }
    ssize_t count = 0;
    do {
        count = ::read(descriptor_, piece_.data(), piece_.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        readError_ = errno;
        return traits_type::eof();
    }
    if (count == 0) {
        return traits_type::eof();
    }
    setg(piece_.data(), piece_.data(), piece_.data() + count);
    // Keeps a 0xFF byte distinct from eof.
    return traits_type::to_int_type(piece_[0]);
}

} // namespace tav
