// Costs of the edit buffer's hot paths: a 16 KiB read (as a search chunk)
// over a large file with patches laid at random places, patching and taking
// back, classifying a byte, and a 16 KiB read of process memory; and how the
// patch list grows: N one-byte patches added (each followed by the status
// row's read, as the window makes one after every edit, or not, as the batch
// mode does), then read back and taken back one by one, scattered over the
// file or all stacked on one byte. The time per patch should stay flat as N
// grows, and stacking should cost about what spreading does.

#include "core/buffer_view.h"
#include "core/edit_buffer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using tav::Address;
using tav::Byte;
using tav::Size;

constexpr Size FILE_LENGTH = Size{1} << 30; // sparse: costs no disk
constexpr Size READ_LENGTH = 16384;

// A sparse 1 GiB file that lives as long as the program.
const std::string& largeFile() {
    static const std::string path = [] {
        std::string pattern = "/tmp/tav-buffer-bench-XXXXXX";
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0 || ::ftruncate(descriptor, static_cast<off_t>(FILE_LENGTH)) != 0) {
            std::abort();
        }
        ::close(descriptor);
        std::atexit([] { ::unlink(largeFile().c_str()); });
        return pattern;
    }();
    return path;
}

// Opens the large file and lays count patches of 1 to 16 bytes over it at
// random places.
void layPatches(tav::EditBuffer& buffer, Size count) {
    if (!buffer.open(tav::openFileSource(largeFile()), largeFile())) {
        std::abort();
    }
    std::mt19937_64 random(42);
    const std::vector<Byte> bytes(16, 0xAB);
    for (Size index = 0; index < count; ++index) {
        buffer.addPatch(random() % FILE_LENGTH, 1 + random() % 16, bytes.data());
    }
}

