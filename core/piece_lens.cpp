/*
 * Combines bytes in place with a repeating XOR or AND pattern. PieceLens::apply runs its levels in
 * turn through applyPattern, which brings the phase below the pattern's length and leaves the loop
 * to combineAll; levelsAt only turns phases. Nothing is kept between calls, so a stretch may be
 * combined in parts if each part comes with its own shift.
 */
#include "core/piece_lens.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tav {
namespace {

// The pattern written out over a block of whole periods, so that the inner
// loop runs over a plain array the compiler can vectorise.
constexpr std::size_t BLOCK = 4096;

template <typename Combine>
void combineAll(const Byte* pattern, Size period, Size phase, Byte* bytes, Size count, Combine combine) {
    if (period == 1) {
        const Byte value = pattern[0];
        for (Size index = 0; index < count; ++index) {
            bytes[index] = combine(bytes[index], value);
        }
        return;
    }
    std::array<Byte, BLOCK> block{};
    // Only whole periods fit in, so every further round starts at the same phase: a period of 3
    // gives 1365 * 3 = 4095 bytes, one of 5000 gives 0.
    const Size usable = period <= BLOCK ? (BLOCK / period) * period : 0;
    if (usable == 0) {
        // A pattern longer than the block: met byte by byte.
        for (Size index = 0; index < count; ++index) {
            bytes[index] = combine(bytes[index], pattern[(phase + index) % period]);
        }
        return;
    }
    const Size built = std::min(usable, count);
    for (Size at = 0; at < built; ++at) {
        block[at] = pattern[(phase + at) % period];
    }
    for (Size done = 0; done < count;) {
        const Size piece = std::min(built, count - done);
        Byte* const target = bytes + done;
        for (Size index = 0; index < piece; ++index) {
            target[index] = combine(target[index], block[index]);
        }
        done += piece;
    }
}

} // namespace

void applyPattern(LensOperation operation, const std::vector<Byte>& pattern, Size phase, Byte* bytes,
                  Size count) {
    const Size period = pattern.size();
    if (operation == LensOperation::Xor) {
        combineAll(pattern.data(), period, phase % period, bytes, count,
                   [](Byte left, Byte right) { return static_cast<Byte>(left ^ right); });
    } else {
        combineAll(pattern.data(), period, phase % period, bytes, count,
                   [](Byte left, Byte right) { return static_cast<Byte>(left & right); });
    }
}

void PieceLens::apply(Size shift, Byte* bytes, Size count) const {
    // Order matters once XOR and AND mix: 0x00 XORed with 0xFF, then ANDed with 0x0F, is 0x0F; the
    // other way round it is 0xFF.
    for (const LensLevel& level : levels) {
        // The shift is reduced before it is added, so the sum cannot wrap past 2^64 and lose the
        // phase.
        applyPattern(level.operation, *level.pattern, (level.phase + shift % level.pattern->size()), bytes,
                     count);
    }
}

std::vector<LensLevel> PieceLens::levelsAt(Size shift) const {
    std::vector<LensLevel> turned = levels;
    for (LensLevel& level : turned) {
        // With a pattern of 4 bytes, phase 3 and shift 6 give (3 + 2) % 4 = 1.
        level.phase = (level.phase + shift % level.pattern->size()) % level.pattern->size();
    }
    return turned;
}

} // namespace tav
