#pragma once
// Where the tests find the built program and the source tree: the
// TAV_BINARY and TAV_SOURCE_DIR environment variables when set, else the
// paths the build compiled in.

#include <cstdlib>
#include <string>

namespace tav::test {

[[nodiscard]] inline std::string tavBinary() {
    if (const char* path = std::getenv("TAV_BINARY"); path != nullptr && *path != '\0') {
        return path;
    }
#ifdef TAV_TEST_BINARY
    return TAV_TEST_BINARY;
#else
    return {};
#endif
}

[[nodiscard]] inline std::string sourceDirectory() {
    if (const char* path = std::getenv("TAV_SOURCE_DIR"); path != nullptr && *path != '\0') {
        return path;
    }
#ifdef TAV_TEST_SOURCE_DIR
    return TAV_TEST_SOURCE_DIR;
#else
    return {};
#endif
}

} // namespace tav::test
