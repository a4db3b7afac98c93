/*
 * Turns the text of /proc files into structs, and lists of mappings into module and heap entries.
 * The parsers cut a string_view from the front with nextToken and convert numbers with readNumber,
 * which rejects a token that is not wholly a number. parseMaps has to run first for the three
 * FromMaps functions, which work on its lines and touch no text themselves. The functions share no
 * state, and their results own their strings, so the input text may be dropped afterwards.
 */
#include "source/proc_text.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace tav {

namespace {

constexpr std::string_view DELETED_SUFFIX = " (deleted)";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Takes the next run of non-blank characters off the front of text.
std::string_view nextToken(std::string_view& text) {
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) {
        ++begin;
    }
    // Only spaces and tabs separate tokens, so a newline stays attached to the token before it. An
    // empty token means the text is used up.
    std::size_t end = begin;
    while (end < text.size() && !isBlank(text[end])) {
        ++end;
    }
    std::string_view token = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return token;
}

// The whole text must be one number in the given base: "12x", a leading space, a "0x" prefix or a
// value too large for Number all give nullopt.
template <typename Number> std::optional<Number> readNumber(std::string_view text, int base) {
    Number value{};
    if (text.empty()) {
        return std::nullopt;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The tokens are taken strictly in order, each call moving line forward. From "1000-3000 r-xp
// 00000200 08:01 42 /a b" come start 0x1000, end 0x3000, readable and executable but not writable,
// offset 0x200, inode 42 and path "/a b".
std::optional<MapsLine> parseMapsLine(std::string_view line) {
    MapsLine result;
    std::string_view range = nextToken(line);
    std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    auto start = readNumber<Address>(range.substr(0, dash), 16);
    auto end = readNumber<Address>(range.substr(dash + 1), 16);
    // An empty range, where both ends are equal, is accepted; only a reversed one is refused,
    // which keeps end minus start from wrapping around in the sizes computed later.
    if (!start || !end || *end < *start) {
        return std::nullopt;
    }
    result.start = *start;
    result.end = *end;

    std::string_view permissions = nextToken(line);
    if (permissions.size() < 4) {
        return std::nullopt;
    }
    result.readable = permissions[0] == 'r';
    result.writable = permissions[1] == 'w';
    result.executable = permissions[2] == 'x';
    result.shared = permissions[3] == 's';

    auto offset = readNumber<std::uint64_t>(nextToken(line), 16);
    std::string_view device = nextToken(line);
    auto inode = readNumber<std::uint64_t>(nextToken(line), 10);
    // The device is not kept; its colon merely confirms that the columns are where they are
    // expected.
    if (!offset || device.find(':') == std::string_view::npos || !inode) {
        return std::nullopt;
    }
    result.offset = *offset;
    result.inode = *inode;

    // The path is the rest of the line after the padding; it may hold spaces.
    std::size_t pathStart = 0;
    while (pathStart < line.size() && isBlank(line[pathStart])) {
        ++pathStart;
    }
    result.path = std::string(line.substr(pathStart));
    return result;
}

} // namespace

// Bracketed names such as "[heap]" and "[stack]" match none of these, so heapsFromMaps has to test
// for "[heap]" separately.
bool MapsLine::isAnonymous() const {
    return path.empty() || path.starts_with("[anon:") || path.starts_with("[anon_shmem:");
}

std::uint32_t MapsLine::protectionFlags() const {
    return (readable ? HEAP_READ : 0) | (writable ? HEAP_WRITE : 0) | (executable ? HEAP_EXECUTE : 0);
}

std::vector<MapsLine> parseMaps(std::string_view text) {
    std::vector<MapsLine> lines;
    while (!text.empty()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline is still parsed; removing the whole text then ends the
        // loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (auto parsed = parseMapsLine(line)) {
            lines.push_back(std::move(*parsed));
        }
    }
    return lines;
}

std::vector<ModuleEntry> modulesFromMaps(const std::vector<MapsLine>& maps) {
    std::vector<ModuleEntry> modules;
    std::map<std::string, std::size_t, std::less<>> indexByPath;
    // Runs parallel to modules: the same index means the same file, so both must grow together.
    std::vector<Address> highestEnd;
    for (const MapsLine& line : maps) {
        if (!line.isFile()) {
            continue;
        }
        // The index offered is the one the new module will get, so it must be taken before the
        // push_back. For a known path nothing is inserted and found leads to the existing entry.
        auto [found, inserted] = indexByPath.try_emplace(line.path, modules.size());
        if (inserted) {
            modules.push_back(ModuleEntry{baseName(line.path), line.path, line.start, 0});
            highestEnd.push_back(line.end);
            continue;
        }
        ModuleEntry& module = modules[found->second];
        module.baseAddress = std::min(module.baseAddress, line.start);
        highestEnd[found->second] = std::max(highestEnd[found->second], line.end);
    }
    // Sizes wait until all lines are seen, since both ends may still move. Mappings 0x1000-0x2000
    // and 0x5000-0x6000 of one file give base 0x1000 and size 0x5000, the gap included.
    for (std::size_t index = 0; index < modules.size(); ++index) {
        modules[index].size = highestEnd[index] - modules[index].baseAddress;
    }
    return modules;
}

