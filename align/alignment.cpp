#include "align/alignment.h"

#include "align/exact_difference.h"
#include "core/edit_buffer.h"
#include "input/search.h"
#include "input/span_buffer.h"
#include "input/span_race.h"
#include "source/equal_prefix.h"

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tav {
namespace {

// The walk over agreeing bytes goes on threads once it has gone this many
// of its spans (4 MiB, as the searches do): a walk that ends sooner would
// spend more on starting them than they save.
constexpr Size THREADS_AFTER_SPANS = 16;
// The threads read spans this many times shorter than the single walk's:
// the threads that have taken the spans past the one with the difference
// read them for nothing, once per difference.
constexpr Size RACE_SPANS_IN_WALK = 4;
// The threads walk this many walk spans (64 MiB) between two moves of the
// progress.
constexpr Size RACE_REACH_SPANS = 64;
// The multiplier of the rolling hash over SHORTEST_ANCHOR bytes (odd, with
// its bits spread, so every byte moves every bit of the sum).
constexpr std::uint64_t HASH_FACTOR = 0x9E3779B97F4A7C15ULL;

[[nodiscard]] constexpr std::uint64_t power(std::uint64_t base, Size exponent) {
    std::uint64_t result = 1;
    while (exponent-- > 0) {
        result *= base;
    }
    return result;
}

// The hash of bytes[0, SHORTEST_ANCHOR), kept rolling one byte at a time.
class RollingHash {
public:
    explicit RollingHash(const Byte* bytes) {
        for (Size at = 0; at < SHORTEST_ANCHOR; ++at) {
            value_ = value_ * HASH_FACTOR + bytes[at];
        }
    }
    // To the next anchor: out is the byte that leaves it, in the one that comes.
    void roll(Byte out, Byte in) { value_ = (value_ - out * OUTGOING) * HASH_FACTOR + in; }
    [[nodiscard]] std::uint64_t value() const { return value_; }

private:
    static constexpr std::uint64_t OUTGOING = power(HASH_FACTOR, SHORTEST_ANCHOR - 1);
    std::uint64_t value_ = 0;
};

// The upper window's anchors, every ANCHOR_STEP bytes: hash to the first
// offset that has it. Open addressing over a power of two of slots.
class AnchorTable {
public:
    explicit AnchorTable(Size anchors) {
        Size slots = 16;
        while (slots < anchors * 2) {
            slots *= 2;
        }
        slots_.assign(static_cast<std::size_t>(slots), Slot{});
        mask_ = slots - 1;
    }

    void insert(std::uint64_t hash, Size offset) {
        for (Size at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[static_cast<std::size_t>(at)];
            if (slot.offsetPlusOne == 0) {
                slot = {hash, offset + 1};
                return;
            }
            if (slot.hash == hash) {
                return; // the first offset stays
            }
        }
    }

    // The offset with this hash, or NOT_FOUND.
    [[nodiscard]] Size find(std::uint64_t hash) const {
        for (Size at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[static_cast<std::size_t>(at)];
            if (slot.offsetPlusOne == 0) {
                return NOT_FOUND;
            }
            if (slot.hash == hash) {
                return slot.offsetPlusOne - 1;
            }
        }
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        Size offsetPlusOne = 0;
    };
    std::vector<Slot> slots_;
    Size mask_ = 0;
};

// A pair of offsets into the two windows where they agree again.
struct Agreement {
    Size upper = 0;
    Size lower = 0;
};

// What it costs to get to an agreement: first the longer of the two steps
// (the bytes of the difference), then how far the shift between the buffers
// ends up from the one their sizes call for (inside repeated bytes a change
// and an insert agree equally well nearby; the sizes tell which one leaves
// the rest of the buffers paired), then the two steps' sum.
struct Cost {
    Size longerStep = 0;
    Size shiftLeft = 0;
    Size steps = 0;

    friend auto operator<=>(const Cost&, const Cost&) = default;
};

class Aligner {
public:
    Aligner(const AlignmentRead& upper, Size upperSize, const AlignmentRead& lower, Size lowerSize,
            WorkProgress* progress, const AlignmentLimits& limits)
        : upper_(upper), lower_(lower), upperSize_(upperSize), lowerSize_(lowerSize), progress_(progress),
          longestWindow_(std::max(limits.longestWindow, FIRST_WINDOW)), mostExactCost_(limits.mostExactCost),
          threads_(limits.threads == 0 ? searchThreads() : limits.threads),
          walkSpan_(std::max<Size>(limits.walkSpan, 64)), raceSpan_(walkSpan_ / RACE_SPANS_IN_WALK),
          threadsAfter_(walkSpan_ * THREADS_AFTER_SPANS) {
        if (progress_ != nullptr) {
            progress_->setTotal(upperSize + lowerSize);
        }
    }

    Alignment run() {
        Size upper = 0;
        Size lower = 0;
        while (true) {
            if (!walkWhileEqual(upper, lower)) {
                result_.cancelled = true;
                break;
            }
            if (upper >= upperSize_ && lower >= lowerSize_) {
                break;
            }
            if (upper >= upperSize_ || lower >= lowerSize_) {
                add(upper, upperSize_, lower, lowerSize_, false);
                break;
            }
            Agreement next;
            const Search search = findAgreement(upper, lower, next);
            if (search != Search::Found) {
                // Nothing agrees again: the rest of both is one change.
                add(upper, upperSize_, lower, lowerSize_, search == Search::TooFar);
                result_.coarse += search == Search::TooFar ? 1 : 0;
                break;
            }
            add(upper, upper + next.upper, lower, lower + next.lower, false);
            upper += next.upper;
            lower += next.lower;
            if (!advanceProgress(progress_, next.upper + next.lower)) {
                result_.cancelled = true;
                break;
            }
        }
        refine();
        return std::move(result_);
    }

private:
    // Moves both offsets over the bytes on which the buffers agree, up to
    // the first that differ or the end of either. False when cancelled.
    // Once it has gone threadsAfter_ bytes, the threads take over.
    bool walkWhileEqual(Size& upper, Size& lower) {
        upperWindow_.resize(static_cast<std::size_t>(walkSpan_));
        lowerWindow_.resize(static_cast<std::size_t>(walkSpan_));
        bool raced = threads_ < 2;
        Size walked = 0;
        while (upper < upperSize_ && lower < lowerSize_) {
            const Size upperCount = readUpper(upper, walkSpan_, upperWindow_.data());
            const Size lowerCount = readLower(lower, walkSpan_, lowerWindow_.data());
            const Size both = std::min(upperCount, lowerCount);
            const Size equal = equalPrefix(upperWindow_.data(), lowerWindow_.data(), both);
            upper += equal;
            lower += equal;
            if (!advanceProgress(progress_, 2 * equal)) {
                return false;
            }
            if (equal < both || both == 0) {
                return true;
            }
            walked += equal;
            if (!raced && walked >= threadsAfter_) {
                raced = true;
                const Race race = walkOnThreads(upper, lower);
                if (race != Race::LeftTheRest) {
                    return race == Race::MetADifference;
                }
            }
        }
        return true;
    }

    enum class Race { MetADifference, Cancelled, LeftTheRest };

    // The walk from upper and lower on, on threads, in whole spans and in
    // reaches of RACE_REACH_SPANS walk spans so the progress moves between
    // them. Where it meets a difference both offsets are moved to it; what
    // is left short of a span (or a read cut short) is the single walk's.
    Race walkOnThreads(Size& upper, Size& lower) {
        if (spans_.empty()) {
            for (unsigned worker = 0; worker < 2 * threads_; ++worker) {
                spans_.emplace_back(raceSpan_, 0);
            }
        }
        while (true) {
            const Size reach =
                std::min({upperSize_ - upper, lowerSize_ - lower, walkSpan_ * RACE_REACH_SPANS});
            if (reach < 2 * raceSpan_) {
                return Race::LeftTheRest;
            }
            const Size fromUpper = upper;
            const Size fromLower = lower;
            const ParallelFind found =
                raceThroughSpans(0, reach, raceSpan_, 0, threads_, nullptr,
                                 [&](unsigned worker, std::uint64_t, Address start) {
                                     Byte* const upperSpan = spans_[2 * worker].data();
                                     Byte* const lowerSpan = spans_[2 * worker + 1].data();
                                     // A cancel, or a read cut short: the single walk goes
                                     // on from this span and sees which.
                                     if ((progress_ != nullptr && progress_->cancelled()) ||
                                         readUpper(fromUpper + start, raceSpan_, upperSpan) < raceSpan_ ||
                                         readLower(fromLower + start, raceSpan_, lowerSpan) < raceSpan_) {
                                         return SpanLook{false, NOT_FOUND};
                                     }
                                     const Size same = equalPrefix(upperSpan, lowerSpan, raceSpan_);
                                     return SpanLook{true, same < raceSpan_ ? start + same : NOT_FOUND};
                                 });
            const Size passed = found.found != NOT_FOUND ? found.found : found.resume;
            upper += passed;
            lower += passed;
            if (!advanceProgress(progress_, 2 * passed)) {
                return Race::Cancelled;
            }
            if (found.found != NOT_FOUND) {
                return Race::MetADifference;
            }
            if (passed < reach) {
                return Race::LeftTheRest;
            }
        }
    }

    enum class Search { Found, NoneToTheEnd, TooFar };

    // Where the buffers agree again for SHORTEST_ANCHOR bytes after differing
    // at upper and lower, as steps from there: the windows widen until one
    // holds an agreement, both reach their buffer's end or they are
    // LONGEST_WINDOW wide.
    Search findAgreement(Size upper, Size lower, Agreement& next) {
        for (Size window = FIRST_WINDOW;; window = std::min(window * 8, longestWindow_)) {
            const Size upperLength = readUpper(upper, window, fill(upperWindow_, window));
            const Size lowerLength = readLower(lower, window, fill(lowerWindow_, window));
            // The shift between the buffers that their sizes call for, less
            // the one they have here.
            const std::int64_t shiftWanted =
                (static_cast<std::int64_t>(lowerSize_) - static_cast<std::int64_t>(upperSize_)) -
                (static_cast<std::int64_t>(lower) - static_cast<std::int64_t>(upper));
            if (findAgreementIn(upperLength, lowerLength, shiftWanted, next)) {
                return Search::Found;
            }
            if (upperLength < window && lowerLength < window) {
                return Search::NoneToTheEnd;
            }
            if (window == longestWindow_) {
                return Search::TooFar;
            }
        }
    }

    static Byte* fill(std::vector<Byte>& window, Size length) {
        window.resize(static_cast<std::size_t>(length));
        return window.data();
    }

    // The nearest agreement of the windows' first upperLength and
    // lowerLength bytes, whose first bytes differ.
    bool findAgreementIn(Size upperLength, Size lowerLength, std::int64_t shiftWanted, Agreement& best) {
        if (upperLength < SHORTEST_ANCHOR || lowerLength < SHORTEST_ANCHOR) {
            return false;
        }
        const Byte* upper = upperWindow_.data();
        const Byte* lower = lowerWindow_.data();
        const Size upperAnchors = upperLength - SHORTEST_ANCHOR + 1;
        AnchorTable table(upperAnchors / ANCHOR_STEP + 1);
        RollingHash upperHash(upper);
        for (Size at = 0;; ++at) {
            if (at % ANCHOR_STEP == 0) {
                table.insert(upperHash.value(), at);
            }
            if (at + 1 >= upperAnchors) {
                break;
            }
            upperHash.roll(upper[at], upper[at + SHORTEST_ANCHOR]);
        }

        bool found = false;
        Cost bestCost;
        const Candidates candidates{upperLength, lowerLength, shiftWanted, best, bestCost, found};
        const Size lowerAnchors = lowerLength - SHORTEST_ANCHOR + 1;
        RollingHash lowerHash(lower);
        for (Size at = 0; at < lowerAnchors; ++at) {
            // A run of agreement is met within ANCHOR_STEP bytes of its start,
            // so once past the best cost by that much nothing nearer is left.
            if (found && at > bestCost.longerStep + ANCHOR_STEP) {
                break;
            }
            if (at > 0) {
                lowerHash.roll(lower[at - 1], lower[at + SHORTEST_ANCHOR - 1]);
            }
            const Size candidate = table.find(lowerHash.value());
            if (candidate != NOT_FOUND) {
                consider(candidate, at, candidates);
            }
        }
        if (!found) {
            return false;
        }
        // Inside repeated bytes every pairing agrees and the table keeps only
        // one of them: try the pairings an edit of one kind would give, on
        // the diagonal the walk came along (a change), or with no step on
        // one side (an insert or a delete).
        const Agreement chosen = best;
        consider(chosen.lower, chosen.lower, candidates);
        consider(chosen.upper, chosen.upper, candidates);
        consider(0, chosen.lower, candidates);
        consider(chosen.upper, 0, candidates);
        return true;
    }

    // Takes the pairing of upper and lower offsets as the best when its
    // anchor agrees, once moved back to where its run of agreement starts,
    // and costs less than the best so far.
    struct Candidates {
        Size upperLength;
        Size lowerLength;
        std::int64_t shiftWanted;
        Agreement& best;
        Cost& bestCost;
        bool& found;
    };

    void consider(Size upper, Size lower, const Candidates& candidates) const {
        if (upper + SHORTEST_ANCHOR > candidates.upperLength ||
            lower + SHORTEST_ANCHOR > candidates.lowerLength) {
            return;
        }
        const Byte* upperBytes = upperWindow_.data();
        const Byte* lowerBytes = lowerWindow_.data();
        if (std::memcmp(upperBytes + upper, lowerBytes + lower, SHORTEST_ANCHOR) != 0) {
            return;
        }
        while (upper > 0 && lower > 0 && upperBytes[upper - 1] == lowerBytes[lower - 1]) {
            --upper;
            --lower;
        }
        const std::int64_t shift = static_cast<std::int64_t>(lower) - static_cast<std::int64_t>(upper);
        const std::int64_t left = candidates.shiftWanted - shift;
        const Cost cost{std::max(upper, lower), static_cast<Size>(left < 0 ? -left : left), upper + lower};
        if (!candidates.found || cost < candidates.bestCost) {
            candidates.best = {upper, lower};
            candidates.bestCost = cost;
            candidates.found = true;
        }
    }

    // A stretch between two agreements, to be diffed once the walk is done;
    // rest is the rest of both buffers where nothing agrees within reach.
    void add(Size upper, Size upperEnd, Size lower, Size lowerEnd, bool rest) {
        if (upper == upperEnd && lower == lowerEnd) {
            return;
        }
        stretches_.push_back({upper, upperEnd - upper, lower, lowerEnd - lower, rest});
    }

    struct Stretch {
        Size upper = 0;
        Size upperLength = 0;
        Size lower = 0;
        Size lowerLength = 0;
        bool rest = false;
    };

    // The differences of every stretch in order; the stretches worth
    // diffing byte by byte are shared out among the threads.
    void refine() {
        std::vector<std::optional<std::vector<AlignedDifference>>> exact(stretches_.size());
        std::vector<std::size_t> worth;
        for (std::size_t index = 0; index < stretches_.size(); ++index) {
            const Stretch& stretch = stretches_[index];
            const Size shift = stretch.upperLength > stretch.lowerLength
                                   ? stretch.upperLength - stretch.lowerLength
                                   : stretch.lowerLength - stretch.upperLength;
            if (!result_.cancelled && !stretch.rest && stretch.upperLength > 0 && stretch.lowerLength > 0 &&
                shift <= mostExactCost_ &&
                stretch.upperLength + stretch.lowerLength <= LONGEST_EXACT_STRETCH) {
                worth.push_back(index);
            }
        }
        std::atomic<std::size_t> next{0};
        std::mutex failureMutex;
        std::exception_ptr failure;
        const auto work = [&] {
            try {
                std::vector<Byte> upperBytes;
                std::vector<Byte> lowerBytes;
                for (std::size_t taken = next.fetch_add(1); taken < worth.size(); taken = next.fetch_add(1)) {
                    if (progress_ != nullptr && progress_->cancelled()) {
                        return;
                    }
                    const Stretch& stretch = stretches_[worth[taken]];
                    upperBytes.resize(static_cast<std::size_t>(stretch.upperLength));
                    lowerBytes.resize(static_cast<std::size_t>(stretch.lowerLength));
                    if (readUpper(stretch.upper, stretch.upperLength, upperBytes.data()) ==
                            stretch.upperLength &&
                        readLower(stretch.lower, stretch.lowerLength, lowerBytes.data()) ==
                            stretch.lowerLength) {
                        exact[worth[taken]] =
                            exactDifferences(upperBytes.data(), stretch.upperLength, lowerBytes.data(),
                                             stretch.lowerLength, mostExactCost_);
                    }
                }
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                next.store(worth.size());
            }
        };
        std::vector<std::thread> helpers;
        const std::size_t helperCount =
            std::min<std::size_t>(threads_, worth.size()) - (worth.empty() ? 0 : 1);
        for (std::size_t helper = 0; helper < helperCount; ++helper) {
            // A thread the system refuses means fewer threads, the same result.
            try {
                helpers.emplace_back(work);
            } catch (const std::exception&) {
                break;
            }
        }
        work();
        for (std::thread& helper : helpers) {
            helper.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (progress_ != nullptr && progress_->cancelled()) {
            result_.cancelled = true;
        }
        for (std::size_t index = 0; index < stretches_.size(); ++index) {
            const Stretch& stretch = stretches_[index];
            if (exact[index]) {
                for (AlignedDifference difference : *exact[index]) {
                    difference.upper += stretch.upper;
                    difference.lower += stretch.lower;
                    result_.differences.push_back(difference);
                }
                continue;
            }
            const DifferenceKind kind = stretch.upperLength == 0   ? DifferenceKind::Inserted
                                        : stretch.lowerLength == 0 ? DifferenceKind::Deleted
                                                                   : DifferenceKind::Changed;
            // An insert or a delete is exact whatever its length; a change is
            // exact only once diffed.
            result_.differences.push_back({kind, stretch.upper, stretch.upperLength, stretch.lower,
                                           stretch.lowerLength,
                                           kind != DifferenceKind::Changed && !stretch.rest});
        }
    }

    Size readUpper(Size offset, Size length, Byte* destination) const {
        return offset >= upperSize_
                   ? 0
                   : std::min(upper_(offset, std::min(length, upperSize_ - offset), destination), length);
    }
    Size readLower(Size offset, Size length, Byte* destination) const {
        return offset >= lowerSize_
                   ? 0
                   : std::min(lower_(offset, std::min(length, lowerSize_ - offset), destination), length);
    }

    const AlignmentRead& upper_;
    const AlignmentRead& lower_;
    const Size upperSize_;
    const Size lowerSize_;
    WorkProgress* progress_;
    const Size longestWindow_;
    const Size mostExactCost_;
    const unsigned threads_;
    const Size walkSpan_;
    const Size raceSpan_;
    const Size threadsAfter_;
    std::vector<Byte> upperWindow_;
    std::vector<Byte> lowerWindow_;
    // Two spans for each thread of the walk, made at its first use.
    std::vector<SpanBuffer> spans_;
    std::vector<Stretch> stretches_;
    Alignment result_;
};

} // namespace

Alignment alignBytes(const AlignmentRead& upper, Size upperSize, const AlignmentRead& lower, Size lowerSize,
                     WorkProgress* progress, const AlignmentLimits& limits) {
    return Aligner(upper, upperSize, lower, lowerSize, progress, limits).run();
}

Alignment alignBuffers(const EditBuffer& upper, const EditBuffer& lower, WorkProgress* progress) {
    const AlignmentRead readUpper = [&upper](Size offset, Size length, Byte* destination) {
        return upper.read(upper.baseAddress + offset, length, destination);
    };
    const AlignmentRead readLower = [&lower](Size offset, Size length, Byte* destination) {
        return lower.read(lower.baseAddress + offset, length, destination);
    };
    AlignmentLimits limits;
    if (const char* t = std::getenv("XT"))
        limits.threads = std::atoi(t);
    if (const char* t = std::getenv("XC"))
        limits.mostExactCost = std::atoi(t);
    return alignBytes(readUpper, upper.size, readLower, lower.size, progress, limits);
}

const char* differenceKindName(DifferenceKind kind) {
    switch (kind) {
    case DifferenceKind::Changed:
        return "changed";
    case DifferenceKind::Inserted:
        return "inserted";
    case DifferenceKind::Deleted:
        return "deleted";
    }
    return "changed";
}

} // namespace tav
