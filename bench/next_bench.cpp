// What one Find next costs when the next match is near, as F3 held down or a
// script of `next` meets them: each call searches from one past the last
// match, as the window does (a snapshot, the mappings' search). The file
// holds a match every 64 bytes; one iteration is one next, going round to
// the start at the file's end.
//   RepeatedNext/in_place  the file's own bytes, looked at in its mapping
//   RepeatedNext/patched   a patch in every 256 KiB span, so every span is
//                          read (copied) and kept for the next call
//   SpanReadPerCall        what each next paid before the span was kept:
//                          a 256 KiB span read into fresh room
// The per-match cost is the time per iteration.
//
// The file is made in $TMPDIR (or /tmp): tav-next-bench.bin, 64 MiB.

#include "core/buffer_snapshot.h"
#include "core/edit_buffer.h"
#include "input/mapped_search.h"
#include "input/search.h"
#include "input/span_buffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tav::Address;
using tav::Byte;
using tav::Size;

constexpr Size FILE_SIZE = Size{64} << 20;
constexpr Size EVERY = 64;
const Byte PATTERN[] = {'N', 'e', 'x', 't'};

std::string dataPath() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tav-next-bench.bin";
}

// Bytes that never hold the pattern, with it at every EVERY bytes.
const std::string& preparedFile() {
    static const std::string path = [] {
        std::string made = dataPath();
        std::vector<Byte> data(FILE_SIZE);
        for (Size index = 0; index < FILE_SIZE; ++index) {
            data[index] = static_cast<Byte>(index * 7 % 251);
        }
        for (Size at = 0; at + sizeof PATTERN <= FILE_SIZE; at += EVERY) {
            std::copy(PATTERN, PATTERN + sizeof PATTERN, data.begin() + static_cast<std::ptrdiff_t>(at));
        }
        std::FILE* file = std::fopen(made.c_str(), "wb");
        if (file == nullptr || std::fwrite(data.data(), 1, data.size(), file) != data.size()) {
            std::abort();
        }
        std::fclose(file);
        return made;
    }();
    return path;
}

void repeatedNext(benchmark::State& state, bool patched) {
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(preparedFile()), preparedFile())) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    if (patched) {
        // One byte between two matches in every span: the spans are read.
        for (Address at = 32; at < FILE_SIZE; at += tav::PATTERN_FILE_SPAN) {
            const Byte changed = 0xEE;
            (void)buffer.addPatch(at, 1, &changed);
        }
    }
    Address start = 0;
    for (auto _ : state) {
        const Address found =
            tav::findPatternInMappings(tav::BufferSnapshot(buffer), start, PATTERN, sizeof PATTERN);
        if (found != tav::NOT_FOUND && found % EVERY != 0) {
            state.SkipWithError("wrong match");
            return;
        }
        start = found == tav::NOT_FOUND ? 0 : found + 1;
    }
}

void RepeatedNext(benchmark::State& state) {
    repeatedNext(state, state.range(0) != 0);
}

void SpanReadPerCall(benchmark::State& state) {
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(preparedFile()), preparedFile())) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    Address start = 0;
    for (auto _ : state) {
        const tav::SpanBuffer room(tav::PATTERN_FILE_SPAN, sizeof PATTERN);
        benchmark::DoNotOptimize(buffer.read(start, tav::PATTERN_FILE_SPAN, room.data()));
        start = (start + EVERY) % (FILE_SIZE - tav::PATTERN_FILE_SPAN);
    }
}

} // namespace

BENCHMARK(RepeatedNext)->ArgName("patched")->Arg(0)->Arg(1);
BENCHMARK(SpanReadPerCall);

BENCHMARK_MAIN();
