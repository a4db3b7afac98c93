// Costs of inserting and deleting bytes in-process: one insert at byte 0
// of a 16 GiB sparse file followed by a read of its last byte (the layout
// stays a few pieces, so this is no copy of anything), and N mixed edits (a
// third one-byte inserts, a third one-byte deletes, a third one-byte
// overwrites) at random places of a 16 MiB file, each followed by the
// one-byte read the status row makes. The time per edit should stay flat as
// N grows, and the heap bytes per edit (bytes_per_edit, what the buffer
// holds once the edits are made, from the allocator's count) with it.

#include "core/edit_buffer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

using tav::Address;
using tav::Byte;
using tav::Size;

// A sparse file of length bytes, removed when the program ends.
std::string sparseFile(Size length) {
    std::string pattern = "/tmp/tav-insert-bench-XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0 || ::ftruncate(descriptor, static_cast<off_t>(length)) != 0) {
        std::abort();
    }
    ::close(descriptor);
    return pattern;
}

// The bytes the allocator has handed out and not had back.
Size heapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<Size>(info.uordblks + info.hblkhd);
}

void openOrStop(tav::EditBuffer& buffer, const std::string& path) {
    if (!buffer.open(tav::openFileSource(path), path)) {
        std::abort();
    }
}

void insertAtZeroOfSixteenGiB(benchmark::State& state) {
    constexpr Size LENGTH = Size{16} << 30;
    const std::string path = sparseFile(LENGTH);
    tav::EditBuffer buffer;
    openOrStop(buffer, path);
    const Byte inserted = 0x41;
    for (auto _ : state) {
        if (!buffer.insertBytes(0, 1, &inserted)) {
            std::abort();
        }
        Byte last = 0xFF;
        if (buffer.read(buffer.size - 1, 1, &last) != 1 || last != 0 || buffer.size != LENGTH + 1) {
            std::abort();
        }
        benchmark::DoNotOptimize(last);
        // Each round is the first insert of a buffer that never moved.
        state.PauseTiming();
        buffer.undo();
        state.ResumeTiming();
    }
    ::unlink(path.c_str());
}
BENCHMARK(insertAtZeroOfSixteenGiB)->Unit(benchmark::kMicrosecond);

void mixedEdits(benchmark::State& state) {
    constexpr Size LENGTH = Size{16} << 20;
    const std::string path = sparseFile(LENGTH);
    const auto count = static_cast<Size>(state.range(0));
    Size heldBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto buffer = std::make_unique<tav::EditBuffer>();
        openOrStop(*buffer, path);
        std::mt19937_64 random(26);
        const Size before = heapBytes();
        state.ResumeTiming();
        for (Size index = 0; index < count; ++index) {
            const Address at = random() % buffer->size;
            const auto value = static_cast<Byte>(index);
            bool done = false;
            switch (index % 3) {
            case 0:
                done = buffer->insertBytes(at, 1, &value);
                break;
            case 1:
                done = buffer->deleteBytes(at, 1);
                break;
            default:
                done = buffer->addPatch(at, 1, &value);
            }
            Byte shown = 0;
            if (!done || buffer->read(at, 1, &shown) != 1) {
                std::abort();
            }
            benchmark::DoNotOptimize(shown);
        }
        state.PauseTiming();
        heldBytes = heapBytes() - before;
        buffer.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_edit"] = static_cast<double>(heldBytes) / static_cast<double>(count);
    state.counters["edits_per_second"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    ::unlink(path.c_str());
}
BENCHMARK(mixedEdits)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
