#pragma once
// The bytes of one patch in one word: up to seven of them in place, more in
// a vector on the heap. A million typed bytes are a million patches of one
// byte each; keeping those in place spares each an allocation of its own.

#include "source/types.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tav {

class PatchBytes {
public:
    static constexpr std::size_t IN_PLACE = 7;

    PatchBytes() noexcept { clearInPlace(); }
    // Takes bytes over without copying them when they do not fit in place.
    // Implicit, as a patch's bytes were a vector: Patch{address, length, 0, false, bytes}.
    PatchBytes(std::vector<Byte>&& bytes);
    PatchBytes(const std::vector<Byte>& bytes);
    PatchBytes(const Byte* first, const Byte* last);
    PatchBytes(std::initializer_list<Byte> bytes) : PatchBytes(bytes.begin(), bytes.end()) {}
    PatchBytes(const PatchBytes& other);
    PatchBytes(PatchBytes&& other) noexcept;
    PatchBytes& operator=(const PatchBytes& other);
    PatchBytes& operator=(PatchBytes&& other) noexcept;
    PatchBytes& operator=(std::vector<Byte>&& bytes);
    PatchBytes& operator=(const std::vector<Byte>& bytes);
    ~PatchBytes() { release(); }

    [[nodiscard]] std::size_t size() const noexcept { return inPlace() ? word_[0] >> 1U : heap()->size(); }
    [[nodiscard]] bool empty() const noexcept { return size() == 0; }
    [[nodiscard]] const Byte* data() const noexcept { return inPlace() ? word_ + 1 : heap()->data(); }
    [[nodiscard]] Byte* data() noexcept { return inPlace() ? word_ + 1 : heap()->data(); }
    [[nodiscard]] const Byte* begin() const noexcept { return data(); }
    [[nodiscard]] const Byte* end() const noexcept { return data() + size(); }
    [[nodiscard]] Byte* begin() noexcept { return data(); }
    [[nodiscard]] Byte* end() noexcept { return data() + size(); }
    [[nodiscard]] Byte operator[](std::size_t index) const noexcept { return data()[index]; }
    [[nodiscard]] Byte& operator[](std::size_t index) noexcept { return data()[index]; }
    [[nodiscard]] Byte front() const noexcept { return data()[0]; }

    void assign(const Byte* first, const Byte* last);
    void assign(std::size_t count, Byte value);
    // Shrinking never throws; growing fills with value.
    void resize(std::size_t count, Byte value = 0);
    void push_back(Byte value);
    void clear() noexcept;

    friend bool operator==(const PatchBytes& left, const PatchBytes& right) noexcept {
        return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
    }
    friend bool operator==(const PatchBytes& left, const std::vector<Byte>& right) noexcept {
        return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
    }

private:
    // In place, the first byte holds the count times two plus one and the
    // bytes follow it; on the heap, the word holds the vector's address,
    // whose lowest bit is 0 (the first byte in memory on this machine).
    static_assert(std::endian::native == std::endian::little);
    static_assert(alignof(std::vector<Byte>) > 1);

    [[nodiscard]] bool inPlace() const noexcept { return (word_[0] & 1U) != 0; }
    [[nodiscard]] std::vector<Byte>* heap() const noexcept {
        std::vector<Byte>* vector = nullptr;
        std::memcpy(&vector, word_, sizeof word_);
        return vector;
    }
    void setHeap(std::vector<Byte>* vector) noexcept { std::memcpy(word_, &vector, sizeof word_); }
    void clearInPlace() noexcept {
        std::memset(word_, 0, sizeof word_);
        word_[0] = 1;
    }
    void setInPlaceCount(std::size_t count) noexcept { word_[0] = static_cast<Byte>((count << 1U) | 1U); }
    void release() noexcept;
    void putInPlace(const Byte* bytes, std::size_t count) noexcept;
    void adopt(std::unique_ptr<std::vector<Byte>> vector) noexcept;
    // Moves the bytes to the heap with room for count (may throw; nothing changes then).
    void toHeap(std::size_t count);

    alignas(std::vector<Byte>*) Byte word_[sizeof(std::vector<Byte>*)];
};

} // namespace tav
