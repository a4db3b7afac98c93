// How fast the two searches walk a 1 GiB file held in the page cache, next to
// the loops that bound them: reading alone in the same chunks, glibc memmem
// and memcmp over those chunks, and the plain byte-by-byte walk.
//
// The data files are made on first use in $TMPDIR (or /tmp):
//   tav-search-bench-a.bin  random bytes with NEEDLE at NEEDLE_OFFSET
//   tav-search-bench-b.bin  the same bytes with one byte changed at DIFFERENCE_OFFSET
// bench/search_vs_tools.sh times grep and cmp on the same two files.
// TAV_SEARCH_BENCH_MIB sets a smaller size for a quick run (default 1024).

#include "core/edit_buffer.h"
#include "input/search.h"
#include "tests/support/plain_search.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tav::Address;
using tav::Byte;
using tav::Size;

constexpr std::string_view NEEDLE = "Tav-needle-7f3a9c5e";
constexpr Size TAIL = 1 << 20; // the needle and the difference lie in the last MiB

Size dataSize() {
    const char* mebibytes = std::getenv("TAV_SEARCH_BENCH_MIB");
    const Size count = mebibytes != nullptr ? std::strtoull(mebibytes, nullptr, 10) : 1024;
    return std::max<Size>(count, 2) << 20;
}

Address needleOffset() {
    return dataSize() - TAIL + 12345;
}
Address differenceOffset() {
    return dataSize() - TAIL + 54321;
}

std::string dataPath(const char* name) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + name;
}

const std::string& firstPath() {
    static const std::string path = dataPath("tav-search-bench-a.bin");
    return path;
}
const std::string& secondPath() {
    static const std::string path = dataPath("tav-search-bench-b.bin");
    return path;
}

class File {
public:
    explicit File(const std::string& path, int flags = O_RDONLY)
        : descriptor_(::open(path.c_str(), flags, 0644)) {
        if (descriptor_ < 0) {
            throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
        }
    }
    ~File() { ::close(descriptor_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    [[nodiscard]] Size read(Address offset, Size length, Byte* destination) const {
        Size done = 0;
        while (done < length) {
            const ssize_t got =
                ::pread(descriptor_, destination + done, length - done, static_cast<off_t>(offset + done));
            if (got <= 0) {
                break;
            }
            done += static_cast<Size>(got);
        }
        return done;
    }
    void write(Address offset, const Byte* bytes, Size length) const {
        if (::pwrite(descriptor_, bytes, length, static_cast<off_t>(offset)) !=
            static_cast<ssize_t>(length)) {
            throw std::runtime_error(std::string("cannot write bench data: ") + std::strerror(errno));
        }
    }
    [[nodiscard]] Size length() const { return static_cast<Size>(::lseek(descriptor_, 0, SEEK_END)); }

private:
    int descriptor_;
};

// The same random stream for both files, so the second is the first with one byte changed.
void writeDataFile(const std::string& path, bool withDifference) {
    const File file(path, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<Byte> block(TAIL);
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (Address offset = 0; offset < dataSize(); offset += block.size()) {
        for (Size index = 0; index < block.size(); index += 8) {
            state += 0x9E3779B97F4A7C15;
            std::uint64_t mixed = state;
            mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9;
            mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EB;
            mixed ^= mixed >> 31;
            std::memcpy(block.data() + index, &mixed, 8);
        }
        file.write(offset, block.data(), block.size());
    }
    file.write(needleOffset(), reinterpret_cast<const Byte*>(NEEDLE.data()), NEEDLE.size());
    if (withDifference) {
        Byte changed = 0;
        (void)file.read(differenceOffset(), 1, &changed);
        changed ^= 0xFF;
        file.write(differenceOffset(), &changed, 1);
    }
}

bool looksMade(const std::string& path) {
    try {
        const File file(path);
        std::array<Byte, NEEDLE.size()> found{};
        return file.length() == dataSize() &&
               file.read(needleOffset(), found.size(), found.data()) == found.size() &&
               std::memcmp(found.data(), NEEDLE.data(), NEEDLE.size()) == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Makes the files when missing and reads them once, so every run starts from the page cache.
void prepareData() {
    static const bool prepared = [] {
        if (!looksMade(firstPath())) {
            writeDataFile(firstPath(), false);
        }
        if (!looksMade(secondPath())) {
            writeDataFile(secondPath(), true);
        }
        std::vector<Byte> chunk(1 << 20);
        for (const std::string& path : {firstPath(), secondPath()}) {
            const File file(path);
            for (Address offset = 0; file.read(offset, chunk.size(), chunk.data()) > 0;
                 offset += chunk.size()) {
            }
        }
        return true;
    }();
    (void)prepared;
}

void finish(benchmark::State& state, Address result, Address expected) {
    if (result != expected) {
        state.SkipWithError("wrong result");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataSize()));
}

const Byte* needleBytes() {
    return reinterpret_cast<const Byte*>(NEEDLE.data());
}

void FindPattern(benchmark::State& state) {
    prepareData();
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(firstPath()), firstPath())) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    Address result = 0;
    for (auto _ : state) {
        result = tav::findPattern(buffer, 0, needleBytes(), NEEDLE.size());
        benchmark::DoNotOptimize(result);
    }
    finish(state, result, needleOffset());
}

// glibc memmem over the file read in the same 16 KiB chunks, with the tail of
// each chunk kept for the next as the search keeps it.
void MemmemLoop(benchmark::State& state) {
    prepareData();
    const File file(firstPath());
    std::vector<Byte> window(NEEDLE.size() - 1 + tav::PATTERN_CHUNK_SIZE);
    Address result = 0;
    for (auto _ : state) {
        result = tav::NOT_FOUND;
        Size carried = 0;
        Address windowAddress = 0;
        for (Address chunkAddress = 0;;) {
            const Size count = file.read(chunkAddress, tav::PATTERN_CHUNK_SIZE, window.data() + carried);
            if (count == 0) {
                break;
            }
            const Size filled = carried + count;
            const void* found = ::memmem(window.data(), filled, NEEDLE.data(), NEEDLE.size());
            if (found != nullptr) {
                result = windowAddress + static_cast<Size>(static_cast<const Byte*>(found) - window.data());
                break;
            }
            chunkAddress += count;
            const Size keep = std::min<Size>(NEEDLE.size() - 1, filled);
            std::memmove(window.data(), window.data() + filled - keep, keep);
            windowAddress += filled - keep;
            carried = keep;
        }
        benchmark::DoNotOptimize(result);
    }
    finish(state, result, needleOffset());
}

// The plain walk: one comparison per byte, back to the byte after a failed
// attempt's start (the reference the search tests compare with).
void ByteByByteLoop(benchmark::State& state) {
    prepareData();
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(firstPath()), firstPath())) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    const std::vector<Byte> pattern(needleBytes(), needleBytes() + NEEDLE.size());
    Address result = 0;
    for (auto _ : state) {
        result = tav::test::plainFindPattern(buffer, 0, pattern);
        benchmark::DoNotOptimize(result);
    }
    finish(state, result, needleOffset());
}

