#include "patches/journal_files.h"

#include "core/edit_buffer.h"
#include "patches/journal.h"
#include "source/descriptor.h"
#include "source/descriptor_io.h"
#include "source/proc_text.h"
#include "source/user_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <new>

namespace tav {
namespace {

constexpr std::string_view JOURNAL_ENDING = ".journal";
// A journal larger than this is not read whole into memory.
constexpr Size LARGEST_JOURNAL = Size{1} << 34;

std::optional<JournalContents> readJournal(int descriptor, Size size) {
    if (size > LARGEST_JOURNAL) {
        return std::nullopt;
    }
    std::vector<Byte> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    bytes.resize(readAt(descriptor, 0, bytes.size(), bytes.data()));
    std::string error;
    try {
        return decodeJournal(bytes.data(), bytes.size(), error);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace

std::string defaultJournalFolder() {
    const std::string state = stateFolder();
    return state.empty() ? std::string() : state + "/journal";
}

std::vector<JournalFile> listJournals(const std::string& folder) {
    std::vector<JournalFile> journals;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return journals;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (!name.ends_with(JOURNAL_ENDING)) {
            continue;
        }
        JournalFile journal;
        journal.path = folder + "/" + name;
        const Descriptor file(::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat status {};
        if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        // A running copy holds its journals locked.
        if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
            continue;
        }
        journal.writtenSeconds = status.st_mtim.tv_sec;
        journal.contents = readJournal(file.get(), static_cast<Size>(status.st_size));
        journals.push_back(std::move(journal));
    }
    ::closedir(directory);
    std::sort(journals.begin(), journals.end(), [](const JournalFile& left, const JournalFile& right) {
        return left.writtenSeconds != right.writtenSeconds ? left.writtenSeconds < right.writtenSeconds
                                                           : left.path < right.path;
    });
    return journals;
}

SourceMatch compareSource(const JournalSource& source) {
    if (source.kind == JournalSourceKind::Process) {
        const auto startTime = processStartTime(source.processId);
        return startTime && *startTime == source.startTime ? SourceMatch::Same : SourceMatch::Changed;
    }
    const std::optional<FileIdentity> now = fileIdentityAt(source.name);
    return now && *now == source.file ? SourceMatch::Same : SourceMatch::Changed;
}

bool journalIsFor(const JournalSource& source, const EditBuffer& buffer) {
    if (buffer.isProcess()) {
        return source.kind == JournalSourceKind::Process && source.processId == buffer.processId();
    }
    const std::optional<JournalSource> current = journalSourceOf(buffer);
    return current && source.kind == JournalSourceKind::File && source.name == current->name;
}

bool replayJournal(const JournalContents& contents, EditBuffer& buffer) {
    const Address shift = buffer.placement() - contents.source.placement;
    for (const JournalEdit& edit : contents.edits) {
        if (edit.undo) {
            buffer.undo();
            continue;
        }
        const bool added =
            edit.bytes.size() < edit.length
                ? buffer.addFill(edit.address + shift, edit.length, edit.bytes.data(), edit.bytes.size(),
                                 edit.joinsPrevious)
                : buffer.addPatch(edit.address + shift, edit.length, edit.bytes.data(), edit.joinsPrevious);
        if (!added) {
            return false;
        }
    }
    return true;
}

std::string journalDate(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<std::uint64_t> processStartTime(std::int64_t processId) {
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const auto fields = parseStat(text);
    if (!fields) {
        return std::nullopt;
    }
    return fields->startTime;
}

} // namespace tav