std::vector<HeapEntry> heapsFromMaps(const std::vector<MapsLine>& maps, std::int64_t processId) {
    std::vector<HeapEntry> heaps;
    for (const MapsLine& line : maps) {
        // "[heap]" counts whatever its permissions are, while an anonymous mapping must be both
        // readable and writable.
        bool isHeap = line.path == "[heap]" || (line.isAnonymous() && line.readable && line.writable);
        if (isHeap) {
            heaps.push_back(HeapEntry{line.start, processId, line.protectionFlags(), line.end - line.start});
        }
    }
    return heaps;
}

Address memoryBaseFromMaps(const std::vector<MapsLine>& maps, std::string_view executablePath) {
    std::optional<Address> lowest;
    for (const MapsLine& line : maps) {
        // Paths are compared whole, including a " (deleted)" ending, so the caller must pass the
        // path as the kernel writes it.
        if (line.path == executablePath && (!lowest || line.start < *lowest)) {
            lowest = line.start;
        }
    }
    return lowest.value_or(0);
}

bool StatFields::hasAddressSpace() const {
    return (flags & PF_KTHREAD) == 0 && virtualSize != 0 && state != 'Z' && state != 'X';
}

std::optional<StatFields> parseStat(std::string_view text) {
    // The command name may itself hold spaces and parentheses: it ends at the
    // last ')' of the text.
    std::size_t open = text.find('(');
    // Searching from the back copes with a command such as "a) (b", where the first ')' would cut
    // the name short and shift the fields after it.
    std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    StatFields result;
    result.comm = std::string(text.substr(open + 1, close - open - 1));

    std::string_view rest = text.substr(close + 1);
    std::vector<std::string_view> fields; // fields[0] is field 3 (the state)
    // Field 23 is the last one needed and sits at index 20, so 21 tokens are enough and the rest
    // of the line is left unread.
    while (fields.size() < 21) {
        std::string_view token = nextToken(rest);
        if (token.empty()) {
            break;
        }
        // If the text ends right after a token, its newline clings to it and would make readNumber
        // fail.
        if (token.back() == '\n') {
            token.remove_suffix(1);
        }
        fields.push_back(token);
    }
    if (fields.size() < 21 || fields[0].size() != 1) {
        return std::nullopt;
    }
    // An index is the field number minus 3: field 9 is at 6, 18 at 15, 19 at 16, 22 at 19 and 23
    // at 20.
    auto flags = readNumber<std::uint32_t>(fields[6], 10);
    auto priority = readNumber<std::int32_t>(fields[15], 10);
    auto nice = readNumber<std::int32_t>(fields[16], 10);
    auto startTime = readNumber<std::uint64_t>(fields[19], 10);
    auto virtualSize = readNumber<std::uint64_t>(fields[20], 10);
    if (!flags || !priority || !nice || !startTime || !virtualSize) {
        return std::nullopt;
    }
    result.state = fields[0][0];
    result.flags = *flags;
    result.startTime = *startTime;
    result.priority = *priority;
    result.nice = *nice;
    result.virtualSize = *virtualSize;
    return result;
}

StatusFields parseStatus(std::string_view text) {
    // Lines may come in any order and unknown keys are passed over. A value that does not read
    // leaves its optional empty, so callers can tell it from zero.
    StatusFields result;
    while (!text.empty()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        std::string_view token = nextToken(value);
        if (key == "Tgid") {
            result.threadGroupId = readNumber<std::int64_t>(token, 10);
        } else if (key == "Cpus_allowed") {
            // Groups of 32 bits, most significant first: "ffffffff,ffffffff".
            std::size_t comma = token.rfind(',');
            std::string_view lowGroup = comma == std::string_view::npos ? token : token.substr(comma + 1);
            // Eight hex digits fill 32 bits. "ff,0000000f" gives the group "0000000f" and so 15.
            if (lowGroup.size() <= 8) {
                result.cpusAllowedLow = readNumber<std::uint32_t>(lowGroup, 16);
            }
        }
    }
    return result;
}

std::string firstArgument(std::string_view cmdline) {
    // Without a NUL, find gives npos and the whole text is the argument.
    return std::string(cmdline.substr(0, cmdline.find('\0')));
}

std::string baseName(std::string_view path) {
    // The suffix must go before the slash is sought: "/usr/bin/foo (deleted)" becomes "foo". A
    // path ending in '/' gives an empty name.
    if (path.ends_with(DELETED_SUFFIX)) {
        path.remove_suffix(DELETED_SUFFIX.size());
    }
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace tav
