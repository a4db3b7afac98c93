#pragma once
// Where a read of a source stopped at an error (a disk's EIO) rather than at
// the end of the data. Reads return the bytes they got and nothing more, so
// that the searches and the painter take a short read for the data's end;
// the log keeps the error for the command that wants to tell the user why.

#include "source/types.h"

#include <mutex>
#include <optional>

namespace tav {

struct ReadFailure {
    Address address = 0; // the first byte that could not be read
    int error = 0;       // the system's errno
};

// The lowest-addressed read failure since the last forget. Reads on several
// threads at once may note theirs.
class ReadFailureLog {
public:
    void note(Address address, int error) const {
        const std::lock_guard lock(mutex_);
        if (!failure_ || address < failure_->address) {
            failure_ = ReadFailure{address, error};
        }
    }
    [[nodiscard]] std::optional<ReadFailure> first() const {
        const std::lock_guard lock(mutex_);
        return failure_;
    }
    void forget() const {
        const std::lock_guard lock(mutex_);
        failure_.reset();
    }

private:
    mutable std::mutex mutex_;
    mutable std::optional<ReadFailure> failure_;
};

} // namespace tav