void fileRead(benchmark::State& state) {
    tav::EditBuffer buffer;
    layPatches(buffer, static_cast<Size>(state.range(0)));
    std::vector<Byte> destination(READ_LENGTH);
    std::mt19937_64 random(1);
    for (auto _ : state) {
        const Address address = random() % (FILE_LENGTH - READ_LENGTH);
        benchmark::DoNotOptimize(buffer.read(address, READ_LENGTH, destination.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * READ_LENGTH));
}
BENCHMARK(fileRead)->Arg(0)->Arg(1000)->Arg(100000);

void addPatchAndUndo(benchmark::State& state) {
    tav::EditBuffer buffer;
    layPatches(buffer, static_cast<Size>(state.range(0)));
    const Byte bytes[4] = {1, 2, 3, 4};
    std::mt19937_64 random(2);
    for (auto _ : state) {
        buffer.addPatch(random() % FILE_LENGTH, sizeof bytes, bytes);
        buffer.undo();
    }
}
BENCHMARK(addPatchAndUndo)->Arg(0)->Arg(100000);

// One classify per run as the painter asks it: past the selection, with
// patches elsewhere in the file.
void classify(benchmark::State& state) {
    tav::EditBuffer buffer;
    const tav::BufferView view{buffer};
    layPatches(buffer, static_cast<Size>(state.range(0)));
    std::mt19937_64 random(3);
    for (auto _ : state) {
        Size run = 0;
        benchmark::DoNotOptimize(view.classify(1 + random() % (FILE_LENGTH - 1), run));
        benchmark::DoNotOptimize(run);
    }
}
BENCHMARK(classify)->Arg(0)->Arg(1000)->Arg(100000);

// N patches as a batch of write commands makes them: each one byte, each
// followed by the status row's read of four bytes at it; then a read of
// every patched byte, then undo all. stacked puts them all on one byte.
void growPatchList(benchmark::State& state, bool stacked, bool readEach = true) {
    const auto count = static_cast<Size>(state.range(0));
    std::vector<Address> places(count);
    std::mt19937_64 random(4);
    for (Address& place : places) {
        place = stacked ? FILE_LENGTH / 2 : random() % FILE_LENGTH;
    }
    for (auto _ : state) {
        state.PauseTiming();
        tav::EditBuffer buffer;
        if (!buffer.open(tav::openFileSource(largeFile()), largeFile())) {
            std::abort();
        }
        state.ResumeTiming();
        Byte status[4];
        for (Size index = 0; index < count; ++index) {
            const auto value = static_cast<Byte>(index);
            buffer.addPatch(places[index], 1, &value);
            if (readEach) {
                benchmark::DoNotOptimize(buffer.read(places[index], sizeof status, status));
            }
        }
        for (const Address place : places) {
            benchmark::DoNotOptimize(buffer.read(place, sizeof status, status));
        }
        while (buffer.undo()) {
        }
        state.PauseTiming();
        buffer.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void scatteredPatches(benchmark::State& state) {
    growPatchList(state, false);
}
BENCHMARK(scatteredPatches)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void stackedPatches(benchmark::State& state) {
    growPatchList(state, true);
}
BENCHMARK(stackedPatches)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// N appends, then N reads, then undo all, with no read between the appends.
void scatteredPatchesUnread(benchmark::State& state) {
    growPatchList(state, false, false);
}
BENCHMARK(scatteredPatchesUnread)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond);

// Undo All of N scattered one-byte patches, then Redo: the step that puts
// a million patches back must not lay them again one by one.
void undoAllAndRedo(benchmark::State& state) {
    const auto count = static_cast<Size>(state.range(0));
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(largeFile()), largeFile())) {
        std::abort();
    }
    std::mt19937_64 random(5);
    for (Size index = 0; index < count; ++index) {
        const auto value = static_cast<Byte>(index);
        buffer.addPatch(random() % FILE_LENGTH, 1, &value);
    }
    for (auto _ : state) {
        if (!buffer.undoAll() || !buffer.redo()) {
            std::abort();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(undoAllAndRedo)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

// N scattered one-byte patches laid in one go into a fresh buffer, as a
// journal's edits are restored at an open.
void patchesLaidTogether(benchmark::State& state) {
    const auto count = static_cast<Size>(state.range(0));
    std::mt19937_64 random(6);
    std::vector<tav::Patch> patches(count);
    for (tav::Patch& patch : patches) {
        patch.address = random() % FILE_LENGTH;
        patch.length = 1;
        patch.bytes.assign(1, static_cast<Byte>(patch.address));
    }
    for (auto _ : state) {
        state.PauseTiming();
        tav::EditBuffer buffer;
        if (!buffer.open(tav::openFileSource(largeFile()), largeFile())) {
            std::abort();
        }
        std::vector<tav::Patch> batch = patches;
        state.ResumeTiming();
        if (!buffer.addPatches(std::move(batch))) {
            std::abort();
        }
        state.PauseTiming();
        buffer.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(patchesLaidTogether)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// The heap the process holds now, as the allocator counts it.
std::size_t heapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// N one-byte patches at random places of a 1 GiB file, added one by one as a
// script of writes adds them: the time per patch (items_per_second) and the
// heap each one costs should stay about flat from 10k to 4M.
void scatteredOneBytePatches(benchmark::State& state) {
    const auto count = static_cast<Size>(state.range(0));
    std::vector<Address> places(count);
    std::mt19937_64 random(7);
    for (Address& place : places) {
        place = random() % FILE_LENGTH;
    }
    double bytesPerPatch = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto buffer = std::make_unique<tav::EditBuffer>();
        if (!buffer->open(tav::openFileSource(largeFile()), largeFile())) {
            std::abort();
        }
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        for (Size index = 0; index < count; ++index) {
            const auto value = static_cast<Byte>(index);
            buffer->addPatch(places[index], 1, &value);
        }
        state.PauseTiming();
        bytesPerPatch = static_cast<double>(heapInUse() - before) / static_cast<double>(count);
        buffer.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_patch"] = bytesPerPatch;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(scatteredOneBytePatches)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond);

void processRead(benchmark::State& state) {
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openProcessSource(::getpid()), "self")) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    const std::vector<Byte> memory(READ_LENGTH, 0x5A);
    std::vector<Byte> destination(READ_LENGTH);
    const auto address = reinterpret_cast<Address>(memory.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(buffer.read(address, READ_LENGTH, destination.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * READ_LENGTH));
}
BENCHMARK(processRead);

} // namespace

BENCHMARK_MAIN();
