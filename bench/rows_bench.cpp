// Composing every row of a full-screen pane, as one paint does: one read of
// the paint window, then composeRow for each row, with a selection, patches
// and bookmarks in view so that classify answers in short runs.

#include "core/buffer_pane.h"
#include "pane/paint_window.h"
#include "pane/pane_metrics.h"
#include "pane/row_composer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tav;

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr Rect CELL{0, 0, 8, 16};
constexpr Size FILE_SIZE = 1 << 20;

// A file of FILE_SIZE bytes in the temporary folder, removed at exit.
class BenchFile {
public:
    BenchFile() {
        const char* folder = std::getenv("TMPDIR");
        path_ =
            std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tav_rows_bench_XXXXXX";
        // mkstemp fills in the X's at the end of path_ in place, so path_ holds the real name only
        // after this call; path() and the destructor rely on that.
        const int descriptor = mkstemp(path_.data());
        if (descriptor < 0) {
            std::perror("mkstemp");
            std::exit(1);
        }
        std::vector<Byte> bytes(FILE_SIZE);
        // The i >> 8 term makes each 256-byte block start one higher than the block before: index
        // 0 gives 0, and index 256 gives 1792 + 1, which is 1 as a byte.
        for (Size i = 0; i < FILE_SIZE; ++i) {
            bytes[i] = static_cast<Byte>(i * 7 + (i >> 8));
        }
        // A short write counts as a failure too, so the file has its full size whenever the
        // benchmarks run.
        if (write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::perror("write");
            std::exit(1);
        }
        close(descriptor);
    }
    ~BenchFile() { unlink(path_.c_str()); }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Made on the first call and shared by the benchmarks after that; the static's destructor removes
// the file at exit.
const BenchFile& benchFile() {
    static const BenchFile file;
    return file;
}

// top 0x1000; the view covers about 4 KiB from there.
void prepare(BufferPane& pane, bool manyPatches) {
    if (!pane.open(tav::openFileSource(benchFile().path()), benchFile().path())) {
        std::fprintf(stderr, "cannot open %s: %s\n", benchFile().path().c_str(), pane.lastError().c_str());
        std::exit(1);
    }
    pane.view().topAddress = 0x1000;
    pane.view().setSelection(0x1100, 300);
    const int patchCount = manyPatches ? 64 : 8;
    // Eight patches end with one at 0x11AB, near the top of the view; 64 of them reach 0x1F03 and
    // so are spread over nearly all of it.
    for (int i = 0; i < patchCount; ++i) {
        const Byte bytes[] = {0x90, 0x90, 0x90, 0x90};
        pane.addPatch(0x1000 + static_cast<Address>(i) * 61, 4, bytes);
    }
    for (int i = 0; i < BOOKMARK_COUNT; ++i) {
        pane.view().insertBookmark(0x1400 + static_cast<Address>(i) * 300, 16);
    }
}

void composeView(benchmark::State& state, int wordSize, bool withOther, bool manyPatches) {
    BufferPane pane;
    BufferPane other;
    prepare(pane, manyPatches);
    if (withOther) {
        if (!other.open(tav::openFileSource(benchFile().path()), benchFile().path())) {
            std::exit(1);
        }
        // Both panes open the same file, so they differ only through their patches: here 0x00 0x11
        // stands against the file's 0x12 0x19.
        const Byte bytes[] = {0x00, 0x11};
        other.addPatch(0x1200, 2, bytes);
    }

    PaneLayout layout;
    layout.wordSize = wordSize;
    layout.offsetSize = 3;
    const int rows = rowsInView(HEIGHT, CELL.height);
    PaintWindow window;
    ComposedRow row;
    std::size_t runs = 0;
    for (auto _ : state) {
        // The geometry and the window read are timed together with the rows, since a paint needs
        // all three.
        const PaneGeometry geometry = computeMetrics(CELL, WIDTH, layout);
        window.fill(pane, withOther ? &other : nullptr, pane.view().topAddress,
                    paintWindowCells(rows, geometry.bytesPerRow));
        // Nothing in the row loop moves the cursor, so composeRow has to leave it at the next row;
        // a new one per iteration starts again at the top.
        RowCursor cursor{pane.view().topAddress, 0, {}};
        // Reset per iteration, so the counter reports the runs of one paint and not a sum over all
        // iterations.
        runs = 0;
        for (int r = 0; r < rows; ++r) {
            composeRow(pane, window, geometry, cursor, row);
            runs += row.runs.size();
            benchmark::DoNotOptimize(row.runs.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = rows;
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["bytesPerRow"] = static_cast<double>(computeMetrics(CELL, WIDTH, layout).bytesPerRow);
}

// The first argument is the word size and the second turns on the pane to compare with, so {1, 1}
// is one-byte words with differences.
void BM_ComposeView(benchmark::State& state) {
    composeView(state, static_cast<int>(state.range(0)), state.range(1) != 0, false);
}
BENCHMARK(BM_ComposeView)
    ->ArgNames({"wordSize", "diffs"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_ComposeViewManyPatches(benchmark::State& state) {
    composeView(state, 1, true, true);
}
BENCHMARK(BM_ComposeViewManyPatches)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
