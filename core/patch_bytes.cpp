/*
 * Moves a run of bytes between a pointer-sized word and a heap vector as its length changes,
 * keeping one owner for that vector. Whatever can fail is built first and then installed by adopt
 * or a move, so an allocation that throws leaves the old bytes as they were. A vector stays on the
 * heap when resize shortens it; assign and clear bring short content back in place.
 */
#include "core/patch_bytes.h"

#include <algorithm>
#include <memory>

namespace tav {

PatchBytes::PatchBytes(std::vector<Byte>&& bytes) {
    // assign ends in release, which reads the word to decide whether to delete a vector, so the
    // word must be valid first.
    clearInPlace();
    if (bytes.size() <= IN_PLACE) {
        assign(bytes.data(), bytes.data() + bytes.size());
        return;
    }
    setHeap(new std::vector<Byte>(std::move(bytes)));
}

PatchBytes::PatchBytes(const std::vector<Byte>& bytes)
    : PatchBytes(bytes.data(), bytes.data() + bytes.size()) {}

PatchBytes::PatchBytes(const Byte* first, const Byte* last) {
    clearInPlace();
    assign(first, last);
}

PatchBytes::PatchBytes(const PatchBytes& other) : PatchBytes(other.begin(), other.end()) {}

PatchBytes::PatchBytes(PatchBytes&& other) noexcept {
    std::memcpy(word_, other.word_, sizeof word_);
    // Left holding the same address, other would delete the vector a second time.
    other.clearInPlace();
}

PatchBytes& PatchBytes::operator=(const PatchBytes& other) {
    if (this != &other) {
        PatchBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PatchBytes& PatchBytes::operator=(PatchBytes&& other) noexcept {
    // Without this test, release would delete the very vector about to be taken.
    if (this != &other) {
        release();
        std::memcpy(word_, other.word_, sizeof word_);
        other.clearInPlace();
    }
    return *this;
}

PatchBytes& PatchBytes::operator=(std::vector<Byte>&& bytes) {
    PatchBytes taken(std::move(bytes));
    return *this = std::move(taken);
}

PatchBytes& PatchBytes::operator=(const std::vector<Byte>& bytes) {
    PatchBytes copy(bytes);
    return *this = std::move(copy);
}

void PatchBytes::release() noexcept {
    if (!inPlace()) {
        delete heap();
        clearInPlace();
    }
}

void PatchBytes::clear() noexcept {
    release();
    clearInPlace();
}

void PatchBytes::toHeap(std::size_t count) {
    auto vector = std::make_unique<std::vector<Byte>>();
    vector->reserve(std::max(count, size()));
    vector->assign(begin(), end());
    adopt(std::move(vector));
}

// bytes must not point into this object's storage, which is given up before the copy, and count
// must be at most IN_PLACE.
void PatchBytes::putInPlace(const Byte* bytes, std::size_t count) noexcept {
    release();
    clearInPlace();
    std::copy(bytes, bytes + count, word_ + 1);
    setInPlaceCount(count);
}

void PatchBytes::adopt(std::unique_ptr<std::vector<Byte>> vector) noexcept {
    release();
    setHeap(vector.release());
}

void PatchBytes::assign(const Byte* first, const Byte* last) {
    const auto count = static_cast<std::size_t>(last - first);
    if (count > IN_PLACE) {
        // The new vector copies the range before adopt drops the old storage, so here too first
        // may point into it.
        adopt(std::make_unique<std::vector<Byte>>(first, last));
        return;
    }
    Byte kept[IN_PLACE] = {};
    std::copy(first, last, kept); // first may point into these very bytes
    putInPlace(kept, count);
}

void PatchBytes::assign(std::size_t count, Byte value) {
    if (count > IN_PLACE) {
        adopt(std::make_unique<std::vector<Byte>>(count, value));
        return;
    }
    Byte kept[IN_PLACE] = {};
    std::fill(kept, kept + count, value);
    putInPlace(kept, count);
}

void PatchBytes::resize(std::size_t count, Byte value) {
    const std::size_t before = size();
    if (!inPlace()) {
        heap()->resize(count, value);
        return;
    }
    if (count > IN_PLACE) {
        toHeap(count);
        heap()->resize(count, value);
        return;
    }
    // Going from 3 bytes to 5 fills word_[4] and word_[5] with value; from 5 to 2 this fill is
    // empty and the next one zeroes the dropped bytes.
    std::fill(word_ + 1 + std::min(before, count), word_ + 1 + count, value);
    std::fill(word_ + 1 + count, word_ + 1 + IN_PLACE, Byte{0});
    setInPlaceCount(count);
}

void PatchBytes::push_back(Byte value) {
    const std::size_t count = size();
    if (inPlace() && count < IN_PLACE) {
        word_[1 + count] = value;
        setInPlaceCount(count + 1);
        return;
    }
    if (inPlace()) {
        toHeap(count + 1);
    }
    heap()->push_back(value);
}

} // namespace tav
