#include "core/patch_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tav {
namespace {

constexpr Address TOP_ADDRESS = std::numeric_limits<Address>::max();
constexpr std::size_t NO_PATCH = std::numeric_limits<std::size_t>::max();

// Grows a vector's room geometrically, so that a long run of appends copies
// each element a bounded number of times.
template <typename Vector> void reserveFor(Vector& vector, std::size_t more) {
    const std::size_t needed = vector.size() + more;
    if (needed > vector.capacity()) {
        vector.reserve(std::max(needed, vector.capacity() * 2));
    }
}

// A map holding count nodes whose keys and values are overwritten before
// use: taken first, so that laying a patch into the maps cannot run out of
// memory half way.
template <typename Map> Map spareNodes(std::size_t count) {
    Map spare;
    for (std::size_t key = 0; key < count; ++key) {
        spare.emplace_hint(spare.end(), key, typename Map::mapped_type{});
    }
    return spare;
}

// Puts a spare node into into just before hint (which must be right).
template <typename Map>
typename Map::iterator insertFrom(Map& spare, Map& into, typename Map::const_iterator hint, Address key,
                                  const typename Map::mapped_type& value) {
    auto node = spare.extract(spare.begin());
    node.key() = key;
    node.mapped() = value;
    return into.insert(hint, std::move(node));
}

} // namespace

void Patch::copyBytes(Size skip, Size count, Byte* destination) const {
    if (!repeats()) {
        std::memcpy(destination, bytes.data() + skip, count);
        return;
    }
    // The pattern once from the right phase, then the bytes already written
    // copied forward in doubling steps.
    const Size period = bytes.size();
    const Size phase = skip % period;
    const Size first = std::min(count, period - phase);
    std::memcpy(destination, bytes.data() + phase, first);
    if (first == count) {
        return;
    }
    Size done = first;
    const Size head = std::min(count - done, phase);
    std::memcpy(destination + done, bytes.data(), head);
    done += head;
    // Now destination holds a whole number of periods from its start.
    while (done < count) {
        const Size step = std::min(done, count - done);
        std::memcpy(destination + done, destination, step);
        done += step;
    }
}

int PatchList::partsOf(Address address, Size length, Part parts[2]) {
    const Size room = TOP_ADDRESS - address; // addresses after address before the top
    if (length - 1 <= room) {
        parts[0] = {address, address + (length - 1), 0};
        return 1;
    }
    parts[0] = {address, TOP_ADDRESS, 0};
    parts[1] = {0, length - 2 - room, room + 1};
    return 2;
}

bool PatchList::coversBytes(const Patch& patch) {
    return patch.length > 0 && patch.address + patch.length > patch.address;
}

PatchList::VisibleMap::const_iterator PatchList::firstVisibleReaching(Address address) const {
    auto it = visible_.upper_bound(address);
    if (it != visible_.begin()) {
        const auto before = std::prev(it);
        if (before->second.last >= address) {
            return before;
        }
    }
    return it;
}

PatchList::OldestMap::const_iterator PatchList::firstSegmentReaching(Address address) const {
    auto it = oldest_.upper_bound(address);
    if (it != oldest_.begin() && std::prev(it)->second.last >= address) {
        --it;
    }
    return it;
}

std::size_t PatchList::countVisibleIn(const Part& part, VisibleMap::const_iterator first) const {
    std::size_t count = 0;
    for (auto it = first; it != visible_.end() && it->first <= part.last; ++it) {
        ++count;
    }
    return count;
}

std::size_t PatchList::countGapsIn(const Part& part, OldestMap::const_iterator first) const {
    // At most one gap before each segment in the part, and one after the last.
    std::size_t count = 1;
    for (auto it = first; it != oldest_.end() && it->first <= part.last; ++it) {
        ++count;
    }
    return count;
}

// Takes the pieces the part covers out of the visible map onto the hidden
// stack, puts back what sticks out on either side, and shows the part.
void PatchList::showPart(const Part& part, std::size_t index, VisibleMap& spare,
                         VisibleMap::const_iterator it) {
    // Every insertion lands just before the piece that follows the part.
    VisibleMap::const_iterator after = it;
    while (it != visible_.end() && it->first <= part.last) {
        const auto current = it++;
        const Address first = current->first;
        const Piece piece = current->second;
        hidden_.push_back(visible_.extract(current));
        after = it;
        if (first < part.first) {
            insertFrom(spare, visible_, after, first, Piece{part.first - 1, piece.index, piece.skip});
        }
        if (piece.last > part.last) {
            after = insertFrom(spare, visible_, after, part.last + 1,
                               Piece{piece.last, piece.index, piece.skip + (part.last + 1 - first)});
            break;
        }
    }
    insertFrom(spare, visible_, after, part.first, Piece{part.last, index, part.skip});
}

