// What the inspector costs each time the selection moves: its 23 rows read
// from the bytes at the selection start through the patch overlay, with
// few or very many patches laid, and the rows' texts alone.

#include "inspect/inspect_read.h"
#include "commands/inspector_commands.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <random>
#include <vector>

namespace {

using tav::Address;
using tav::Byte;
using tav::Size;

constexpr Size SPAN = Size{16} << 20;

// A buffer of patches only: one of 16 MiB of varied bytes, so that every row
// has a value to show, and count more of 1 to 16 bytes at random places.
void layPatches(tav::EditBuffer& buffer, Size count) {
    std::mt19937_64 random(42);
    std::vector<Byte> ground(SPAN);
    for (Byte& byte : ground) {
        byte = static_cast<Byte>(random());
    }
    buffer.addPatch(0, SPAN, ground.data());
    const std::vector<Byte> bytes(16, 0xAB);
    for (Size index = 0; index < count; ++index) {
        buffer.addPatch(random() % SPAN, 1 + random() % 16, bytes.data());
    }
}

void rowsAtMovingSelection(benchmark::State& state) {
    tav::BufferPane buffer;
    layPatches(buffer, static_cast<Size>(state.range(0)));
    std::mt19937_64 random(1);
    for (auto _ : state) {
        buffer.view().setSelection(random() % (SPAN - tav::INSPECT_MAX_WIDTH), 1);
        benchmark::DoNotOptimize(tav::inspectorRows(buffer));
    }
}
BENCHMARK(rowsAtMovingSelection)->Arg(0)->Arg(10000)->Arg(1000000);

void rowTextsOnly(benchmark::State& state) {
    tav::InspectBytes bytes;
    for (const Byte byte : std::initializer_list<Byte>{0xCD, 0xCC, 0xCC, 0x3D, 0x9A, 0x99, 0xB9, 0x3F}) {
        bytes.push(byte);
    }
    for (auto _ : state) {
        for (const tav::InspectType& type : tav::INSPECT_TYPES) {
            benchmark::DoNotOptimize(tav::inspectValue(type, bytes));
        }
    }
}
BENCHMARK(rowTextsOnly);

} // namespace

BENCHMARK_MAIN();
