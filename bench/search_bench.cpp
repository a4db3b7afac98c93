// How fast the two searches walk a 1 GiB file held in the page cache, next to
// the loops that bound them: reading alone (1 MiB reads for one file, 128 KiB
// reads from each of two), glibc memmem over 1 MiB reads, memcmp over 128 KiB
// reads, and the plain byte-by-byte walk. The pattern search also runs over
// text of four letters (ACGT), where a 20-letter pattern meets a partial
// match at nearly every byte. Every loop reads into page-aligned memory, as
// the searches do.
//
// The data files are made on first use in $TMPDIR (or /tmp):
//   tav-search-bench-a.bin     random bytes with NEEDLE at NEEDLE_OFFSET
//   tav-search-bench-b.bin     the same bytes with one byte changed at DIFFERENCE_OFFSET
//   tav-search-bench-acgt.txt  lines of 80 random letters of ACGT, ACGT_NEEDLE near the end
// bench/search_vs_tools.sh times the program itself, rg, grep and cmp on the same files.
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
constexpr std::string_view ACGT_NEEDLE = "TTAGGGTTAGGGCCCTAAAC";
constexpr Size TAIL = 1 << 20; // the needles and the difference lie in the last MiB
constexpr Size LINE = 81;      // 80 letters and a newline
constexpr Size READ_SPAN = 1 << 20;
constexpr Size COMPARE_SPAN = 1 << 17;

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
const std::string& acgtPath() {
    static const std::string path = dataPath("tav-search-bench-acgt.txt");
    return path;
}

// At the start of a line, so the needle lies within one.
Address acgtNeedleOffset() {
    return (dataSize() - TAIL + 12345) / LINE * LINE;
}

// Room for length bytes at the start of a page, as the searches read into.
class PageBuffer {
public:
    explicit PageBuffer(Size length) : storage_(length + 4096) {
        const auto place = reinterpret_cast<std::uintptr_t>(storage_.data());
        data_ = storage_.data() + (4096 - place % 4096) % 4096;
    }
    [[nodiscard]] Byte* data() const { return data_; }

private:
    std::vector<Byte> storage_;
    Byte* data_;
};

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

// A splitmix64 stream: the same for every file, so the second is the
// first with one byte changed.
class RandomStream {
public:
    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15;
        std::uint64_t mixed = state_;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EB;
        return mixed ^ (mixed >> 31);
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15;
};

