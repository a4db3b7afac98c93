#include "core/patch_list.h"

#include <algorithm>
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
            insertFrom(spare, visible_, after, first, Piece{part.first - 1, piece.index});
        }
        if (piece.last > part.last) {
            after = insertFrom(spare, visible_, after, part.last + 1, Piece{piece.last, piece.index});
            break;
        }
    }
    insertFrom(spare, visible_, after, part.first, Piece{part.last, index});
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
    if (patches_.size() > LonePatches::MOST_INDEX) {
        throw std::length_error("too many patches");
    }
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
    try {
        for (Patch& patch : batch) {
            built.patches_.push_back(std::move(patch));
        }
        built.layAll();
    } catch (...) {
        for (std::size_t index = 0; index < built.patches_.size(); ++index) {
            batch[index] = std::move(built.patches_[index]);
        }
        throw;
    }
    swap(built);
    batch.clear();
}

// Lays patches_, all of them new, into an empty list. A patch that shares no
// byte with any other is lone, and where it goes among the others does not
// matter: these go in address order, each at the end of the lone patches,
// with no search. The rest are laid one by one in the order they were made,
// as append lays them; none of them meets a lone one.
void PatchList::layAll() {
    const std::size_t count = patches_.size();
    if (count > LonePatches::MOST_INDEX + 1) {
        throw std::length_error("too many patches");
    }
    std::vector<std::size_t> byAddress;
    byAddress.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const Patch& patch = patches_[index];
        if (coversBytes(patch)) {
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
        const Address last = lastOf(byAddress[at]);
        const bool touchesBefore = at > 0 && patch.address <= highestLast;
        const bool touchesAfter = at + 1 < byAddress.size() && patches_[byAddress[at + 1]].address <= last;
        alone[byAddress[at]] = !touchesBefore && !touchesAfter;
        highestLast = std::max(highestLast, last);
    }
    // A patch outside the oldest map (its end wraps) still shows over the
    // bytes it reaches: those it meets are not alone.
    for (std::size_t index = 0; index < count; ++index) {
        const Patch& patch = patches_[index];
        if (patch.length == 0 || coversBytes(patch)) {
            continue;
        }
        Part parts[2];
        const int partCount = partsOf(patch.address, patch.length, parts);
        for (const std::size_t other : byAddress) {
            for (int part = 0; part < partCount; ++part) {
                if (patches_[other].address <= parts[part].last && lastOf(other) >= parts[part].first) {
                    alone[other] = false;
                }
            }
        }
    }
    for (const std::size_t index : byAddress) {
        if (alone[index]) {
            lone_.append(patches_[index].address, lastOf(index), index);
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (!alone[index]) {
            lay(index);
        }
    }
}

LonePatches::Place PatchList::firstLoneReaching(Address address) const {
    auto place = lone_.upperBound(address);
    if (!lone_.atBegin(place)) {
        const auto before = lone_.previous(place);
        if (loneLast(before) >= address) {
            return before;
        }
    }
    return place;
}

void PatchList::lonesIn(const Part& part, std::vector<std::size_t>& indices) const {
    for (auto place = firstLoneReaching(part.first); !lone_.atEnd(place) && lone_.first(place) <= part.last;
         place = lone_.next(place)) {
        indices.push_back(lone_.index(place));
    }
}

void PatchList::promote(const std::vector<std::size_t>& indices, VisibleMap& spareVisible,
                        OldestMap& spareOldest) {
    for (const std::size_t index : indices) {
        const Address first = patches_[index].address;
        const Address last = lastOf(index);
        static_cast<void>(lone_.erase(first, index));
        insertFrom(spareVisible, visible_, visible_.lower_bound(first), first, Piece{last, index});
        insertFrom(spareOldest, oldest_, oldest_.lower_bound(first), first, Segment{last, index});
    }
}

void PatchList::lay(std::size_t index) {
    const Patch& patch = patches_[index];
    Part parts[2];
    const int partCount = patch.length == 0 ? 0 : partsOf(patch.address, patch.length, parts);
    const bool inOldest = coversBytes(patch);

    if (inOldest) {
        // Alone, as nearly every scattered patch is, it is one entry: one
        // search finds whether a lone patch meets it and where it goes.
        const auto point = lone_.insertionPoint(patch.address);
        const auto next = lone_.entryAt(point);
        const bool meetsBefore = !lone_.atBegin(point) && loneLast(lone_.previous(point)) >= patch.address;
        const bool meetsAfter = !lone_.atEnd(next) && lone_.first(next) <= parts[0].last;
        if (!meetsBefore && !meetsAfter &&
            (visible_.empty() || countVisibleIn(parts[0], firstVisibleReaching(parts[0].first)) == 0)) {
            lone_.insertAt(point, patch.address, parts[0].last, index);
            return;
        }
    }
    // Everything that can run out of memory comes first.
    std::vector<std::size_t> lones;
    for (int part = 0; part < partCount; ++part) {
        lonesIn(parts[part], lones);
    }
    // Laying the first part can leave one more piece in the way of the
    // second; each lone patch met becomes one more piece and segment.
    std::size_t hiding = lones.size();
    for (int part = 0; part < partCount; ++part) {
        hiding += countVisibleIn(parts[part], firstVisibleReaching(parts[part].first));
    }
    hiding += partCount == 2 ? 1 : 0;
    VisibleMap spareVisible = spareNodes<VisibleMap>(3 * static_cast<std::size_t>(partCount) + lones.size());
    OldestMap spareOldest = spareNodes<OldestMap>(
        lones.size() +
        (inOldest ? countGapsIn(parts[0], firstSegmentReaching(parts[0].first)) + lones.size() : 0));
    reserveFor(hidden_, hiding);
    reserveFor(oddPatches_, inOldest ? 0 : 1);
    reserveFor(marks_, 1);

    promote(lones, spareVisible, spareOldest);
    Mark mark{index, hidden_.size(), 0, oldest_.end()};
    if (partCount >= 1) {
        showPart(parts[0], index, spareVisible, firstVisibleReaching(parts[0].first));
        mark.hiddenByFirstPart = hidden_.size() - mark.hiddenFrom;
    }
    if (partCount == 2) {
        showPart(parts[1], index, spareVisible, firstVisibleReaching(parts[1].first));
    }
    if (inOldest) {
        mark.firstSegment = fillGaps(parts[0], index, spareOldest, firstSegmentReaching(parts[0].first));
    } else {
        oddPatches_.push_back(index);
    }
    marks_.push_back(mark);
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
    std::vector<Patch> all;
    all.reserve(patches_.size());
    for (std::size_t index = 0; index < patches_.size(); ++index) {
        all.push_back(std::move(patches_[index]));
    }
    clear();
    return all;
}

Patch PatchList::takeNewest() {
    const std::size_t index = patches_.size() - 1;
    const Patch& patch = patches_.back();
    Part parts[2];
    const int partCount = patch.length == 0 ? 0 : partsOf(patch.address, patch.length, parts);
    if (!marks_.empty() && marks_.back().index == index) {
        const Mark mark = marks_.back();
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
    } else if (!lone_.erase(patch.address, index)) {
        // It moved into the maps after it was laid, hiding nothing; what is
        // newer is gone, so only its own pieces and segments lie in its range.
        unfillGaps(parts[0], index, firstSegmentReaching(parts[0].first));
        unshowPart(parts[0], hidden_.size(), hidden_.size());
    }
    Patch taken = std::move(patches_.back());
    patches_.pop_back();
    return taken;
}

void PatchList::swap(PatchList& other) noexcept {
    patches_.swap(other.patches_);
    marks_.swap(other.marks_);
    lone_.swap(other.lone_);
    visible_.swap(other.visible_);
    hidden_.swap(other.hidden_);
    oldest_.swap(other.oldest_);
    oddPatches_.swap(other.oddPatches_);
}

void PatchList::clear() {
    patches_.clear();
    marks_.clear();
    lone_.clear();
    visible_.clear();
    hidden_.clear();
    oldest_.clear();
    oddPatches_.clear();
}

bool PatchList::classify(Address address, Size& run) const {
    // The oldest patch that covers the address answers; the bytes after it
    // share the answer while that patch stays the oldest to cover them, that
    // is up to its end or to the start of an older patch, whichever comes
    // first. With no answer, the run ends where the next patch starts. A
    // lone patch is the oldest at each of its bytes.
    std::size_t covering = NO_PATCH;
    const auto after = oldest_.upper_bound(address);
    if (after != oldest_.begin() && std::prev(after)->second.last >= address) {
        const Segment& segment = std::prev(after)->second;
        covering = segment.index;
        run = std::min(run, segment.last - address + 1);
    } else {
        if (after != oldest_.end()) {
            run = std::min(run, after->first - address);
        }
        const auto lone = firstLoneReaching(address);
        if (!lone_.atEnd(lone)) {
            if (lone_.first(lone) <= address) {
                covering = lone_.index(lone);
                run = std::min(run, loneLast(lone) - address + 1);
            } else {
                run = std::min(run, lone_.first(lone) - address);
            }
        }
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
