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
    std::snprintf(text, sizeof text, "%" PRIX32, flags);
    return text;
}

// Reads a column text the fill wrote in base (16 for addresses, 10 for
// ids); nullopt leaves the field it was meant for as it was.
std::optional<std::uint64_t> readNumber(const std::string& text, int base) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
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
    const auto folded = [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
    };
    return std::search(name.begin(), name.end(), filter.begin(), filter.end(),
                       [&](char a, char b) { return folded(a) == folded(b); }) != name.end();
}

ListRow makeRow(std::string first, std::string second, std::string third, ItemKind kind, int image) {
    return ListRow{{std::move(first), std::move(second), std::move(third)}, kind, image};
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
        return previous == ExplorerLevel::Heaps ? ExplorerLevel::Blocks : ExplorerLevel::Heaps;
    }
    return ExplorerLevel::Objects;
}

std::string hexColumnText(std::uint64_t value) {
    char text[24];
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
    return ProcessOpenPlace{base, pick.goToAddress != 0 ? pick.goToAddress : base};
}

ProcessExplorer::ProcessExplorer(ToolHelp& toolHelp, ProcessPick& pick) : toolHelp_(toolHelp), pick_(pick) {}

void ProcessExplorer::open() {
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
    rows_.clear();
    for (const ListRow& row : allRows_) {
        if (row.kind == ITEM_UP || containsFolded(row.columns[0], nameFilter_)) {
            rows_.push_back(row);
        }
    }
}

void ProcessExplorer::fill() {
    // The fill writes every row of the level; the filter then picks the ones shown.
    rows_.clear();
    if (!explorerPath_.empty()) {
        rows_.push_back(makeRow("..", "", "", ITEM_UP, IMAGE_FOLDER));
    }
    level_ = explorerLevelFor(explorerPath_, level_);
    switch (level_) {
    case ExplorerLevel::Processes:
        fillProcesses();
        break;
    case ExplorerLevel::Objects:
        fillObjects();
        break;
    case ExplorerLevel::Modules:
        fillModules();
        break;
    case ExplorerLevel::Threads:
        fillThreads();
        break;
    case ExplorerLevel::Heaps:
        fillHeaps();
        break;
    case ExplorerLevel::Blocks:
        fillBlocks();
        break;
    }
    allRows_ = rows_;
    applyNameFilter();
    pathText_ = explorerPath_;
}

void ProcessExplorer::fillProcesses() {
    for (const ProcessEntry& process : toolHelp_.processes()) {
        rows_.push_back(makeRow(process.name, decimalText(process.processId),
                                hexColumnText(process.memoryBase), ITEM_FOLDER, IMAGE_FOLDER));
    }
}

void ProcessExplorer::fillObjects() {
    std::int64_t moduleCount = static_cast<std::int64_t>(toolHelp_.modules(pick_.processId).size());
    std::int64_t threadCount = 0;
    for (const ThreadEntry& thread : toolHelp_.threads(pick_.processId)) {
        if (thread.ownerProcessId == pick_.processId) {
            ++threadCount;
        }
    }
    std::int64_t heapCount = static_cast<std::int64_t>(toolHelp_.heaps(pick_.processId).size());
    rows_.push_back(makeRow(MODULES_WORD, decimalText(moduleCount), "", ITEM_FOLDER, IMAGE_FOLDER));
    rows_.push_back(makeRow(THREADS_WORD, decimalText(threadCount), "", ITEM_FOLDER, IMAGE_FOLDER));
    rows_.push_back(makeRow(HEAPS_WORD, decimalText(heapCount), "", ITEM_FOLDER, IMAGE_FOLDER));
}

void ProcessExplorer::fillModules() {
    for (const ModuleEntry& module : toolHelp_.modules(pick_.processId)) {
        rows_.push_back(makeRow(module.name, hexColumnText(module.baseAddress), sizeColumnText(module.size),
                                ITEM_FILE, IMAGE_DOCUMENT));
    }
}

void ProcessExplorer::fillThreads() {
    for (const ThreadEntry& thread : toolHelp_.threads(pick_.processId)) {
        if (thread.ownerProcessId != pick_.processId) {
            continue;
        }
        rows_.push_back(makeRow(decimalText(thread.threadId), decimalText(thread.priority),
                                hexColumnText(thread.accessKey), ITEM_FILE, IMAGE_DOCUMENT));
    }
}

void ProcessExplorer::fillHeaps() {
    for (const HeapEntry& heap : toolHelp_.heaps(pick_.processId)) {
        std::size_t blockCount = toolHelp_.heapBlocks(heap.processId, heap.heapId).size();
        rows_.push_back(makeRow(hexColumnText(heap.heapId),
                                decimalText(static_cast<std::int64_t>(blockCount)), flagsText(heap.flags),
                                ITEM_FOLDER, IMAGE_FOLDER));
    }
}

void ProcessExplorer::fillBlocks() {
    for (const HeapBlock& block : toolHelp_.heapBlocks(pick_.processId, pick_.heapId)) {
        rows_.push_back(makeRow(hexColumnText(block.address), sizeColumnText(block.size),
                                flagsText(block.flags), ITEM_FILE, IMAGE_DOCUMENT));
    }
}

void ProcessExplorer::storeIntoPick(const ListRow& row) {
    switch (level_) {
    case ExplorerLevel::Processes: {
        pick_.processName = row.columns[0];
        if (auto processId = readNumber(row.columns[1], 10)) {
            pick_.processId = static_cast<std::int64_t>(*processId);
        }
        if (auto memoryBase = readHex(row.columns[2])) {
            pick_.memoryBase = *memoryBase;
        }
        break;
    }
    case ExplorerLevel::Modules:
        if (auto baseAddress = readHex(row.columns[1])) {
            pick_.goToAddress = *baseAddress + MODULE_HEADER_SIZE;
        }
        break;
    case ExplorerLevel::Heaps:
        if (auto heapId = readHex(row.columns[0])) {
            pick_.heapId = *heapId;
            pick_.goToAddress = *heapId;
        }
        break;
    case ExplorerLevel::Blocks:
        if (auto address = readHex(row.columns[0])) {
            pick_.goToAddress = *address;
        }
        break;
    case ExplorerLevel::Objects:
    case ExplorerLevel::Threads:
        break;
    }
}

bool ProcessExplorer::activate(std::size_t index) {
    if (index >= rows_.size()) {
        return false;
    }
    const ListRow row = rows_[index]; // a copy: the fill below replaces rows_
    if (row.kind == ITEM_FOLDER && explorerPath_.size() + row.columns[0].size() + 1 > MAX_PATH_BYTES) {
        return false;
    }

    pick_.goToAddress = 0;
    if (row.kind != ITEM_UP) {
        storeIntoPick(row);
    }
    switch (row.kind) {
    case ITEM_FOLDER:
        explorerPath_ += row.columns[0];
        explorerPath_ += '/';
        nameFilter_.clear();
        fill();
        break;
    case ITEM_FILE:
        pathText_ = explorerPath_ + row.columns[0];
        break;
    case ITEM_UP:
        explorerPath_ = parentPath(explorerPath_);
        nameFilter_.clear();
        fill();
        break;
    }
    return true;
}

} // namespace tav