void writeDataFile(const std::string& path, bool withDifference) {
    const File file(path, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<Byte> block(TAIL);
    RandomStream random;
    for (Address offset = 0; offset < dataSize(); offset += block.size()) {
        for (Size index = 0; index < block.size(); index += 8) {
            const std::uint64_t mixed = random.next();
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

void writeAcgtFile(const std::string& path) {
    const File file(path, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<Byte> block(LINE * 12945); // about 1 MiB of whole lines
    RandomStream random;
    for (Address offset = 0; offset < dataSize(); offset += block.size()) {
        std::uint64_t bits = 0;
        for (Size index = 0; index < block.size(); ++index) {
            if (index % LINE == LINE - 1) {
                block[index] = '\n';
                continue;
            }
            if (index % 32 == 0) {
                bits = random.next();
            }
            block[index] = static_cast<Byte>("ACGT"[bits & 3]);
            bits >>= 2;
        }
        file.write(offset, block.data(), std::min<Size>(block.size(), dataSize() - offset));
    }
    file.write(acgtNeedleOffset(), reinterpret_cast<const Byte*>(ACGT_NEEDLE.data()), ACGT_NEEDLE.size());
}

bool looksMade(const std::string& path, Address offset, std::string_view needle) {
    try {
        const File file(path);
        std::vector<Byte> found(needle.size());
        return file.length() == dataSize() && file.read(offset, found.size(), found.data()) == found.size() &&
               std::memcmp(found.data(), needle.data(), needle.size()) == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Makes the files when missing and reads them once, so every run starts from the page cache.
void prepareData() {
    static const bool prepared = [] {
        if (!looksMade(firstPath(), needleOffset(), NEEDLE)) {
            writeDataFile(firstPath(), false);
        }
        if (!looksMade(secondPath(), needleOffset(), NEEDLE)) {
            writeDataFile(secondPath(), true);
        }
        if (!looksMade(acgtPath(), acgtNeedleOffset(), ACGT_NEEDLE)) {
            writeAcgtFile(acgtPath());
        }
        std::vector<Byte> chunk(1 << 20);
        for (const std::string& path : {firstPath(), secondPath(), acgtPath()}) {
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

void findPatternIn(benchmark::State& state, const std::string& path, std::string_view needle,
                   Address expected) {
    prepareData();
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(path), path)) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    Address result = 0;
    for (auto _ : state) {
        result = tav::findPattern(buffer, 0, reinterpret_cast<const Byte*>(needle.data()), needle.size());
        benchmark::DoNotOptimize(result);
    }
    finish(state, result, expected);
}

void FindPattern(benchmark::State& state) {
    findPatternIn(state, firstPath(), NEEDLE, needleOffset());
}

void FindPatternAcgt(benchmark::State& state) {
    findPatternIn(state, acgtPath(), ACGT_NEEDLE, acgtNeedleOffset());
}

// glibc memmem over the file read 1 MiB at a time, with the tail of each
// read kept for the next as the search keeps it.
void memmemLoopIn(benchmark::State& state, const std::string& path, std::string_view needle,
                  Address expected) {
    prepareData();
    const File file(path);
    constexpr Size carryRoom = 4096;
    const PageBuffer buffer(carryRoom + READ_SPAN);
    Address result = 0;
    for (auto _ : state) {
        result = tav::NOT_FOUND;
        Size carried = 0;
        Address windowAddress = 0;
        for (Address chunkAddress = 0;;) {
            Byte* const chunk = buffer.data() + carryRoom;
            const Size count = file.read(chunkAddress, READ_SPAN, chunk);
            if (count == 0) {
                break;
            }
            const Byte* const scanned = chunk - carried;
            const Size filled = carried + count;
            const void* found = ::memmem(scanned, filled, needle.data(), needle.size());
            if (found != nullptr) {
                result = windowAddress + static_cast<Size>(static_cast<const Byte*>(found) - scanned);
                break;
            }
            chunkAddress += count;
            const Size keep = std::min<Size>(needle.size() - 1, filled);
            std::memmove(chunk - keep, scanned + filled - keep, keep);
            windowAddress += filled - keep;
            carried = keep;
        }
        benchmark::DoNotOptimize(result);
    }
    finish(state, result, expected);
}

void MemmemLoop(benchmark::State& state) {
    memmemLoopIn(state, firstPath(), NEEDLE, needleOffset());
}

void MemmemLoopAcgt(benchmark::State& state) {
    memmemLoopIn(state, acgtPath(), ACGT_NEEDLE, acgtNeedleOffset());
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

// Reading alone, 1 MiB at a time: the bound for the pattern search.
void ReadLimit(benchmark::State& state) {
    prepareData();
    const File file(firstPath());
    const PageBuffer chunk(READ_SPAN);
    for (auto _ : state) {
        Address offset = 0;
        while (const Size count = file.read(offset, READ_SPAN, chunk.data())) {
            offset += count;
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataSize()));
}

// Reading alone through the buffer, in the spans the pattern search reads.
void BufferReadLimit(benchmark::State& state) {
    prepareData();
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(firstPath()), firstPath())) {
        state.SkipWithError(buffer.lastError().c_str());
        return;
    }
    const PageBuffer chunk(tav::PATTERN_FILE_SPAN);
    for (auto _ : state) {
        Address offset = 0;
        while (const Size count = buffer.read(offset, tav::PATTERN_FILE_SPAN, chunk.data())) {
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

// memcmp over the two files read 128 KiB at a time from each.
void MemcmpLoop(benchmark::State& state) {
    prepareData();
    const File upper(firstPath());
    const File lower(secondPath());
    const PageBuffer upperChunk(COMPARE_SPAN);
    const PageBuffer lowerChunk(COMPARE_SPAN);
    Address result = 0;
    for (auto _ : state) {
        result = tav::NOT_FOUND;
        for (Address address = 0;;) {
            const Size upperCount = upper.read(address, COMPARE_SPAN, upperChunk.data());
            const Size lowerCount = lower.read(address, COMPARE_SPAN, lowerChunk.data());
            const Size common = std::min(upperCount, lowerCount);
            if (std::memcmp(upperChunk.data(), lowerChunk.data(), common) != 0) {
                result =
                    address + static_cast<Size>(std::mismatch(upperChunk.data(), upperChunk.data() + common,
                                                              lowerChunk.data())
                                                    .first -
                                                upperChunk.data());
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

// Reading both files alone, 128 KiB at a time: the bound for the difference search.
void DifferenceReadLimit(benchmark::State& state) {
    prepareData();
    const File upper(firstPath());
    const File lower(secondPath());
    const PageBuffer upperChunk(COMPARE_SPAN);
    const PageBuffer lowerChunk(COMPARE_SPAN);
    for (auto _ : state) {
        Address address = 0;
        while (true) {
            const Size upperCount = upper.read(address, COMPARE_SPAN, upperChunk.data());
            const Size lowerCount = lower.read(address, COMPARE_SPAN, lowerChunk.data());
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
BENCHMARK(FindPatternAcgt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemmemLoopAcgt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ByteByByteLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(DifferenceReadLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindDifference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcmpLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
