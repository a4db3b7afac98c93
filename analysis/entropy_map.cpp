/*
 * Measures the entropy and kind of each block of a buffer on background threads and keeps each
 * result in one atomic word, readable while they run. start lays the buffer out as a line of
 * positions, picks the block size and launches the threads; each takes touched blocks first, then
 * the next chunk of the pass. touch turns changed addresses into block indexes, queues them and
 * starts a thread when none is active. The layout and block sizes change only in start, once stop
 * has joined the threads, so work reads them without a lock.
 */
#include "analysis/entropy_map.h"

#include "analysis/byte_histogram.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tav {

namespace {

// At or above this the bytes are as good as random: compressed, encrypted.
constexpr double RANDOM_ENTROPY = 7.2;
// Text: this share of printable ASCII, tabs and line breaks at least.
constexpr double TEXT_SHARE = 0.95;

// One word holds both values, so a reader never pairs the kind of one measuring with the entropy
// of another. Random (4) with 8.0 bits packs to 0x4100000000000004.
std::uint64_t packed(BlockMeasure measure) {
    return static_cast<std::uint64_t>(measure.kind) |
           (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(measure.entropy)) << 32);
}

BlockMeasure unpacked(std::uint64_t word) {
    return {static_cast<BlockKind>(word & 0xFF),
            std::bit_cast<float>(static_cast<std::uint32_t>(word >> 32))};
}

} // namespace

BlockMeasure measureBlock(const Byte* bytes, std::size_t count) {
    // Without this an empty block would pass the test for Zero below, as 0 zero bytes equal a
    // count of 0.
    if (count == 0) {
        return {BlockKind::NoData, 0.0f};
    }
    ByteHistogram histogram;
    histogram.add(bytes, count);
    const double entropy = histogram.entropy();
    BlockMeasure measure{BlockKind::Plain, static_cast<float>(entropy)};
    if (histogram.count(0) == count) {
        measure.kind = BlockKind::Zero;
    } else if (entropy >= RANDOM_ENTROPY) {
        measure.kind = BlockKind::Random;
    } else {
        std::uint64_t text = histogram.count('\t') + histogram.count('\n') + histogram.count('\r');
        for (int value = 0x20; value < 0x7F; ++value) {
            text += histogram.count(static_cast<Byte>(value));
        }
        // A full 65536-byte block needs at least 62260 such bytes.
        if (static_cast<double>(text) >= TEXT_SHARE * static_cast<double>(count)) {
            measure.kind = BlockKind::Text;
        }
    }
    return measure;
}

MapLayout MapLayout::of(const EditBuffer& buffer) {
    MapLayout layout;
    if (const MemoryMap* map = buffer.memoryMap()) {
        // Each mapping's bytes, and one unit for each gap between two.
        Size position = 0;
        for (std::size_t i = 0; i < map->spans().size(); ++i) {
            const MappedSpan& span = map->spans()[i];
            // Mappings that touch get no gap unit. With a unit of G, spans 0x1000-0x3000 and
            // 0x8000-0x9000 start at positions 0 and 0x2000 + G, and the line is 0x3000 + G long.
            if (i > 0 && span.start > map->spans()[i - 1].end) {
                position += GAP_LINE_BYTES;
            }
            layout.pieces_.push_back({position, span.start, span.size()});
            position += span.size();
        }
        layout.length_ = position;
    } else if (buffer.size > 0) {
        layout.pieces_.push_back({0, buffer.baseAddress, buffer.size});
        layout.length_ = buffer.size;
    }
    return layout;
}

// The binary search needs the pieces in ascending address order. An address below the first piece
// gives 0.
Size MapLayout::positionOf(Address address) const {
    // The last piece starting at or below address.
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), address,
                         [](Address value, const Piece& piece) { return value < piece.address; });
    if (after == pieces_.begin()) {
        return 0;
    }
    const Piece& piece = *std::prev(after);
    // An address in a gap gives the end of the piece before it: for a piece at position 0 holding
    // 0x1000-0x3000, address 0x5000 gives 0x2000.
    return piece.position + std::min(address - piece.address, piece.size);
}