// Reading alone, in 16 KiB chunks: the bound for the pattern search.
void ReadLimit(benchmark::State& state) {
    prepareData();
    const File file(firstPath());
    std::vector<Byte> chunk(tav::PATTERN_CHUNK_SIZE);
    for (auto _ : state) {
        Address offset = 0;
        while (const Size count = file.read(offset, chunk.size(), chunk.data())) {
            offset += count;
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataSize()));
}

// Reading alone through the buffer, in 16 KiB chunks.
void BufferReadLimit(benchmark::State& state) {
    prepareData();
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(firstPath()), firstPath())) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    std::vector<Byte> chunk(tav::PATTERN_CHUNK_SIZE);
    for (auto _ : state) {
        Address offset = 0;
        while (const Size count = buffer.read(offset, chunk.size(), chunk.data())) {
            offset += count;
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataSize()));
}

void FindDifference(benchmark::State& state) {
    prepareData();
    tav::EditBuffer upper;
    tav::EditBuffer lower;
    if (!upper.open(tav::openFileSource(firstPath()), firstPath()) ||
        !lower.open(tav::openFileSource(secondPath()), secondPath())) {
        state.SkipWithError("cannot open the bench data");
        return;
    }
    Address result = 0;
    for (auto _ : state) {
        result = tav::findDifference(upper, lower, 0);
        benchmark::DoNotOptimize(result);
    }
    finish(state, result, differenceOffset());
}

// memcmp over the two files read in the same 8 KiB chunks.
void MemcmpLoop(benchmark::State& state) {
    prepareData();
    const File upper(firstPath());
    const File lower(secondPath());
    std::vector<Byte> upperChunk(tav::DIFFERENCE_CHUNK_SIZE);
    std::vector<Byte> lowerChunk(tav::DIFFERENCE_CHUNK_SIZE);
    Address result = 0;
    for (auto _ : state) {
        result = tav::NOT_FOUND;
        for (Address address = 0;;) {
            const Size upperCount = upper.read(address, upperChunk.size(), upperChunk.data());
            const Size lowerCount = lower.read(address, lowerChunk.size(), lowerChunk.data());
            const Size common = std::min(upperCount, lowerCount);
            if (std::memcmp(upperChunk.data(), lowerChunk.data(), common) != 0) {
                result = address +
                         static_cast<Size>(
                             std::mismatch(upperChunk.begin(), upperChunk.end(), lowerChunk.begin()).first -
                             upperChunk.begin());
                break;
            }
            address += common;
            if (upperCount != lowerCount) {
                result = address;
                break;
            }
            if (common == 0) {
                break;
            }
        }
        benchmark::DoNotOptimize(result);
    }
    finish(state, result, differenceOffset());
}

// Reading both files alone, in 8 KiB chunks: the bound for the difference search.
void DifferenceReadLimit(benchmark::State& state) {
    prepareData();
    const File upper(firstPath());
    const File lower(secondPath());
    std::vector<Byte> upperChunk(tav::DIFFERENCE_CHUNK_SIZE);
    std::vector<Byte> lowerChunk(tav::DIFFERENCE_CHUNK_SIZE);
    for (auto _ : state) {
        Address address = 0;
        while (true) {
            const Size upperCount = upper.read(address, upperChunk.size(), upperChunk.data());
            const Size lowerCount = lower.read(address, lowerChunk.size(), lowerChunk.data());
            if (std::min(upperCount, lowerCount) == 0) {
                break;
            }
            address += std::min(upperCount, lowerCount);
        }
        benchmark::DoNotOptimize(upperChunk.data());
        benchmark::DoNotOptimize(lowerChunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataSize()));
}

} // namespace

BENCHMARK(ReadLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BufferReadLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindPattern)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemmemLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ByteByByteLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(DifferenceReadLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindDifference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcmpLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
