#pragma once
// What another program may do to a file while Tav has it open: move a new
// file over its name, or write it in place.

#include "tests/support/temporary_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tav::test {

enum class OutsideChange { MovedOver, RewrittenInPlace };

inline const char* nameOf(OutsideChange change) {
    return change == OutsideChange::MovedOver ? "another file moved over it" : "rewritten in place";
}

// Puts bytes at folder's file name the way change says. The rewritten file
// also gets a modification time of its own, so that the change shows even
// where the clock's steps are coarse.
inline void changeOutside(const TemporaryFolder& folder, const std::string& name,
                          const std::vector<std::uint8_t>& bytes, OutsideChange change) {
    const std::string path = folder.pathOf(name);
    if (change == OutsideChange::MovedOver) {
        const std::string replacement = folder.writeFile(name + ".other", bytes);
        ASSERT_EQ(::rename(replacement.c_str(), path.c_str()), 0);
        return;
    }
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    EXPECT_EQ(::futimens(descriptor, times), 0);
    ::close(descriptor);
}

} // namespace tav::test
