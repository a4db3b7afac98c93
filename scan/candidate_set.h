#pragma once
// The places a value scan has kept, stored compactly. The address space is
// cut into blocks of up to BLOCK_BYTES of slots (a slot: an aligned place
// where a value may start); each block keeps its candidates in whichever
// form costs least:
//
//   Every    all its slots, with a snapshot of the block's bytes (the first
//            scan for an unknown value: N bytes for N scanned)
//   Bitmap   one bit a slot, with the block's bytes (dense runs)
//   List     the slots' numbers, with each candidate's value (sparse ones)
//
// so there is never a heap node per candidate. The values (each candidate's
// value at this scan, which the next one compares with) lie in arenas,
// in memory or, for a snapshot too large for it, in a nameless file.

#include "inspect/inspect_types.h"
#include "scan/byte_arena.h"
#include "source/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

// A stretch of memory a scan looks at: a mapping of a process, or a whole file.
struct ScanRegion {
    Address start = 0;
    Address end = 0; // one past the last byte
    // As the status row names a mapping ("libc.so.6", "[heap]", "anonymous")
    // and its permissions ("rw-p"); a file has its name and none.
    std::string name;
    std::string permissions;
};

// What a scan looks for: a type and the alignment of its places.
struct ScanLayout {
    InspectType type{};
    Size alignment = 1;

    [[nodiscard]] Size width() const { return type.width; }
};

enum class BlockForm : std::uint8_t { Every, Bitmap, List };

// Slot addresses of one block span at most this many bytes.
inline constexpr Size BLOCK_BYTES = Size{1} << 20;

struct CandidateBlock {
    Address start = 0; // the address of slot 0
    std::uint32_t slotCount = 0;
    std::uint32_t count = 0;
    std::uint32_t region = 0; // the index of its ScanRegion
    BlockForm form = BlockForm::Every;
    std::vector<std::uint64_t> bits;    // Bitmap: bit s for slot s
    std::vector<std::uint32_t> offsets; // List: the slots, ascending
    // Every, Bitmap: the bytes from start on, (slots - 1) * alignment +
    // width of them; List: count values of width bytes, in offsets' order.
    const Byte* values = nullptr;

    // The bytes of the values the block keeps.
    [[nodiscard]] Size valueBytes(const ScanLayout& layout) const {
        return form == BlockForm::List ? Size{count} * layout.width()
                                       : (Size{slotCount} - 1) * layout.alignment + layout.width();
    }
};

// One scan's result: the candidates and their values at that scan.
struct CandidateSet {
    ScanLayout layout;
    std::shared_ptr<const std::vector<ScanRegion>> regions;
    std::vector<CandidateBlock> blocks;
    std::vector<std::unique_ptr<ByteArena>> arenas;
    Size count = 0;

    // The memory it holds (or the file bytes, for inFile).
    [[nodiscard]] Size heldBytes() const;
    [[nodiscard]] bool inFile() const;

    // Calls visit(block, address, value) for every candidate in ascending
    // address order, value pointing at its width bytes from this scan,
    // until visit returns false.
    template <typename Visit> void forEach(Visit visit) const;
};

template <typename Visit> void CandidateSet::forEach(Visit visit) const {
    const Size step = layout.alignment;
    for (const CandidateBlock& block : blocks) {
        switch (block.form) {
        case BlockForm::Every:
            for (std::uint32_t slot = 0; slot < block.slotCount; ++slot) {
                if (!visit(block, block.start + slot * step, block.values + slot * step)) {
                    return;
                }
            }
            break;
        case BlockForm::Bitmap:
            for (std::size_t word = 0; word < block.bits.size(); ++word) {
                for (std::uint64_t bits = block.bits[word]; bits != 0; bits &= bits - 1) {
                    const Size slot = word * 64 + static_cast<Size>(__builtin_ctzll(bits));
                    if (!visit(block, block.start + slot * step, block.values + slot * step)) {
                        return;
                    }
                }
            }
            break;
        case BlockForm::List:
            for (std::uint32_t k = 0; k < block.count; ++k) {
                if (!visit(block, block.start + Size{block.offsets[k]} * step,
                           block.values + Size{k} * layout.width())) {
                    return;
                }
            }
            break;
        }
    }
}

} // namespace tav
