/*
 * Answers each query by reading the files under procRoot_ and passing their text to the parsers,
 * keeping nothing between calls but that root. Processes and threads come from numbered folders,
 * modules and heaps from the maps file, and heap blocks from the target's memory once its heap is
 * found in a fresh maps reading. Processes and threads may end at any moment during this, so a
 * file that cannot be read drops the entry or leaves a part of it at its default instead of
 * failing the whole list.
 */
#include "source/proc_tool_help.h"

#include "source/descriptor.h"
#include "source/proc_file.h"
#include "source/proc_heap_walk.h"
#include "source/proc_memory.h"
#include "source/proc_text.h"
#include "source/system_limits.h"

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace tav {

namespace {

std::optional<std::string> readLink(const std::string& path) {
    // One byte more than LONGEST_PATH lets a target of exactly that length fill less than the
    // buffer and so pass the check for a cut link.
    std::string target(LONGEST_PATH + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    // A link as long as the buffer may have been cut.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt;
    }
    // readlink writes no terminating NUL and returns the length, so the string is cut to it.
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The numeric entries of a folder (process or thread ids), in the order the
// folder lists them. A folder that vanishes while it is read ends the list.
std::vector<std::int64_t> numericEntries(const std::string& folder) {
    std::vector<std::int64_t> ids;
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) {
        return ids;
    }
    while (dirent* entry = ::readdir(directory.get())) {
        std::string_view name = entry->d_name;
        std::int64_t id = 0;
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        // The whole name must be a positive number, which leaves out ".", "..", "self" and a name
        // such as "12a".
        if (error == std::errc{} && end == name.data() + name.size() && id > 0) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::vector<MapsLine> readMaps(const std::string& processFolder) {
    std::optional<std::string> text = readTextFile(processFolder + "/maps");
    // An unreadable maps file gives the same empty list as a process without mappings; callers
    // cannot tell the two apart.
    return text ? parseMaps(*text) : std::vector<MapsLine>{};
}

} // namespace

ProcToolHelp::ProcToolHelp(std::string procRoot) : procRoot_(std::move(procRoot)) {}

std::string ProcToolHelp::processFolder(std::int64_t processId) const {
    return procRoot_ + "/" + std::to_string(processId);
}

std::vector<ProcessEntry> ProcToolHelp::processes() {
    std::vector<ProcessEntry> processes;
    for (std::int64_t processId : numericEntries(procRoot_)) {
        std::string folder = processFolder(processId);
        std::optional<std::string> statText = readTextFile(folder + "/stat");
        if (!statText) {
            continue; // gone since the folder was listed
        }
        std::optional<StatFields> stat = parseStat(*statText);
        // Kernel threads and zombies are left out here, before their other files are read.
        if (!stat || !stat->hasAddressSpace()) {
            continue;
        }

        ProcessEntry entry;
        entry.processId = processId;
        // The link can be refused, for instance for another user's process, while stat is still
        // readable. The entry is then kept, with a name from another source and memoryBase 0.
        std::optional<std::string> executable = readLink(folder + "/exe");
        if (executable) {
            entry.name = baseName(*executable);
        }
        // cmdline is only read when the link gave no name. It can be empty too, which leaves the
        // name empty and brings in comm below.
        if (entry.name.empty()) {
            std::optional<std::string> cmdline = readTextFile(folder + "/cmdline");
            if (cmdline) {
                entry.name = baseName(firstArgument(*cmdline));
            }
        }
        if (entry.name.empty()) {
            entry.name = baseName(stat->comm);
        }
        if (executable) {
            // The link target is passed uncut, not as the base name, because memoryBaseFromMaps
            // compares whole paths.
            entry.memoryBase = memoryBaseFromMaps(readMaps(folder), *executable);
        }
        processes.push_back(std::move(entry));
    }
    return processes;
}

std::vector<ModuleEntry> ProcToolHelp::modules(std::int64_t processId) {
    return modulesFromMaps(readMaps(processFolder(processId)));
}

std::vector<ThreadEntry> ProcToolHelp::threads(std::int64_t processId) {
    std::vector<ThreadEntry> threads;
    std::string taskFolder = processFolder(processId) + "/task";
    for (std::int64_t threadId : numericEntries(taskFolder)) {
        std::string folder = taskFolder + "/" + std::to_string(threadId);
        std::optional<std::string> statText = readTextFile(folder + "/stat");
        std::optional<std::string> statusText = readTextFile(folder + "/status");
        // Both files are needed for one entry, and the thread may end between the two reads.
        if (!statText || !statusText) {
            continue; // the thread ended since the folder was listed
        }
        std::optional<StatFields> stat = parseStat(*statText);
        StatusFields status = parseStatus(*statusText);
        if (!stat) {
            continue;
        }
        // A status file without a readable Tgid falls back to the process asked about, and one
        // without a readable mask gives 0.
        threads.push_back(ThreadEntry{threadId, status.threadGroupId.value_or(processId), stat->priority,
                                      status.cpusAllowedLow.value_or(0)});
    }
    return threads;
}

std::vector<HeapEntry> ProcToolHelp::heaps(std::int64_t processId) {
    return heapsFromMaps(readMaps(processFolder(processId)), processId);
}

std::vector<HeapBlock> ProcToolHelp::heapBlocks(std::int64_t processId, Address heapId,
                                                WorkProgress* progress) {
    // The heaps are listed anew, so a heapId from an earlier list is checked against the present
    // mappings. If no heap starts exactly there, the result is empty.
    for (const HeapEntry& heap : heaps(processId)) {
        if (heap.heapId != heapId) {
            continue;
        }
        // The walk knows nothing of processes; this reader binds the process id by value and turns
        // its requests into reads of that process's memory.
        MemoryReader read = [processId](Address address, Size length, Byte* destination) {
            return readProcessMemory(processId, address, length, destination);
        };
        // The range comes from the mapping just read, so a heap that has grown since the caller
        // listed it is walked to its present end.
        return heapBlocksOf(heap.heapId, heap.heapId + heap.size, read, progress);
    }
    return {};
}

} // namespace tav
