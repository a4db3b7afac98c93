#include "commands/selection_work.h"

#include "source/memory_limit.h"

#include <algorithm>
#include <cstring>

namespace tav {

namespace {

// Reads the shown bytes of [start, start + length) into destination one step
// at a time, so that the steps together give exactly what one read of the
// whole range gives. A read shows the source up to the first byte the source
// lacks and only patches (over zeros) after it, so the first step that comes
// up short reads all the rest of the range at once.
class SteppedRead {
public:
    SteppedRead(const EditBuffer& buffer, Address start, Size length, Byte* destination)
        : buffer_(buffer), start_(start), length_(length), destination_(destination) {}

    // Reads the step of step bytes at offset, unless an earlier short step
    // has read it already.
    void readStep(Size offset, Size step) {
        if (ended_) {
            return;
        }
        const Size got = std::min(buffer_.read(start_ + offset, step, destination_ + offset), step);
        count_ = offset + got;
        if (got < step) {
            const Size rest = length_ - offset;
            count_ = offset + std::min(buffer_.read(start_ + offset, rest, destination_ + offset), rest);
            ended_ = true;
        }
    }

    // The leading bytes of the range read so far that are valid.
    [[nodiscard]] Size count() const { return count_; }
    // Whether the rest of the range has been read with a short step.
    [[nodiscard]] bool ended() const { return ended_; }

private:
    const EditBuffer& buffer_;
    Address start_;
    Size length_;
    Byte* destination_;
    Size count_ = 0;
    bool ended_ = false;
};

} // namespace

bool combineWithPattern(const EditBuffer& buffer, Address start, Size length, PatternOperation operation,
                        const InputPattern& pattern, WorkProgress& progress, WorkBytes& result) {
    result = tryAllocateBytes(length);
    if (!result) {
        return true;
    }
    // The pattern written out into a block of a whole number of its periods,
    // so the inner loops run over whole blocks; byte i of the range meets
    // block[i % block.size()].
    const auto period = static_cast<std::size_t>(pattern.count);
    std::vector<Byte> block;
    block.reserve(period * (256 / period + 1));
    while (block.size() + period <= std::max<std::size_t>(256, period)) {
        block.insert(block.end(), pattern.bytes.begin(),
                     pattern.bytes.begin() + static_cast<std::ptrdiff_t>(period));
    }
    Byte* const work = result->data();
    SteppedRead reader(buffer, start, length, work);
    for (Size done = 0; done < length;) {
        const Size step = std::min(length - done, SELECTION_WORK_STEP);
        // Past the end of the data the read leaves the zeros in place.
        reader.readStep(done, step);
        std::size_t phase = static_cast<std::size_t>(done % block.size());
        for (Size offset = 0; offset < step;) {
            const std::size_t count = std::min<std::size_t>(block.size() - phase, step - offset);
            Byte* const target = work + done + offset;
            const Byte* const source = block.data() + phase;
            if (operation == PatternOperation::Xor) {
                for (std::size_t i = 0; i < count; ++i) {
                    target[i] = static_cast<Byte>(target[i] ^ source[i]);
                }
            } else {
                for (std::size_t i = 0; i < count; ++i) {
                    target[i] = static_cast<Byte>(target[i] & source[i]);
                }
            }
            offset += count;
            phase = 0;
        }
        done += step;
        if (!progress.advance(step)) {
            result.reset();
            return false;
        }
    }
    return true;
}

bool readShownBytes(const EditBuffer& buffer, Address start, Size length, WorkProgress& progress,
                    WorkBytes& result) {
    result = tryAllocateBytes(length);
    if (!result) {
        return true;
    }
    SteppedRead reader(buffer, start, length, result->data());
    for (Size done = 0; done < length && !reader.ended();) {
        const Size step = std::min(length - done, SELECTION_WORK_STEP);
        reader.readStep(done, step);
        done += step;
        if (!progress.advance(step)) {
            result.reset();
            return false;
        }
    }
    result->resize(static_cast<std::size_t>(reader.count()));
    return true;
}

bool copyBytes(const std::vector<Byte>& bytes, WorkProgress& progress, WorkBytes& result) {
    const Size length = bytes.size();
    result = tryAllocateBytes(length);
    if (!result) {
        return true;
    }
    for (Size done = 0; done < length;) {
        const Size step = std::min(length - done, SELECTION_WORK_STEP);
        std::memcpy(result->data() + done, bytes.data() + done, static_cast<std::size_t>(step));
        done += step;
        if (!progress.advance(step)) {
            result.reset();
            return false;
        }
    }
    return true;
}

} // namespace tav
