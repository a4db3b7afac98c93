#pragma once
// The span a forward pattern search read last, kept in its buffer between
// calls (EditBuffer::takeSearchMemo): a repeated Find next that starts inside
// it looks at the kept bytes instead of reading the span again, and every
// search reads into the kept room instead of making one. The kept bytes
// hold while the buffer's change count and range stay as they were; a
// process's bytes are never kept, since its memory changes under it.

#include "core/search_memo.h"
#include "source/types.h"

#include <memory>

namespace tav {

class EditBuffer;

class KeptSpan {
public:
    // Takes what the buffer keeps, if no other search holds it.
    explicit KeptSpan(const EditBuffer& buffer);
    // Gives it back to the buffer for the next search.
    ~KeptSpan();
    KeptSpan(const KeptSpan&) = delete;
    KeptSpan& operator=(const KeptSpan&) = delete;

    // Room for span bytes at the start of a page with before bytes free in
    // front (SpanBuffer): the kept room when it is large enough, else a new
    // one, and the kept bytes go.
    [[nodiscard]] Byte* room(Size span, Size before);
    // The kept bytes from address on that lie before end, count of them in
    // count; null when none are kept at address.
    [[nodiscard]] const Byte* bytesFrom(Address address, Address end, Size& count) const;
    // The room's first count bytes now hold the buffer's bytes at address.
    void keep(Address address, Size count);

    struct Memo;

private:
    const EditBuffer& buffer_;
    std::unique_ptr<Memo> memo_;
};

} // namespace tav
