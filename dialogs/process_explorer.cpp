/*
 * Walks processes, their modules, threads, heaps and heap blocks, and turns each level into text
 * rows. fill() and the folder and ".." rows of activate() go through enter(), which derives the
 * level from the path, lists into local rows and takes over path, pick, level and rows only once
 * the listing has finished. The rows also feed the pick: storeIntoPick() parses numbers back out
 * of the column texts, so the format a list method writes and the base read there must agree.
 * allRows_ keeps the whole level, rows_ the filtered part that activate() indexes.
 */
#include "dialogs/process_explorer.h"

#include "core/size_format.h"
#include "source/proc_tool_help.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>

namespace tav {

namespace {

// Indexed by the numeric value of ExplorerLevel, so the entries must stay in the order of that
// enum.
const std::array<std::array<const char*, 3>, 6> HEADERS = {{
    {"Process", "PID", "Base"},
    {"Objects", "Count", ""},
    {"Module", "Address", "Size"},
    {"Thread ID", "Priority", "Access"},
    {"Heap ID", "Blocks", "Flags"},
    {"Address", "Size", "Flags"},
}};

std::string decimalText(std::int64_t value) {
    return std::to_string(value);
}

std::string flagsText(std::uint32_t flags) {
    char text[16];
    // No padding: 0 gives "0". Eight digits and the terminator are the most that 32 bits need.
    std::snprintf(text, sizeof text, "%" PRIX32, flags);
    return text;
}

// Reads a column text the fill wrote in base (16 for addresses, 10 for
// ids); nullopt leaves the field it was meant for as it was.
std::optional<std::uint64_t> readNumber(const std::string& text, int base) {
    std::uint64_t value = 0;
    // from_chars accepts no "0x", no leading space and, for an unsigned type, no minus sign.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end test refuses a text read only in part: "12ab" in base 10 stops at "a" and gives
    // nullopt.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> readHex(const std::string& text) {
    return readNumber(text, 16);
}

// Whether name holds filter, letters of either case alike.
bool containsFolded(const std::string& name, const std::string& filter) {
    // Only A to Z fold, so bytes of multi-byte characters must match exactly.
    const auto folded = [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
    };
    return std::search(name.begin(), name.end(), filter.begin(), filter.end(),
                       [&](char a, char b) { return folded(a) == folded(b); }) != name.end();
}

ListRow makeRow(std::string first, std::string second, std::string third, ItemKind kind, int image) {
    return ListRow{{std::move(first), std::move(second), std::move(third)}, kind, image, {}};
}

} // namespace

std::array<std::string, 3> explorerHeaders(ExplorerLevel level) {
    const auto& texts = HEADERS[static_cast<std::size_t>(level)];
    return {texts[0], texts[1], texts[2]};
}

ExplorerLevel explorerLevelFor(const std::string& path, ExplorerLevel previous) {
    if (path.empty()) {
        return ExplorerLevel::Processes;
    }
    if (path.find(MODULES_WORD) != std::string::npos) {
        return ExplorerLevel::Modules;
    }
    if (path.find(THREADS_WORD) != std::string::npos) {
        return ExplorerLevel::Threads;
    }
    if (path.find(HEAPS_WORD) != std::string::npos) {
        // "bash/Heaps/" and the path of one heap both contain the word, so the level before
        // decides. From Objects, "bash/Heaps/" gives Heaps; entering a heap from there gives
        // Blocks; going up from Blocks gives Heaps again.
        return previous == ExplorerLevel::Heaps ? ExplorerLevel::Blocks : ExplorerLevel::Heaps;
    }
    return ExplorerLevel::Objects;
}

std::string hexColumnText(std::uint64_t value) {
    char text[24];
    // Eight digits are the minimum, not a limit: 0x400000 gives "00400000", while 0x55D0C3A4B000
    // keeps its twelve digits.
    std::snprintf(text, sizeof text, "%08" PRIX64, value);
    return text;
}

std::string sizeColumnText(Size count) {
    // The status row's byte-count text; it holds only ASCII, so narrowing is exact.
    std::string text;
    for (char16_t unit : formatSize(count)) {
        text.push_back(static_cast<char>(unit));
    }
    return text;
}

ProcessOpenPlace processOpenPlace(const ProcessPick& pick) {
    Address base = pick.memoryBase + PROCESS_CODE_OFFSET;
    // goToAddress is used as stored, without the offset. It is 0 after a process row is activated,
    // so both places are then the base.
    return ProcessOpenPlace{base, pick.goToAddress != 0 ? pick.goToAddress : base};
}

ProcessExplorer::ProcessExplorer(ToolHelp& toolHelp, ProcessPick& pick) : toolHelp_(toolHelp), pick_(pick) {}

void ProcessExplorer::open() {
    // The pick is not reset here, so values from an earlier run stay until a row overwrites them.
    // The filter has to be cleared by hand because fill() keeps it.
    explorerPath_.clear();
    level_ = ExplorerLevel::Processes;
    nameFilter_.clear();
    fill();
}

void ProcessExplorer::setNameFilter(std::string filter) {
    nameFilter_ = std::move(filter);
    applyNameFilter();
}

void ProcessExplorer::applyNameFilter() {
    // Rebuilt from the full listing, so shortening the filter brings rows back without reading the
    // system again.
    rows_.clear();
    for (const ListRow& row : allRows_) {
        if (row.kind == ITEM_UP || containsFolded(row.columns[0], nameFilter_)) {
            rows_.push_back(row);
        }
    }
}

bool ProcessExplorer::pickedProcessRuns() const {
    if (pick_.processId == 0) {
        return true;
    }
    for (const ProcessEntry& entry : toolHelp_.processes()) {
        if (entry.processId == pick_.processId) {
            return entry.name == pick_.processName;
        }
    }
    return false;
}

bool ProcessExplorer::fill() {
    return enter(explorerPath_, pick_, true);
}

bool ProcessExplorer::enter(std::string path, ProcessPick pick, bool keepFilter) {
    // Must be worked out before level_ is replaced below, since the old level takes part in the
    // choice.
    const ExplorerLevel level = explorerLevelFor(path, level_);
    // The listing writes every row of the level; the filter then picks the ones shown.
    std::vector<ListRow> rows;
    if (!path.empty()) {
        rows.push_back(makeRow("..", "", "", ITEM_UP, IMAGE_FOLDER));
    }
    // The body refers to this call's locals, so a runner must not return before the body has
    // ended, even if it uses another thread.
    const ListingBody body = [&](WorkProgress& progress) { return listLevel(level, pick, rows, progress); };
    bool finished = false;
    if (runner_) {
        finished = runner_(body);
    } else {
        WorkProgress progress;
        finished = body(progress);
    }
    // Rows listed before the cancel are dropped with the local vector; no member has been touched
    // yet.
    if (!finished) {
        return false;
    }
    explorerPath_ = std::move(path);
    // pick_ is a reference, so this writes straight into the caller's ProcessPick.
    pick_ = pick;
    level_ = level;
    allRows_ = std::move(rows);
    if (!keepFilter) {
        nameFilter_.clear();
    }
    applyNameFilter();
    // Drops the name of a leaf picked earlier from the path box.
    pathText_ = explorerPath_;
    return true;
}

bool ProcessExplorer::listLevel(ExplorerLevel level, const ProcessPick& pick, std::vector<ListRow>& rows,
                                WorkProgress& progress) const {
    switch (level) {
    case ExplorerLevel::Processes:
        listProcesses(rows);
        break;
    case ExplorerLevel::Objects:
        listObjects(pick, rows);
        break;
    case ExplorerLevel::Modules:
        listModules(pick, rows);
        break;
    case ExplorerLevel::Threads:
        listThreads(pick, rows);
        break;
    case ExplorerLevel::Heaps:
        return listHeaps(pick, rows, progress);
    case ExplorerLevel::Blocks:
        return listBlocks(pick, rows, progress);
    }
    return true;
}

void ProcessExplorer::listProcesses(std::vector<ListRow>& rows) const {
    for (const ProcessEntry& process : toolHelp_.processes()) {
        // The id is written in decimal and the base in hex, as storeIntoPick() reads them back.
        rows.push_back(makeRow(process.name, decimalText(process.processId),
                               hexColumnText(process.memoryBase), ITEM_FOLDER, IMAGE_FOLDER));
    }
}

void ProcessExplorer::listObjects(const ProcessPick& pick, std::vector<ListRow>& rows) const {
    std::int64_t moduleCount = static_cast<std::int64_t>(toolHelp_.modules(pick.processId).size());
    std::int64_t threadCount = 0;
    for (const ThreadEntry& thread : toolHelp_.threads(pick.processId)) {
        // The same owner test as in listThreads(), so the count and the rows of that level follow
        // one rule.
        if (thread.ownerProcessId == pick.processId) {
            ++threadCount;
        }
    }
    std::int64_t heapCount = static_cast<std::int64_t>(toolHelp_.heaps(pick.processId).size());
    // These words become path components when their row is entered, and explorerLevelFor()
    // searches for the same constants.
    rows.push_back(makeRow(MODULES_WORD, decimalText(moduleCount), "", ITEM_FOLDER, IMAGE_FOLDER));
    rows.push_back(makeRow(THREADS_WORD, decimalText(threadCount), "", ITEM_FOLDER, IMAGE_FOLDER));
    rows.push_back(makeRow(HEAPS_WORD, decimalText(heapCount), "", ITEM_FOLDER, IMAGE_FOLDER));
}

void ProcessExplorer::listModules(const ProcessPick& pick, std::vector<ListRow>& rows) const {
    for (const ModuleEntry& module : toolHelp_.modules(pick.processId)) {
        rows.push_back(makeRow(module.name, hexColumnText(module.baseAddress), sizeColumnText(module.size),
                               ITEM_FILE, IMAGE_DOCUMENT));
        rows.back().detail = module.path;
    }
}

void ProcessExplorer::listThreads(const ProcessPick& pick, std::vector<ListRow>& rows) const {
    for (const ThreadEntry& thread : toolHelp_.threads(pick.processId)) {
        if (thread.ownerProcessId != pick.processId) {
            continue;
        }
        rows.push_back(makeRow(decimalText(thread.threadId), decimalText(thread.priority),
                               hexColumnText(thread.accessKey), ITEM_FILE, IMAGE_DOCUMENT));
    }
}

bool ProcessExplorer::listHeaps(const ProcessPick& pick, std::vector<ListRow>& rows,
                                WorkProgress& progress) const {
    const std::vector<HeapEntry> heaps = toolHelp_.heaps(pick.processId);
    Size total = 0;
    for (const HeapEntry& heap : heaps) {
        total += heap.size;
    }
    // The total is the summed size of the heaps and has to be set before the first walk advances
    // the progress.
    progress.setTotal(total);
    for (const HeapEntry& heap : heaps) {
        // The blocks are read only to be counted, so this level costs a walk of each heap and can
        // be cancelled like the blocks level.
        std::size_t blockCount = toolHelp_.heapBlocks(heap.processId, heap.heapId, &progress).size();
        // Tested before the row is added, so the count of an interrupted walk is not listed.
        if (progress.cancelled()) {
            return false;
        }
        rows.push_back(makeRow(hexColumnText(heap.heapId), decimalText(static_cast<std::int64_t>(blockCount)),
                               flagsText(heap.flags), ITEM_FOLDER, IMAGE_FOLDER));
    }
    return true;
}

bool ProcessExplorer::listBlocks(const ProcessPick& pick, std::vector<ListRow>& rows,
                                 WorkProgress& progress) const {
    // The heap comes from pick.heapId, stored when its row was activated, and not from the path.
    const std::vector<HeapBlock> blocks = toolHelp_.heapBlocks(pick.processId, pick.heapId, &progress);
    if (progress.cancelled()) {
        return false;
    }
    for (const HeapBlock& block : blocks) {
        rows.push_back(makeRow(hexColumnText(block.address), sizeColumnText(block.size),
                               flagsText(block.flags), ITEM_FILE, IMAGE_DOCUMENT));
    }
    return true;
}

void ProcessExplorer::storeIntoPick(const ListRow& row, ProcessPick& pick) const {
    // level_ is still the level the row was listed at, which tells what its columns mean; this
    // must therefore run before enter() changes it.
    switch (level_) {
    case ExplorerLevel::Processes: {
        pick.processName = row.columns[0];
        if (auto processId = readNumber(row.columns[1], 10)) {
            pick.processId = static_cast<std::int64_t>(*processId);
        }
        if (auto memoryBase = readHex(row.columns[2])) {
            pick.memoryBase = *memoryBase;
        }
        break;
    }
    case ExplorerLevel::Modules:
        if (auto baseAddress = readHex(row.columns[1])) {
            pick.goToAddress = *baseAddress;
        }
        break;
    case ExplorerLevel::Heaps:
        if (auto heapId = readHex(row.columns[0])) {
            pick.heapId = *heapId;
            // The heap's id doubles as the address to show, until a block picked in the next level
            // replaces it.
            pick.goToAddress = *heapId;
        }
        break;
    case ExplorerLevel::Blocks:
        if (auto address = readHex(row.columns[0])) {
            pick.goToAddress = *address;
        }
        break;
    // These rows hold no address to go to, so goToAddress keeps the 0 set by activate().
    case ExplorerLevel::Objects:
    case ExplorerLevel::Threads:
        break;
    }
}

bool ProcessExplorer::activate(std::size_t index) {
    if (index >= rows_.size()) {
        return false;
    }
    const ListRow row = rows_[index]; // a copy: the listing below replaces rows_
    // The 1 counts the "/" added on entering. Leaves are not tested, as they do not lengthen
    // explorerPath_.
    if (row.kind == ITEM_FOLDER && explorerPath_.size() + row.columns[0].size() + 1 > MAX_PATH_BYTES) {
        return false;
    }

    // Changes go to a copy, so a cancelled listing leaves the caller's pick as it was.
    ProcessPick pick = pick_;
    // Without this, a thread row picked after a module would still lead to the module's address.
    pick.goToAddress = 0;
    if (row.kind != ITEM_UP) {
        storeIntoPick(row, pick);
    }
    switch (row.kind) {
    case ITEM_FOLDER:
        return enter(explorerPath_ + row.columns[0] + '/', std::move(pick), false);
    case ITEM_FILE:
        pick_ = std::move(pick);
        // Built from explorerPath_, which a leaf does not change, so a second pick replaces the
        // first name instead of following it.
        pathText_ = explorerPath_ + row.columns[0];
        return true;
    case ITEM_UP:
        // The process and heap stored earlier stay in the pick; only goToAddress is back at 0.
        return enter(parentPath(explorerPath_), std::move(pick), false);
    }
    return true;
}

} // namespace tav