Address MapLayout::addressAt(Size position) const {
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), position,
                         [](Size value, const Piece& piece) { return value < piece.position; });
    if (after == pieces_.begin()) {
        return pieces_.empty() ? 0 : pieces_.front().address;
    }
    const Piece& piece = *std::prev(after);
    // Clamped to the piece's last byte, not its end, so a position in a gap still names a mapped
    // address: 0x2000 in that piece gives 0x2FFF. The test for size 0 keeps size - 1 from
    // wrapping.
    return piece.address + std::min(position - piece.position, piece.size == 0 ? 0 : piece.size - 1);
}

EntropyMap::~EntropyMap() {
    // Destroying a std::thread that is still joinable ends the program, and the threads use the
    // members about to go.
    stop();
}

namespace {

// A thread of the pass takes this many bytes of blocks at a time, one block
// read after the other into a buffer that stays in its processor's cache.
constexpr Size CHUNK_BYTES = Size{1} << 20;

} // namespace

void EntropyMap::start(unsigned threads) {
    stop();
    layout_ = MapLayout::of(buffer_);
    const Size length = layout_.length();
    // The smallest power of two at or above MIN_BLOCK that needs at most
    // MAX_BLOCKS blocks.
    blockSize_ = MIN_BLOCK;
    // 64 KiB blocks cover up to 4 GiB. A 5 GiB line doubles once to 128 KiB, which gives 40960
    // blocks, 8 to a chunk, in 5120 chunks.
    while (blockSize_ * MAX_BLOCKS < length) {
        blockSize_ *= 2;
    }
    blockCount_ = static_cast<std::size_t>((length + blockSize_ - 1) / blockSize_);
    // At least one, for blocks larger than CHUNK_BYTES.
    blocksPerChunk_ = static_cast<std::size_t>(std::max<Size>(1, CHUNK_BYTES / blockSize_));
    chunkCount_ = (blockCount_ + blocksPerChunk_ - 1) / blocksPerChunk_;
    blocks_ = std::make_unique<std::atomic<std::uint64_t>[]>(std::max<std::size_t>(blockCount_, 1));
    for (std::size_t i = 0; i < blockCount_; ++i) {
        // A default measure is Unknown, so blocks read as not measured until a thread stores a
        // result.
        blocks_[i].store(packed({}), std::memory_order_relaxed);
    }
    passReached_.store(0);
    measured_.store(0);
    // hardware_concurrency may return 0 when the number is not known.
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    threadCount_ = threads == 0 ? std::min(8u, machine) : threads;
    nextChunk_.store(0);
    {
        const std::lock_guard lock(mutex_);
        touched_.clear();
    }
    started_ = true;
    launch();
}

