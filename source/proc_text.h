#pragma once
// Parsers of the /proc texts the tool-help layer reads. They take the text
// itself, so they work the same on a live file and on a fixture; a line or
// field that does not read is skipped (or gives nullopt), never guessed.

#include "source/proc_entries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// One line of /proc/PID/maps.
struct MapsLine {
    Address start = 0;
    Address end = 0;
    bool readable = false;
    bool writable = false;
    bool executable = false;
    bool shared = false;
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    std::string path; // empty for an anonymous mapping; may end in " (deleted)"

    [[nodiscard]] bool isFile() const { return !path.empty() && path.front() == '/'; }
    // No file behind it: an unnamed mapping or one named by the program ([anon:...]).
    [[nodiscard]] bool isAnonymous() const;
    [[nodiscard]] std::uint32_t protectionFlags() const;
};

// Every well-formed line, in the order of the text (ascending addresses).
[[nodiscard]] std::vector<MapsLine> parseMaps(std::string_view text);

// The mapped files grouped by path, in the order of their first mapping.
[[nodiscard]] std::vector<ModuleEntry> modulesFromMaps(const std::vector<MapsLine>& maps);

// The [heap] mapping and every anonymous read-write mapping, in address order.
[[nodiscard]] std::vector<HeapEntry> heapsFromMaps(const std::vector<MapsLine>& maps, std::int64_t processId);

// The lowest start of a mapping of executablePath; 0 when it is not mapped.
[[nodiscard]] Address memoryBaseFromMaps(const std::vector<MapsLine>& maps, std::string_view executablePath);

// The fields of /proc/PID/stat (or /proc/PID/task/TID/stat) the lists need.
struct StatFields {
    std::string comm; // between the first '(' and the last ')'
    char state = '?';
    std::uint32_t flags = 0;       // field 9; PF_KTHREAD marks a kernel thread
    std::int32_t priority = 0;     // field 18
    std::int32_t nice = 0;         // field 19
    std::uint64_t startTime = 0;   // field 22: clock ticks from boot to the start
    std::uint64_t virtualSize = 0; // field 23; 0 when there is no address space

    // A user process with memory: not a kernel thread, not a zombie.
    [[nodiscard]] bool hasAddressSpace() const;
};

inline constexpr std::uint32_t PF_KTHREAD = 0x00200000;

[[nodiscard]] std::optional<StatFields> parseStat(std::string_view text);

// The fields of /proc/PID/status the thread list needs.
struct StatusFields {
    std::optional<std::int64_t> threadGroupId;   // "Tgid:"
    std::optional<std::uint32_t> cpusAllowedLow; // "Cpus_allowed:", its low 32 bits
};

[[nodiscard]] StatusFields parseStatus(std::string_view text);

// The first argument of /proc/PID/cmdline (NUL-separated); empty when none.
[[nodiscard]] std::string firstArgument(std::string_view cmdline);

// The text after the last '/', with a trailing " (deleted)" removed (the
// kernel adds it to the link of an executable that was deleted or replaced).
[[nodiscard]] std::string baseName(std::string_view path);

} // namespace tav
