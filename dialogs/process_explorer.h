#pragma once
// The process explorer without its window: the level listed, its headers and
// rows, the path text and what activating a row stores into the ProcessPick.
// The dialog shows rows() and headers() after every fill() and activate().
//
// The path uses "/" between its components: "" at the process list, then
// "bash/", "bash/Modules/", "bash/Heaps/", "bash/Heaps/55D0C3A4B000/".

#include "dialogs/list_row.h"
#include "dialogs/process_pick.h"
#include "source/work_progress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tav {

class ToolHelp;

enum class ExplorerLevel : int {
    Processes = 0,
    Objects = 1,
    Modules = 2,
    Threads = 3,
    Heaps = 4,
    Blocks = 5
};

// Words of the objects level, which also choose the level from the path.
inline constexpr const char* MODULES_WORD = "Modules";
inline constexpr const char* THREADS_WORD = "Threads";
inline constexpr const char* HEAPS_WORD = "Heaps";

// The three column headers of a level.
[[nodiscard]] std::array<std::string, 3> explorerHeaders(ExplorerLevel level);

// The level a fill lists for path, given the level listed before it. The
// words are searched in the whole path, so a process named "Heaps" opens
// straight at the heaps level.
[[nodiscard]] ExplorerLevel explorerLevelFor(const std::string& path, ExplorerLevel previous);

// Hex column text: upper case, at least eight digits ("%08X" widened to 64 bits).
[[nodiscard]] std::string hexColumnText(std::uint64_t value);
// Byte-count text ("16383 B", "16.00 K", "1.00 M", "4.000 G").
[[nodiscard]] std::string sizeColumnText(Size count);

// Where the shell opens a pick: the buffer's base and its first top row.
struct ProcessOpenPlace {
    Address baseAddress = 0; // memoryBase + PROCESS_CODE_OFFSET
    Address topAddress = 0;  // goToAddress, or baseAddress when it is 0; the selection goes here too
};
[[nodiscard]] ProcessOpenPlace processOpenPlace(const ProcessPick& pick);

// Lists one level's rows, advancing the progress; false once it was cancelled.
using ListingBody = std::function<bool(WorkProgress&)>;
// Runs a listing and returns whether it finished. The body reads only the
// ToolHelp and its own copies, so a runner may run it on another thread.
using ListingRunner = std::function<bool(const ListingBody&)>;

class ProcessExplorer {
public:
    // The explorer only writes pick; both must outlive it.
    ProcessExplorer(ToolHelp& toolHelp, ProcessPick& pick);

    // The opening: empty path, process list, filled.
    void open();
    // Re-reads the level the path and the previous level choose (also the
    // refresh request). Every fill takes fresh lists. Returns false, changing
    // nothing, when the listing was cancelled.
    bool fill();
    // Activates row index of rows(): clears goToAddress, stores the row into
    // the pick by the level, then enters, goes up or picks. Returns false,
    // changing nothing, for an index past the rows, a path that would grow
    // past MAX_PATH_BYTES or a listing that was cancelled.
    bool activate(std::size_t index);
    // Every listing runs through runner from now on; by default it runs in place.
    void setListingRunner(ListingRunner runner) { runner_ = std::move(runner); }

    [[nodiscard]] ExplorerLevel level() const { return level_; }
    [[nodiscard]] std::array<std::string, 3> headers() const { return explorerHeaders(level_); }
    [[nodiscard]] const std::vector<ListRow>& rows() const { return rows_; }
    [[nodiscard]] const std::string& explorerPath() const { return explorerPath_; }
    // What the path box shows: the path, or the path followed by a picked leaf.
    [[nodiscard]] const std::string& pathText() const { return pathText_; }
    // The menu bar's OK button is shown only while the path box has text.
    [[nodiscard]] bool okVisible() const { return !pathText_.empty(); }
    [[nodiscard]] const ProcessPick& pick() const { return pick_; }
    // Whether the picked process still runs: the process list, read now,
    // holds its id under its name (an ended process's id may have gone to
    // another program). True when nothing is picked.
    [[nodiscard]] bool pickedProcessRuns() const;

    // Typing in the list: only rows whose first column holds filter (letters
    // of either case alike) are shown, with the ".." row; empty shows all.
    // Entering a level or going up clears it; a refresh keeps it.
    void setNameFilter(std::string filter);
    [[nodiscard]] const std::string& nameFilter() const { return nameFilter_; }

private:
    // Lists path's level for pick; only once the listing finished do the
    // path, level, pick and rows become these (and the filter is cleared
    // unless keepFilter). False, changing nothing, when it was cancelled.
    bool enter(std::string path, ProcessPick pick, bool keepFilter);
    bool listLevel(ExplorerLevel level, const ProcessPick& pick, std::vector<ListRow>& rows,
                   WorkProgress& progress) const;
    void listProcesses(std::vector<ListRow>& rows) const;
    void listObjects(const ProcessPick& pick, std::vector<ListRow>& rows) const;
    void listModules(const ProcessPick& pick, std::vector<ListRow>& rows) const;
    void listThreads(const ProcessPick& pick, std::vector<ListRow>& rows) const;
    bool listHeaps(const ProcessPick& pick, std::vector<ListRow>& rows, WorkProgress& progress) const;
    bool listBlocks(const ProcessPick& pick, std::vector<ListRow>& rows, WorkProgress& progress) const;
    void storeIntoPick(const ListRow& row, ProcessPick& pick) const;
    void applyNameFilter();

    ToolHelp& toolHelp_;
    ProcessPick& pick_;
    ExplorerLevel level_ = ExplorerLevel::Processes;
    std::string explorerPath_;
    std::string pathText_;
    std::vector<ListRow> rows_;
    // Every row of the level, before the filter.
    std::vector<ListRow> allRows_;
    std::string nameFilter_;
    ListingRunner runner_;
};

} // namespace tav
