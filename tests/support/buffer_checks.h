#pragma once
// Small checks the buffer, save and journal tests share: a buffer's whole
// edited bytes, and a file's permission bits.

#include "core/edit_buffer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace tav::test {

// Every byte the buffer shows, source and patches, from address 0.
[[nodiscard]] inline std::vector<Byte> readAll(const EditBuffer& buffer) {
    std::vector<Byte> bytes(buffer.size);
    bytes.resize(buffer.read(0, buffer.size, bytes.data()));
    return bytes;
}

// The permission bits of path; a test failure when it cannot be seen.
[[nodiscard]] inline mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

} // namespace tav::test
