#pragma once
// Opening the sources a buffer reads from. A buffer takes what is opened
// here and never opens a file or a process itself.

#include "source/data_source.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

// A source just opened, or the reason (the system's words) it could not be.
struct OpenedSource {
    std::unique_ptr<DataSource> source;
    std::string error;
};

// A regular file or a block device, read-only.
[[nodiscard]] OpenedSource openFileSource(const std::string& path);
// The memory of the running process processId.
[[nodiscard]] OpenedSource openProcessSource(std::int64_t processId);

} // namespace tav
