// What a journaled edit costs the thread that makes it: a patch of 64 MiB
// to 1 GiB (an XOR of a large selection) added to a buffer with and without
// a journal, side by side. The journal checksums and writes the record on a
// thread of its own, so the two should cost about the same; the write
// itself shows as "written", the time until the journal has it all. Then
// the restore of a journal of N scattered one-byte patches at an open, the
// records read and the patches laid, which should take well under a second
// for a million.

#include "core/edit_buffer.h"
#include "patches/buffer_journals.h"
#include "patches/journal_files.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using tav::Byte;
using tav::Size;

// A small file to patch and a journal folder, for the program's life.
struct Place {
    std::string folder;
    std::string file;
};

// Made once and never destroyed: the exit handler that removes the folder
// runs after static objects made before it are gone, so it must not read
// one that could be.
const Place& place() {
    static const Place& made = *new Place([] {
        std::string pattern = "/tmp/tav-journal-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        Place result{pattern, pattern + "/data.bin"};
        const std::string command = "head -c 4096 /dev/zero > " + result.file;
        if (std::system(command.c_str()) != 0) {
            std::abort();
        }
        std::atexit([] { (void)std::system(("rm -rf " + place().folder).c_str()); });
        return result;
    }());
    return made;
}

void journaledPatch(benchmark::State& state) {
    const bool journaled = state.range(1) != 0;
    const std::vector<Byte> bytes(static_cast<std::size_t>(state.range(0)) << 20, 0x5A);
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tav::EditBuffer buffer;
        tav::EditBuffer other;
        if (!buffer.open(tav::openFileSource(place().file), place().file)) {
            std::abort();
        }
        auto journals =
            journaled ? std::make_unique<tav::BufferJournals>(place().folder + "/journal", buffer, other)
                      : nullptr;
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        buffer.addPatch(0, bytes.size(), bytes.data());
        state.PauseTiming();
        // Undo waits for the journal to be done with the patch's bytes.
        buffer.undo();
        written += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        journals.reset();
        state.ResumeTiming();
    }
    state.counters["written"] = benchmark::Counter(written / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) << 20);
}
BENCHMARK(journaledPatch)
    ->ArgsProduct({{64, 1024}, {0, 1}})
    ->ArgNames({"MiB", "journal"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A journal of count one-byte patches at random places of a sparse 1 GiB
// file, written at the first call and kept for the program's life (one
// count is asked for).
const tav::JournalFile& journalOf(Size count) {
    static const tav::JournalFile journal = [count] {
        const std::string folder = place().folder + "/restore";
        const std::string file = place().folder + "/large.bin";
        std::ofstream(file).close();
        if (::truncate(file.c_str(), off_t{1} << 30) != 0) {
            std::abort();
        }
        tav::EditBuffer buffer;
        tav::EditBuffer other;
        if (!buffer.open(tav::openFileSource(file), file)) {
            std::abort();
        }
        {
            tav::BufferJournals journals(folder, buffer, other);
            std::mt19937_64 random(8);
            for (Size index = 0; index < count; ++index) {
                const auto value = static_cast<Byte>(index);
                buffer.addPatch(random() % (Size{1} << 30), 1, &value);
            }
        }
        const std::vector<tav::JournalFile> journals = tav::listJournals(folder);
        if (journals.size() != 1) {
            std::abort();
        }
        return journals.front();
    }();
    return journal;
}

void journalRestore(benchmark::State& state) {
    const auto count = static_cast<Size>(state.range(0));
    const tav::JournalFile& journal = journalOf(count);
    const std::string file = place().folder + "/large.bin";
    for (auto _ : state) {
        state.PauseTiming();
        auto buffer = std::make_unique<tav::EditBuffer>();
        if (!buffer->open(tav::openFileSource(file), file)) {
            std::abort();
        }
        std::string error;
        state.ResumeTiming();
        if (!tav::replayJournal(journal, *buffer, error) || buffer->patches().count() != count) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(journalRestore)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