// Undoes showPart: the part and the remnants beside it leave, the hidden
// pieces from hiddenFrom to hiddenTo come back.
void PatchList::unshowPart(const Part& part, std::size_t hiddenFrom, std::size_t hiddenTo) {
    Address low = part.first;
    Address high = part.last;
    if (hiddenFrom < hiddenTo) {
        low = std::min(low, hidden_[hiddenFrom].key());
        high = std::max(high, hidden_[hiddenTo - 1].mapped().last);
    }
    auto it = visible_.lower_bound(low);
    while (it != visible_.end() && it->first <= high) {
        it = visible_.erase(it);
    }
    // In rising order, each just before the piece after them all.
    for (std::size_t at = hiddenFrom; at < hiddenTo; ++at) {
        visible_.insert(it, std::move(hidden_[at]));
    }
    hidden_.erase(hidden_.begin() + static_cast<std::ptrdiff_t>(hiddenFrom),
                  hidden_.begin() + static_cast<std::ptrdiff_t>(hiddenTo));
}

// Gives every byte of the part that no older patch holds to patch index.
PatchList::OldestMap::const_iterator PatchList::fillGaps(const Part& part, std::size_t index,
                                                         OldestMap& spare, OldestMap::const_iterator it) {
    // The first segment met either holds part.first or starts after it, in
    // which case the gap laid before it does.
    OldestMap::const_iterator holder = oldest_.end();
    Address next = part.first; // the first byte not yet looked at
    for (; it != oldest_.end() && it->first <= part.last; ++it) {
        if (it->first > next) {
            const auto gap = insertFrom(spare, oldest_, it, next, Segment{it->first - 1, index});
            if (holder == oldest_.end()) {
                holder = gap;
            }
        } else if (holder == oldest_.end()) {
            holder = it;
        }
        if (it->second.last >= part.last) {
            return holder;
        }
        next = it->second.last + 1;
    }
    const auto gap = insertFrom(spare, oldest_, it, next, Segment{part.last, index});
    return holder == oldest_.end() ? gap : holder;
}

void PatchList::unfillGaps(const Part& part, std::size_t index, OldestMap::const_iterator it) {
    while (it != oldest_.end() && it->first <= part.last) {
        it = it->second.index == index ? oldest_.erase(it) : std::next(it);
    }
}

void PatchList::checkAndTrim(Patch& patch) {
    if (patch.length > 0 && patch.bytes.empty()) {
        throw std::invalid_argument("a patch with a length needs its bytes");
    }
    if (patch.bytes.size() > patch.length) {
        patch.bytes.resize(patch.length); // shrinking never throws
    }
}

void PatchList::append(Patch&& patch) {
    checkAndTrim(patch);
    patches_.push_back(std::move(patch));
    try {
        lay(patches_.size() - 1);
    } catch (...) {
        patch = std::move(patches_.back());
        patches_.pop_back();
        throw;
    }
}

void PatchList::appendAll(std::vector<Patch>&& batch) {
    for (Patch& patch : batch) {
        checkAndTrim(patch);
    }
    if (!empty()) {
        // Into a list that holds patches one by one; a throw takes back what
        // this call laid, so the list is as it was.
        const std::size_t before = patches_.size();
        try {
            for (Patch& patch : batch) {
                append(std::move(patch));
            }
        } catch (...) {
            for (std::size_t at = patches_.size(); at > before; --at) {
                batch[at - before - 1] = takeNewest();
            }
            throw;
        }
        batch.clear();
        return;
    }
    PatchList built;
    built.patches_ = std::move(batch);
    try {
        built.layAll();
    } catch (...) {
        batch = std::move(built.patches_);
        throw;
    }
    swap(built);
    batch.clear();
}

// Lays patches_, all of them new, into empty maps. A patch that shares no
// byte with any other hides nothing and is hidden by nothing, so where it
// goes among the others does not matter: these go in address order, each
// at the maps' end, with no search. The rest are laid one by one in the
// order they were made, as append lays them.
void PatchList::layAll() {
    const std::size_t count = patches_.size();
    std::vector<std::size_t> byAddress;
    byAddress.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const Patch& patch = patches_[index];
        if (coversBytes(patch) && patch.length - 1 <= TOP_ADDRESS - patch.address) {
            byAddress.push_back(index);
        }
    }
    std::stable_sort(byAddress.begin(), byAddress.end(), [this](std::size_t left, std::size_t right) {
        return patches_[left].address < patches_[right].address;
    });
    std::vector<bool> alone(count, false);
    Address highestLast = 0; // the highest last byte of the patches before
    for (std::size_t at = 0; at < byAddress.size(); ++at) {
        const Patch& patch = patches_[byAddress[at]];
        const Address last = patch.address + (patch.length - 1);
        const bool touchesBefore = at > 0 && patch.address <= highestLast;
        const bool touchesAfter = at + 1 < byAddress.size() && patches_[byAddress[at + 1]].address <= last;
        alone[byAddress[at]] = !touchesBefore && !touchesAfter;
        highestLast = std::max(highestLast, last);
    }
    marks_.reserve(count);
    marks_.resize(count);
    for (const std::size_t index : byAddress) {
        if (alone[index]) {
            const Patch& patch = patches_[index];
            const Address last = patch.address + (patch.length - 1);
            visible_.emplace_hint(visible_.end(), patch.address, Piece{last, index, 0});
            marks_[index].firstSegment =
                oldest_.emplace_hint(oldest_.end(), patch.address, Segment{last, index});
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (alone[index]) {
            marks_[index].hiddenFrom = hidden_.size();
            marks_[index].hiddenByFirstPart = 0;
        } else {
            lay(index, marks_[index]);
        }
    }
}