void EntropyMap::launch() {
    joinThreads();
    stopping_.store(false);
    // Set before the threads exist, because each one subtracts itself when it ends.
    active_.store(threadCount_);
    for (unsigned i = 0; i < threadCount_; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

void EntropyMap::joinThreads() {
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

void EntropyMap::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_.store(true);
    }
    joinThreads();
    started_ = false;
}

void EntropyMap::waitUntilComplete() {
    // The threads end by themselves when they run out of work, so joining them is the whole wait;
    // stopping_ stays false.
    joinThreads();
}

bool EntropyMap::complete() const {
    // active_ is also 0 after stop, so started_ tells a finished map from a stopped one.
    return started_ && active_.load() == 0;
}

BlockMeasure EntropyMap::block(std::size_t index) const {
    if (index >= blockCount_) {
        return {};
    }
    return unpacked(blocks_[index].load(std::memory_order_relaxed));
}

void EntropyMap::touch(Address address, Size length) {
    if (!started_ || blockCount_ == 0 || length == 0) {
        return;
    }
    const Size first = layout_.positionOf(address) / blockSize_;
    // The last changed byte is used, so a range ending on a block boundary leaves the next block
    // alone. The clamp is for addresses past the data: on a 128 KiB line of 64 KiB blocks they
    // give position 0x20000, block 2, where the last is 1.
    const Size last =
        std::min<Size>(layout_.positionOf(address + (length - 1)) / blockSize_, blockCount_ - 1);
    bool idle = false;
    {
        const std::lock_guard lock(mutex_);
        for (Size index = first; index <= last; ++index) {
            // A block the pass has not read yet is measured by it anyway.
            if (index < passReached_.load()) {
                touched_.push_back(static_cast<std::size_t>(index));
            }
        }
        idle = active_.load() == 0 && !touched_.empty();
    }
    if (idle) {
        // The threads ended with the pass; one measures what was touched.
        joinThreads();
        stopping_.store(false);
        active_.store(1);
        threads_.emplace_back([this] { work(); });
    }
}

std::size_t EntropyMap::readLine(Size begin, Size end, Byte* bytes) const {
    std::size_t filled = 0;
    const auto lock = buffer_.lockAgainstChanges();
    // Only the parts of pieces inside [begin, end) are read, packed one after the other, so gaps
    // add nothing and a block wholly inside a gap returns 0, shown as NoData. The lock is held
    // over all the pieces of the block.
    for (const MapLayout::Piece& piece : layout_.pieces()) {
        const Size from = std::max(begin, piece.position);
        const Size to = std::min(end, piece.position + piece.size);
        if (from >= to) {
            continue;
        }
        const Size want = to - from;
        filled += static_cast<std::size_t>(
            std::min(buffer_.read(piece.address + (from - piece.position), want, bytes + filled), want));
    }
    return filled;
}

void EntropyMap::work() {
    // One buffer for each thread, reused for every block it reads.
    std::vector<Byte> bytes(static_cast<std::size_t>(blockSize_));
    while (!stopping_.load(std::memory_order_relaxed)) {
        std::size_t touchedIndex = 0;
        bool touched = false;
        {
            const std::lock_guard lock(mutex_);
            // Touched blocks go before the pass, the latest first, so an edit need not wait for
            // the rest of the buffer.
            if (!touched_.empty()) {
                touchedIndex = touched_.back();
                touched_.pop_back();
                touched = true;
            }
        }
        if (touched) {
            measureTouched(touchedIndex, bytes);
            continue;
        }
        // The next chunk of the pass: a run of blocks read in order, so the
        // threads together read the buffer nearly as one stream.
        const std::size_t chunk = nextChunk_.fetch_add(1);
        if (chunk < chunkCount_) {
            passReached_.store(
                std::max(passReached_.load(), std::min(blockCount_, (chunk + 1) * blocksPerChunk_)));
            measureChunk(chunk, bytes);
            continue;
        }
        // Nothing left: this thread ends, unless a touch came in meanwhile.
        const std::lock_guard lock(mutex_);
        if (touched_.empty()) {
            break;
        }
    }
    active_.fetch_sub(1);
}

void EntropyMap::measureChunk(std::size_t chunk, std::vector<Byte>& bytes) {
    const std::size_t first = chunk * blocksPerChunk_;
    for (std::size_t index = first; index < std::min(first + blocksPerChunk_, blockCount_); ++index) {
        // Tested before each block, so stop waits for no more than the block in hand on each
        // thread.
        if (stopping_.load(std::memory_order_relaxed)) {
            return;
        }
        measureTouched(index, bytes);
    }
}

// Serves the blocks of the pass as well as touched ones; a later result replaces the earlier one.
void EntropyMap::measureTouched(std::size_t index, std::vector<Byte>& bytes) {
    bytes.resize(static_cast<std::size_t>(blockSize_));
    const Size begin = index * blockSize_;
    // The last block ends with the line: on a 100 KiB line the second block is 36 KiB.
    const std::size_t count = readLine(begin, std::min(begin + blockSize_, layout_.length()), bytes.data());
    blocks_[index].store(packed(measureBlock(bytes.data(), count)), std::memory_order_relaxed);
    // Repeat measurings count too, so the total can exceed blockCount_.
    measured_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace tav
