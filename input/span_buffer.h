#pragma once
// Room for a span the searches read into, with its first byte at the start
// of a page: the kernel copies a file's pages fastest into a page-aligned
// buffer (a buffer a few bytes past a page start, as a large allocation is,
// makes every load of the copy wait on the store just before it, which costs
// some three times). room bytes more are kept in front of the span, for the
// bytes a pattern search carries over from the span before.

#include "source/types.h"
#include "source/system_limits.h"

#include <cstdint>
#include <vector>

namespace tav {

class SpanBuffer {
public:
    SpanBuffer(Size span, Size room) : storage_(static_cast<std::size_t>(room + span + pageSize())) {
        const Size page = pageSize();
        const auto place = reinterpret_cast<std::uintptr_t>(storage_.data() + room);
        span_ = storage_.data() + room + (page - place % page) % page;
    }
    [[nodiscard]] Byte* data() const { return span_; }

private:
    std::vector<Byte> storage_;
    Byte* span_ = nullptr;
};

} // namespace tav
