/*
 * Walks a buffer forward span by span, keeping the last length - 1 bytes passed so that a match
 * across a boundary is seen. A caller takes a span from next, searches it and its junction with
 * the carried bytes, then calls pass to move on; next alone leaves the position where it was.
 * resumeAt jumps ahead instead, rereading what must be carried. racedSpanBytes uses none of this
 * state: it gives one span and the bytes before it as one run.
 */
#include "input/span_walk.h"

#include "core/edit_buffer.h"
#include "input/search.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tav {

SpanWalk::SpanWalk(const EditBuffer& buffer, Address start, Address end, Size span, Size length,
                   KeptSpan& kept)
    : buffer_(buffer), start_(start), end_(end), span_(std::max(span, PATTERN_CHUNK_SIZE)), length_(length),
      kept_(kept), cutBefore_(buffer.viewsCut()), at_(start) {}

SpanWalk::Span SpanWalk::next() {
    const Size wanted = at_ < end_ ? std::min(span_, end_ - at_) : 0;
    if (wanted == 0) {
        return {nullptr, 0, at_, false};
    }
    // The span the last call kept, when the walk starts inside it.
    if (!std::exchange(keptLooked_, true)) {
        Size count = 0;
        if (const Byte* bytes = kept_.bytesFrom(at_, end_, count)) {
            return {bytes, count, at_, false};
        }
    }
    if (const Byte* view = buffer_.viewInPlace(at_, wanted)) {
        return {view, wanted, at_, true};
    }
    Byte* const room = kept_.room(span_, 0);
    const Size count = std::min(buffer_.readSpan(at_, wanted, room, PATTERN_CHUNK_SIZE).count, wanted);
    if (count > 0) {
        kept_.keep(at_, count);
    }
    return {room, count, at_, false};
}

void SpanWalk::pass(const Span& span) {
    carry(span.bytes, span.count);
    at_ = span.address + span.count;
    walked_ += span.count;
}

SpanWalk::Span SpanWalk::junction(const Span& span) {
    // One byte less than the pattern, so any match here begins among the carried bytes. length_
    // must be at least 1, or this wraps.
    const Size ahead = std::min(span.count, length_ - 1);
    junction_.resize(carriedCount_ + ahead);
    if (carriedCount_ > 0) {
        std::memcpy(junction_.data(), carried_.data(), carriedCount_);
    }
    if (ahead > 0) {
        std::memcpy(junction_.data() + carriedCount_, span.bytes, ahead);
    }
    return {junction_.data(), junction_.size(), span.address - carriedCount_, span.inPlace};
}

void SpanWalk::resumeAt(Address address) {
    walked_ += address - at_;
    at_ = address;
    carried_.resize(length_ - 1);
    // Never reaches back before start_: resuming 2 bytes past it with length 5 carries 2 bytes,
    // not 4.
    carriedCount_ = std::min(length_ - 1, address - start_);
    (void)buffer_.read(address - carriedCount_, carriedCount_, carried_.data());
}

bool SpanWalk::cutMeanwhile() const {
    // A cut already there at construction does not count.
    return !cutBefore_ && buffer_.viewsCut();
}

void SpanWalk::carry(const Byte* data, Size size) {
    const Size most = length_ - 1;
    if (most == 0) {
        return;
    }
    carried_.resize(most);
    const Size taken = std::min(size, most);
    // A short span leaves room for older bytes: with length 4, 3 carried and 2 new, the last old
    // byte moves to the front and both new ones follow.
    const Size kept = std::min(carriedCount_, most - taken);
    std::memmove(carried_.data(), carried_.data() + (carriedCount_ - kept), kept);
    std::memcpy(carried_.data() + kept, data + (size - taken), taken);
    carriedCount_ = kept + taken;
}

const Byte* racedSpanBytes(const EditBuffer& buffer, std::uint64_t index, Address start, Size span,
                           Size length, const Byte* carried, Size carriedCount, Byte* room, Size& size,
                           bool& inPlace) {
    const Size prefix = index == 0 ? carriedCount : length - 1;
    size = prefix + span;
    inPlace = false;
    // Carried bytes lie in separate memory, so a first span that has some must be copied behind
    // them.
    if (index != 0 || prefix == 0) {
        if (const Byte* view = buffer.viewInPlace(start - prefix, size)) {
            inPlace = true;
            return view;
        }
    }
    // The first span follows the bytes the walk carried; the others read
    // the bytes before them again with them.
    const Address readStart = index == 0 ? start : start - prefix;
    const Size readLength = index == 0 ? span : size;
    // The span itself lands at room, so room needs prefix writable bytes in front. One missing
    // byte gives null.
    if (buffer.readSpan(readStart, readLength, room - (readLength - span), PATTERN_CHUNK_SIZE).solid <
        readLength) {
        return nullptr;
    }
    if (index == 0 && prefix > 0) {
        std::memcpy(room - prefix, carried, prefix);
    }
    return room - prefix;
}

} // namespace tav
