#pragma once
// A test's own reading of /proc/PID/maps and /proc/PID/mem, apart from the
// program's parser and sources, so expected values do not come from the code
// under test.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav::test {

struct MapsEntry {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string permissions;
    std::string path;
};

// Every line of /proc/PID/maps; the [vsyscall] page in the kernel's half is
// left out, as no read of another process reaches it.
[[nodiscard]] std::vector<MapsEntry> mapsOf(pid_t processId);

// The lowest start of a mapping whose path ends in "/" + name.
[[nodiscard]] std::optional<std::uint64_t> lowestMappingOf(pid_t processId, const std::string& name);
// The lowest start of a mapping of the process's executable (its load
// address), 0 when none is found.
[[nodiscard]] std::uint64_t loadAddressOf(pid_t processId);
// The path of that mapping.
[[nodiscard]] std::string pathOfMapping(pid_t processId, const std::string& name);

// length bytes at address of the process as pread on /proc/PID/mem gives
// them, cut where the first page that cannot be read begins.
[[nodiscard]] std::vector<std::uint8_t> memoryOf(pid_t processId, std::uint64_t address, std::size_t length);

// The first address at which the process's memory from base on differs from
// the file at path (or stops while the file goes on); all ones when none does.
[[nodiscard]] std::uint64_t firstDifferenceFromFile(pid_t processId, const std::string& path,
                                                    std::uint64_t base);

} // namespace tav::test
