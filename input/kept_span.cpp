/*
 * Hands one search window from search to search through the buffer's memo slot: the constructor
 * takes it, room makes or reuses it, keep records what the caller read into it, and the destructor
 * returns it. Kept bytes are matched against the buffer's state once, at construction, and
 * bytesFrom relies on that result.
 */
#include "input/kept_span.h"

#include "core/edit_buffer.h"
#include "input/span_buffer.h"

#include <algorithm>
#include <cstdint>

namespace tav {

struct KeptSpan::Memo final : SearchMemo {
    std::unique_ptr<SpanBuffer> window;
    Size span = 0;
    Size before = 0;
    // What the window's first count bytes hold: the buffer's bytes at
    // address while its change count, base and size were these.
    bool holds = false;
    Address address = 0;
    Size count = 0;
    std::uint64_t changeCount = 0;
    Address baseAddress = 0;
    Size size = 0;
};

KeptSpan::KeptSpan(const EditBuffer& buffer) : buffer_(buffer) {
    std::unique_ptr<SearchMemo> taken = buffer.takeSearchMemo();
    // A memo of another type fails the cast and stays with taken, which destroys it; releasing
    // only after the cast leaves exactly one owner.
    if (auto* memo = dynamic_cast<Memo*>(taken.get())) {
        (void)taken.release();
        memo_.reset(memo);
        memo_->holds = memo_->holds && !buffer.isProcess() && memo_->changeCount == buffer.changeCount() &&
                       memo_->baseAddress == buffer.baseAddress && memo_->size == buffer.size;
    }
}

KeptSpan::~KeptSpan() {
    if (memo_ != nullptr) {
        buffer_.keepSearchMemo(std::move(memo_));
    }
}

Byte* KeptSpan::room(Size span, Size before) {
    if (memo_ == nullptr) {
        memo_ = std::make_unique<Memo>();
    }
    // The old window goes before its replacement is made, so both never take memory together.
    // Should the allocation throw, the null window makes the next call try again.
    if (memo_->window == nullptr || memo_->span < span || memo_->before < before) {
        memo_->holds = false;
        memo_->window.reset();
        memo_->window = std::make_unique<SpanBuffer>(span, before);
        memo_->span = span;
        memo_->before = before;
    }
    return memo_->window->data();
}

const Byte* KeptSpan::bytesFrom(Address address, Address end, Size& count) const {
    count = 0;
    if (memo_ == nullptr || !memo_->holds || address < memo_->address ||
        address - memo_->address >= memo_->count || address >= end) {
        return nullptr;
    }
    // With 100 bytes kept at 0x1000, address 0x1010 and end 0x1040 give offset 16 and count
    // min(84, 48) = 48.
    const Size offset = address - memo_->address;
    count = std::min(memo_->count - offset, end - address);
    return memo_->window->data() + offset;
}

void KeptSpan::keep(Address address, Size count) {
    if (memo_ == nullptr || memo_->window == nullptr) {
        return;
    }
    memo_->holds = !buffer_.isProcess() && count > 0;
    memo_->address = address;
    memo_->count = count;
    memo_->changeCount = buffer_.changeCount();
    memo_->baseAddress = buffer_.baseAddress;
    memo_->size = buffer_.size;
}

} // namespace tav
