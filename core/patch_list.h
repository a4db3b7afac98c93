#pragma once
// The patches of one buffer, oldest first; a later patch wins over an earlier
// one wherever they overlap.

#include "core/types.h"

#include <cstddef>
#include <vector>

namespace tav {

struct Patch {
    Address address = 0;
    Size length = 0;
    Size sizeBefore = 0; // the buffer's size when the patch was added; undo restores it
    std::vector<Byte> bytes;
};

class PatchList {
public:
    [[nodiscard]] bool empty() const { return patches_.empty(); }
    [[nodiscard]] std::size_t count() const { return patches_.size(); }
    // Oldest first.
    [[nodiscard]] auto begin() const { return patches_.begin(); }
    [[nodiscard]] auto end() const { return patches_.end(); }
    [[nodiscard]] const Patch& newest() const { return patches_.back(); }

    void append(Patch patch) { patches_.push_back(std::move(patch)); }
    void removeNewest() { patches_.pop_back(); }
    void clear() { patches_.clear(); }

private:
    std::vector<Patch> patches_;
};

} // namespace tav
