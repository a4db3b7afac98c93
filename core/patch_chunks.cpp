#include "core/patch_chunks.h"

#include <algorithm>
#include <new>

namespace tav {

// A chunk is raw room for CHUNK patches; only the first count_ of the whole
// list are alive.
void PatchChunks::Free::operator()(Patch* chunk) const noexcept {
    ::operator delete(static_cast<void*>(chunk));
}

void PatchChunks::reserveOne() {
    if (count_ < chunks_.size() * CHUNK) {
        return;
    }
    if (chunks_.size() == chunks_.capacity()) {
        chunks_.reserve(std::max<std::size_t>(8, chunks_.capacity() * 2));
    }
    auto* room = static_cast<Patch*>(::operator new(sizeof(Patch) * CHUNK));
    chunks_.emplace_back(room);
}

void PatchChunks::push_back(Patch&& patch) {
    reserveOne();
    new (&chunks_[count_ / CHUNK][count_ % CHUNK]) Patch(std::move(patch));
    ++count_;
}

void PatchChunks::pop_back() noexcept {
    --count_;
    (*this)[count_].~Patch();
    // One empty chunk stays for the next patch, so that adding and taking
    // back at a chunk's edge does not allocate each time.
    if (chunks_.size() * CHUNK >= count_ + 2 * CHUNK) {
        chunks_.pop_back();
    }
}

void PatchChunks::clear() noexcept {
    while (count_ > 0) {
        --count_;
        (*this)[count_].~Patch();
    }
    chunks_.clear();
}

void PatchChunks::swap(PatchChunks& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(count_, other.count_);
}

} // namespace tav
