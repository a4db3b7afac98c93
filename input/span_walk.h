#pragma once
// What the forward walks of Find next and Find All share: the data from a
// start address on, span by span, each looked at where it lies when the
// buffer shows a file's own bytes there (EditBuffer::viewInPlace), else read
// into the room a KeptSpan keeps (whose bytes a next call may look at
// again); and the last pattern length - 1 bytes of the data before each
// span (the carried bytes), in which an occurrence across the span's start
// begins, so that no byte is read twice. A view holds only while no cut of
// the file is seen: a walk that sees one (cutMeanwhile) ends, the cut being
// the buffer's read failure.

#include "input/kept_span.h"
#include "source/types.h"

#include <cstdint>
#include <vector>

namespace tav {

class EditBuffer;

class SpanWalk {
public:
    // count bytes of the data, the first at address; inPlace when they are
    // looked at where they lie (what was seen there holds only while the
    // walk sees no cut).
    struct Span {
        const Byte* bytes = nullptr;
        Size count = 0;
        Address address = 0;
        bool inPlace = false;
    };

    // Spans of span bytes from start on, none reaching end, for a pattern
    // of length bytes (at least 1).
    SpanWalk(const EditBuffer& buffer, Address start, Address end, Size span, Size length, KeptSpan& kept);

    // The next span, from where the walk stands; count 0 where the data ends.
    [[nodiscard]] Span next();
    // The walk has gone through span (the last next gave): it stands after it.
    void pass(const Span& span);

    // The carried bytes followed by the first length - 1 bytes of span, in
    // which every occurrence that begins among the carried bytes lies
    // whole; its first carriedCount() bytes are the carried ones.
    [[nodiscard]] Span junction(const Span& span);

    [[nodiscard]] const Byte* carried() const { return carried_.data(); }
    [[nodiscard]] Size carriedCount() const { return carriedCount_; }
    // Where the next span begins, and how far the walk has gone.
    [[nodiscard]] Address at() const { return at_; }
    [[nodiscard]] Size walked() const { return walked_; }
    // Goes on at address, past bytes that others went through, all of them
    // data (so they read back whole as the carried ones).
    void resumeAt(Address address);
    // True when the file was cut under a view since the walk began.
    [[nodiscard]] bool cutMeanwhile() const;

private:
    void carry(const Byte* data, Size size);

    const EditBuffer& buffer_;
    const Address start_;
    const Address end_;
    const Size span_;
    const Size length_;
    KeptSpan& kept_;
    const bool cutBefore_;
    Address at_;
    Size walked_ = 0;
    std::vector<Byte> carried_;
    Size carriedCount_ = 0;
    std::vector<Byte> junction_;
    bool keptLooked_ = false;
};

// The bytes a thread of a race (span_race.h) looks at for the span of index
// at start: the span with the length - 1 bytes before it again, or for the
// first span the carriedCount bytes the walk carried in front of it. They
// are looked at in place where the buffer gives a view of them all, else
// read into room (span bytes with length free in front); null when they are
// not all data. size receives their count; inPlace tells whether they were
// looked at in place, when a cut of the file seen after the look makes the
// span not whole.
[[nodiscard]] const Byte* racedSpanBytes(const EditBuffer& buffer, std::uint64_t index, Address start,
                                         Size span, Size length, const Byte* carried, Size carriedCount,
                                         Byte* room, Size& size, bool& inPlace);

} // namespace tav