void PatchList::lay(std::size_t index) {
    Mark mark;
    reserveFor(marks_, 1);
    lay(index, mark);
    marks_.push_back(mark);
}

void PatchList::lay(std::size_t index, Mark& mark) {
    const Patch& patch = patches_[index];
    Part parts[2];
    const int partCount = patch.length == 0 ? 0 : partsOf(patch.address, patch.length, parts);
    const bool inOldest = coversBytes(patch);

    // Everything that can run out of memory comes first. Laying the first
    // part can leave one more piece in the way of the second.
    const auto firstVisible = partCount == 0 ? visible_.end() : firstVisibleReaching(parts[0].first);
    std::size_t hiding = partCount == 0 ? 0 : countVisibleIn(parts[0], firstVisible);
    if (partCount == 2) {
        hiding += countVisibleIn(parts[1], firstVisibleReaching(parts[1].first)) + 1;
    }
    const auto firstSegment = inOldest ? firstSegmentReaching(parts[0].first) : oldest_.end();
    VisibleMap spareVisible = spareNodes<VisibleMap>(3 * static_cast<std::size_t>(partCount));
    OldestMap spareOldest = spareNodes<OldestMap>(inOldest ? countGapsIn(parts[0], firstSegment) : 0);
    reserveFor(hidden_, hiding);
    reserveFor(oddPatches_, inOldest ? 0 : 1);

    mark = Mark{hidden_.size(), 0};
    if (partCount >= 1) {
        showPart(parts[0], index, spareVisible, firstVisible);
        mark.hiddenByFirstPart = hidden_.size() - mark.hiddenFrom;
    }
    if (partCount == 2) {
        showPart(parts[1], index, spareVisible, firstVisibleReaching(parts[1].first));
    }
    if (inOldest) {
        mark.firstSegment = fillGaps(parts[0], index, spareOldest, firstSegment);
    } else {
        oddPatches_.push_back(index);
    }
}

void PatchList::overwriteNewest(const Byte* bytes) {
    Patch& newest = patches_.back();
    std::copy(bytes, bytes + newest.bytes.size(), newest.bytes.begin());
}

void PatchList::removeNewest() {
    if (!patches_.empty()) {
        static_cast<void>(takeNewest());
    }
}

std::vector<Patch> PatchList::takeAll() {
    std::vector<Patch> all = std::move(patches_);
    clear();
    return all;
}

Patch PatchList::takeNewest() {
    const std::size_t index = patches_.size() - 1;
    const Patch& patch = patches_.back();
    const Mark mark = marks_.back();
    Part parts[2];
    const int partCount = patch.length == 0 ? 0 : partsOf(patch.address, patch.length, parts);
    if (coversBytes(patch)) {
        unfillGaps(parts[0], index, mark.firstSegment);
    } else {
        oddPatches_.pop_back();
    }
    const std::size_t firstPartEnd = mark.hiddenFrom + mark.hiddenByFirstPart;
    if (partCount == 2) {
        unshowPart(parts[1], firstPartEnd, hidden_.size());
    }
    if (partCount >= 1) {
        unshowPart(parts[0], mark.hiddenFrom, firstPartEnd);
    }
    marks_.pop_back();
    Patch taken = std::move(patches_.back());
    patches_.pop_back();
    return taken;
}

void PatchList::swap(PatchList& other) noexcept {
    patches_.swap(other.patches_);
    marks_.swap(other.marks_);
    visible_.swap(other.visible_);
    hidden_.swap(other.hidden_);
    oldest_.swap(other.oldest_);
    oddPatches_.swap(other.oddPatches_);
}

void PatchList::clear() {
    patches_.clear();
    marks_.clear();
    visible_.clear();
    hidden_.clear();
    oldest_.clear();
    oddPatches_.clear();
}

bool PatchList::classify(Address address, Size& run) const {
    // The oldest patch that covers the address answers; the bytes after it
    // share the answer while that patch stays the oldest to cover them, that
    // is up to its end or to the start of an older patch, whichever comes
    // first. With no answer, the run ends where the next patch starts.
    std::size_t covering = NO_PATCH;
    const auto after = oldest_.upper_bound(address);
    if (after != oldest_.begin() && std::prev(after)->second.last >= address) {
        const Segment& segment = std::prev(after)->second;
        covering = segment.index;
        run = std::min(run, segment.last - address + 1);
    } else if (after != oldest_.end()) {
        run = std::min(run, after->first - address);
    }
    // The patches outside the map never cover a byte; one met before the
    // answer that starts after the address and does not end at or before it
    // (round the circle) still ends the run at its start.
    for (const std::size_t index : oddPatches_) {
        if (index > covering) {
            break;
        }
        const Patch& patch = patches_[index];
        if (address < patch.address + patch.length && address < patch.address) {
            run = std::min(run, patch.address - address);
        }
    }
    return covering != NO_PATCH;
}

} // namespace tav
