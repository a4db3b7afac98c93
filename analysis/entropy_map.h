#pragma once
// The map of a whole buffer: one band per block, each block's entropy and
// what kind of bytes it holds, computed on threads of its own while the
// window goes on. A process is mapped along its line of mapped bytes, the
// gaps between its mappings squeezed out as its scroll bar squeezes them.
//
// The threads read the buffer under its change lock one block at a time, so
// an edit waits for at most one block's read; the owner tells the map what
// an edit touched (touch) and those blocks are measured again. A map that
// is stopped (its strip hidden) holds no thread and reads nothing.

#include "core/edit_buffer.h"
#include "source/types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tav {

enum class BlockKind : std::uint8_t {
    Unknown, // not measured yet
    Zero,    // every byte 0
    Text,    // printable ASCII and line breaks
    Plain,   // anything else: code, tables, pictures
    Random,  // at least 7.2 bits per byte: compressed or encrypted
    NoData,  // nothing to read there (an unreadable mapping)
};

struct BlockMeasure {
    BlockKind kind = BlockKind::Unknown;
    // Bits per byte, 0 to 8.
    float entropy = 0.0f;
};

// What count bytes are, as the map shows them.
[[nodiscard]] BlockMeasure measureBlock(const Byte* bytes, std::size_t count);

// Where a map's positions lie: for a file the data from its base address
// on; for a process the line of mapped bytes, each gap one GAP_LINE_BYTES
// unit that holds nothing.
class MapLayout {
public:
    MapLayout() = default;
    // The buffer's layout as it is now; on the buffer's own thread.
    [[nodiscard]] static MapLayout of(const EditBuffer& buffer);

    [[nodiscard]] Size length() const { return length_; }
    // The position of address on the line (clamped to it), and the address
    // at a position.
    [[nodiscard]] Size positionOf(Address address) const;
    [[nodiscard]] Address addressAt(Size position) const;

    // A piece of the line that holds bytes: positions [position, position +
    // size) are addresses [address, address + size).
    struct Piece {
        Size position = 0;
        Address address = 0;
        Size size = 0;
    };
    [[nodiscard]] const std::vector<Piece>& pieces() const { return pieces_; }

private:
    Size length_ = 0;
    std::vector<Piece> pieces_;
};

class EntropyMap {
public:
    explicit EntropyMap(const EditBuffer& buffer) : buffer_(buffer) {}
    ~EntropyMap();
    EntropyMap(const EntropyMap&) = delete;
    EntropyMap& operator=(const EntropyMap&) = delete;

    // Measures the whole buffer from scratch, in blocks of at least
    // MIN_BLOCK bytes and no more than MAX_BLOCKS of them; any earlier
    // measuring stops first. threads 0: as many as the machine has, up to eight.
    void start(unsigned threads = 0);
    // Stops the threads (waiting for their block reads) and forgets nothing:
    // start measures again.
    void stop();
    // The bytes [address, address + length) changed: their blocks are
    // measured again. Does nothing for a map that is not running.
    void touch(Address address, Size length);
    // Waits until every block is measured (for the batch mode and tests).
    void waitUntilComplete();

    [[nodiscard]] bool running() const { return started_; }
    [[nodiscard]] const MapLayout& layout() const { return layout_; }
    [[nodiscard]] Size blockSize() const { return blockSize_; }
    [[nodiscard]] std::size_t blockCount() const { return blockCount_; }
    [[nodiscard]] BlockMeasure block(std::size_t index) const;
    // How many blocks have been measured since the last start; a count
    // that changes means the picture did.
    [[nodiscard]] std::uint64_t measuredCount() const { return measured_.load(std::memory_order_relaxed); }
    [[nodiscard]] bool complete() const;

    static constexpr Size MIN_BLOCK = Size{64} << 10;
    static constexpr std::size_t MAX_BLOCKS = 65536;

private:
    void work();
    // Reads the line's [begin, end) into bytes and returns the count read.
    std::size_t readLine(Size begin, Size end, Byte* bytes) const;
    void measureChunk(std::size_t chunk, std::vector<Byte>& bytes);
    void measureTouched(std::size_t index, std::vector<Byte>& bytes);
    void launch();
    void joinThreads();

    const EditBuffer& buffer_;
    MapLayout layout_;
    Size blockSize_ = MIN_BLOCK;
    std::size_t blockCount_ = 0;
    std::size_t blocksPerChunk_ = 1;
    std::size_t chunkCount_ = 0;
    unsigned threadCount_ = 1;
    // kind in the low byte, the entropy's float bits above: one atomic word
    // per block, written by the threads and read by the painter.
    std::unique_ptr<std::atomic<std::uint64_t>[]> blocks_;
    // The blocks before this one have been read (or are being read) by the
    // pass: a touch among them measures them again.
    std::atomic<std::size_t> passReached_{0};
    std::atomic<std::uint64_t> measured_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> active_{0};
    bool started_ = false;

    std::atomic<std::size_t> nextChunk_{0};
    // Guards the touched blocks.
    std::mutex mutex_;
    std::vector<std::size_t> touched_;
    std::vector<std::thread> threads_;
};

} // namespace tav
