#pragma once
// The patches of a list, oldest first, in chunks of a fixed count: a stored
// patch never moves (what a visit was handed stays put while the patch is
// in the list), growing never copies the patches already there, and the
// room held is never more than one chunk past what is used.

#include "core/patch.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace tav {

class PatchChunks {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Patch;
        using difference_type = std::ptrdiff_t;
        using pointer = const Patch*;
        using reference = const Patch&;

        Iterator() = default;
        Iterator(const PatchChunks* chunks, std::size_t index) : chunks_(chunks), index_(index) {}
        [[nodiscard]] reference operator*() const { return (*chunks_)[index_]; }
        [[nodiscard]] pointer operator->() const { return &(*chunks_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const Iterator& left, const Iterator& right) {
            return left.index_ == right.index_;
        }

    private:
        const PatchChunks* chunks_ = nullptr;
        std::size_t index_ = 0;
    };

    PatchChunks() = default;
    PatchChunks(const PatchChunks&) = delete;
    PatchChunks& operator=(const PatchChunks&) = delete;
    ~PatchChunks() { clear(); }

    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] const Patch& operator[](std::size_t index) const {
        return chunks_[index / CHUNK][index % CHUNK];
    }
    [[nodiscard]] Patch& operator[](std::size_t index) { return chunks_[index / CHUNK][index % CHUNK]; }
    [[nodiscard]] const Patch& back() const { return (*this)[count_ - 1]; }
    [[nodiscard]] Patch& back() { return (*this)[count_ - 1]; }
    [[nodiscard]] Iterator begin() const { return {this, 0}; }
    [[nodiscard]] Iterator end() const { return {this, count_}; }

    // Makes room for one more patch: after it push_back cannot throw.
    void reserveOne();
    // Stores patch as the newest; reserveOne first, else it may throw
    // (leaving the patches and patch as they were).
    void push_back(Patch&& patch);
    void pop_back() noexcept;
    void clear() noexcept;
    void swap(PatchChunks& other) noexcept;

private:
    static constexpr std::size_t CHUNK = 4096;
    struct Free {
        void operator()(Patch* chunk) const noexcept;
    };
    std::vector<std::unique_ptr<Patch[], Free>> chunks_;
    std::size_t count_ = 0;
};

} // namespace tav
