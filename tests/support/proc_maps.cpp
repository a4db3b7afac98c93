/*
 * Reads another process's mappings and memory through /proc and answers questions about them.
 * mapsOf parses the list afresh on each call, and the lookups by name or executable walk its
 * result. memoryOf copies bytes out, and firstDifferenceFromFile compares such a copy with a file.
 */
#include "tests/support/proc_maps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tav::test {

std::vector<MapsEntry> mapsOf(pid_t processId) {
    std::vector<MapsEntry> entries;
    std::ifstream maps("/proc/" + std::to_string(processId) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        MapsEntry entry;
        char permissions[8] = {};
        int pathStart = 0;
        // Neither the skipped %*s fields nor %n count towards the result, so 3 means start, end
        // and permissions were all read. %n stores where the path begins, and taking the rest of
        // the line from there keeps a path with spaces whole.
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %7s %*s %*s %*s %n", &entry.start, &entry.end,
                        permissions, &pathStart) < 3) {
            continue;
        }
        entry.permissions = permissions;
        entry.path = pathStart > 0 ? line.substr(static_cast<std::size_t>(pathStart)) : "";
        if (entry.path != "[vsyscall]") {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::optional<std::uint64_t> lowestMappingOf(pid_t processId, const std::string& name) {
    // The kernel lists mappings by rising address, so the first match is the lowest.
    for (const MapsEntry& entry : mapsOf(processId)) {
        if (entry.path.ends_with("/" + name)) {
            return entry.start;
        }
    }
    return std::nullopt;
}

std::uint64_t loadAddressOf(pid_t processId) {
    char target[4096] = {};
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    // readlink writes no terminating zero; the zeroed array and the byte held back supply it.
    if (::readlink(link.c_str(), target, sizeof target - 1) <= 0) {
        return 0;
    }
    for (const MapsEntry& entry : mapsOf(processId)) {
        if (entry.path == target) {
            return entry.start;
        }
    }
    return 0;
}

std::string pathOfMapping(pid_t processId, const std::string& name) {
    for (const MapsEntry& entry : mapsOf(processId)) {
        if (entry.path.ends_with("/" + name)) {
            return entry.path;
        }
    }
    return {};
}

std::vector<std::uint8_t> memoryOf(pid_t processId, std::uint64_t address, std::size_t length) {
    std::vector<std::uint8_t> bytes;
    const int memory = ::open(("/proc/" + std::to_string(processId) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) {
        return bytes;
    }
    constexpr std::size_t PAGE = 4096;
    bytes.resize(length);
    std::size_t done = 0;
    while (done < length) {
        // No piece crosses a 4096-byte boundary, so an unreadable page cannot spoil the bytes
        // before it. With address 0x1F00 and length 0x300, the pieces are 0x100 and then 0x200
        // bytes.
        const std::size_t piece = std::min(PAGE - (address + done) % PAGE, length - done);
        const ssize_t got = ::pread(memory, bytes.data() + done, piece, static_cast<off_t>(address + done));
        if (got != static_cast<ssize_t>(piece)) {
            break;
        }
        done += piece;
    }
    ::close(memory);
    // Only whole pieces count, so bytes from a short read are dropped.
    bytes.resize(done);
    return bytes;
}

std::uint64_t firstDifferenceFromFile(pid_t processId, const std::string& path, std::uint64_t base) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const std::vector<std::uint8_t> loaded = memoryOf(processId, base, bytes.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Memory that ends early counts as a difference at its end: with 0x1000 equal bytes loaded
        // of a longer file, the result is base + 0x1000. If nothing can be read, it is base
        // itself.
        if (index >= loaded.size() || loaded[index] != bytes[index]) {
            return base + index;
        }
    }
    return ~std::uint64_t{0};
}

} // namespace tav::test
