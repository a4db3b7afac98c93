/*
 * Runs a first or a narrowing scan over a buffer on several threads and packs what matches into
 * candidate blocks. firstScan cuts the regions into jobs of at most one block, narrowScan makes a
 * job of each earlier block that is still mapped, and both hand them to runJobs. There each share
 * turns the type and the test into template arguments once, and a BlockScanner then reads, tests
 * and stores job by job into a Share of its own, so the results need no lock. After the join the
 * shares are strung together in job order.
 */
#include "scan/value_scan.h"

#include "core/edit_buffer.h"
#include "source/user_folders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <type_traits>

namespace tav {

namespace {

template <typename Raw> Raw swapped(Raw raw) {
    if constexpr (sizeof(Raw) == 1) {
        return raw;
    } else if constexpr (sizeof(Raw) == 2) {
        return __builtin_bswap16(raw);
    } else if constexpr (sizeof(Raw) == 4) {
        return __builtin_bswap32(raw);
    } else {
        return __builtin_bswap64(raw);
    }
}

// One type's values as the scan loops load and compare them.
template <typename RawType, typename ValueType, bool BigEndian> struct Lane {
    using Raw = RawType;
    using Value = ValueType;
    // Copies the bytes out instead of casting the pointer, because with an alignment of 1 a value
    // may start at any address.
    static Value load(const Byte* bytes) {
        Raw raw;
        std::memcpy(&raw, bytes, sizeof raw);
        // True when the value's byte order differs from the machine's. On a little-endian machine
        // the bytes 01 02 of a big-endian two-byte value load as 0x0201 and are swapped to 0x0102,
        // which is 258.
        if constexpr (BigEndian == (std::endian::native == std::endian::little)) {
            raw = swapped(raw);
        }
        return std::bit_cast<Value>(raw);
    }
};

// Calls run.template operator()<Lane>() with the lane of type.
template <typename Run> auto withLane(const InspectType& type, Run&& run) {
    // The choice is made once for a whole share, outside the slot loops, so that the loops are
    // compiled for one type and need not branch on it for each slot. All branches must return the
    // same type, as the return type is deduced.
    const bool big = type.bigEndian;
    const bool isSigned = type.kind == InspectKind::Signed;
    const bool isFloat = type.kind == InspectKind::Float;
    switch (type.width) {
    // A single byte has no order, so bigEndian is not looked at here. Floats are told apart at
    // widths 4 and 8; a width not listed is handled as 8.
    case 1:
        return isSigned ? run.template operator()<Lane<std::uint8_t, std::int8_t, false>>()
                        : run.template operator()<Lane<std::uint8_t, std::uint8_t, false>>();
    case 2:
        if (isSigned) {
            return big ? run.template operator()<Lane<std::uint16_t, std::int16_t, true>>()
                       : run.template operator()<Lane<std::uint16_t, std::int16_t, false>>();
        }
        return big ? run.template operator()<Lane<std::uint16_t, std::uint16_t, true>>()
                   : run.template operator()<Lane<std::uint16_t, std::uint16_t, false>>();
    case 4:
        if (isFloat) {
            return big ? run.template operator()<Lane<std::uint32_t, float, true>>()
                       : run.template operator()<Lane<std::uint32_t, float, false>>();
        }
        if (isSigned) {
            return big ? run.template operator()<Lane<std::uint32_t, std::int32_t, true>>()
                       : run.template operator()<Lane<std::uint32_t, std::int32_t, false>>();
        }
        return big ? run.template operator()<Lane<std::uint32_t, std::uint32_t, true>>()
                   : run.template operator()<Lane<std::uint32_t, std::uint32_t, false>>();
    default:
        if (isFloat) {
            return big ? run.template operator()<Lane<std::uint64_t, double, true>>()
                       : run.template operator()<Lane<std::uint64_t, double, false>>();
        }
        if (isSigned) {
            return big ? run.template operator()<Lane<std::uint64_t, std::int64_t, true>>()
                       : run.template operator()<Lane<std::uint64_t, std::int64_t, false>>();
        }
        return big ? run.template operator()<Lane<std::uint64_t, std::uint64_t, true>>()
                   : run.template operator()<Lane<std::uint64_t, std::uint64_t, false>>();
    }
}

// Calls run.template operator()<Test>() with test as a constant.
template <typename Run> auto withTest(ScanTest test, Run&& run) {
    switch (test) {
    case ScanTest::Unknown:
        return run.template operator()<ScanTest::Unknown>();
    case ScanTest::Equal:
        return run.template operator()<ScanTest::Equal>();
    case ScanTest::NotEqual:
        return run.template operator()<ScanTest::NotEqual>();
    case ScanTest::Greater:
        return run.template operator()<ScanTest::Greater>();
    case ScanTest::Less:
        return run.template operator()<ScanTest::Less>();
    case ScanTest::Between:
        return run.template operator()<ScanTest::Between>();
    case ScanTest::Changed:
        return run.template operator()<ScanTest::Changed>();
    case ScanTest::Unchanged:
        return run.template operator()<ScanTest::Unchanged>();
    case ScanTest::Increased:
        return run.template operator()<ScanTest::Increased>();
    case ScanTest::Decreased:
        return run.template operator()<ScanTest::Decreased>();
    case ScanTest::IncreasedBy:
        return run.template operator()<ScanTest::IncreasedBy>();
    case ScanTest::DecreasedBy:
        return run.template operator()<ScanTest::DecreasedBy>();
    }
    // Reached if test holds a value outside the enum; it then counts as Unknown, which accepts
    // every place.
    return run.template operator()<ScanTest::Unknown>();
}

// The condition's numbers in the lane's terms.
template <typename Value> struct Bounds {
    Value number{}; // =, !=, >, <, by: integers
    Value low{};    // between: integers
    Value high{};
    double floatNumber = 0; // >, <, by: floats
    double floatLow = 0;    // =, !=, between: floats
    double floatHigh = 0;
    double tolerance = 0; // by: floats
    bool nan = false;     // = nan, != nan
};

template <typename Value> Value integerOf(std::uint64_t bits) {
    // Cuts the bits to the type's width before giving them a sign: 0xFFFF for a two-byte signed
    // type becomes -1, not 65535.
    return static_cast<Value>(static_cast<std::make_unsigned_t<Value>>(bits));
}

template <typename Value> Bounds<Value> boundsOf(const ScanCondition& condition) {
    Bounds<Value> bounds;
    if constexpr (std::is_floating_point_v<Value>) {
        const ScanNumber& first = condition.first;
        bounds.floatNumber = first.value;
        bounds.tolerance = first.tolerance;
        bounds.nan = std::isnan(first.value);
        // The edges stay doubles even for a four-byte float. 0.1 typed with its own tolerance of
        // 0.05 gives 0.05 to 0.15, and the stored float, about 0.1000000015, lies inside. For inf
        // with tolerance 0 both edges are inf, so it matches itself.
        bounds.floatLow = first.value - first.tolerance;
        bounds.floatHigh = first.value + first.tolerance;
        if (condition.test == ScanTest::Between) {
            // Replaces the edges made from the tolerance: between takes its two numbers as exact
            // ends, in whichever order they were typed.
            bounds.floatLow = std::min(first.value, condition.second.value);
            bounds.floatHigh = std::max(first.value, condition.second.value);
        }
    } else {
        bounds.number = integerOf<Value>(condition.first.bits);
        const Value second = integerOf<Value>(condition.second.bits);
        // Sorted after the conversion to Value, so negative numbers order properly: 3 and -5 give
        // -5 to 3. In the other tests second is not set, and holds does not read low and high for
        // them.
        bounds.low = std::min(bounds.number, second);
        bounds.high = std::max(bounds.number, second);
    }
    return bounds;
}

// Tests one place. Test and the type are template arguments, so each instance keeps a single
// comparison. before matters just to the tests that compare with the previous scan; in a first
// scan look passes the present value for it.
template <typename L, ScanTest Test>
inline bool holds(typename L::Value now, typename L::Value before, const Bounds<typename L::Value>& bounds) {
    using Value = typename L::Value;
    using Raw = typename L::Raw;
    constexpr bool isFloat = std::is_floating_point_v<Value>;
    if constexpr (Test == ScanTest::Unknown) {
        return true;
    } else if constexpr (Test == ScanTest::Equal || Test == ScanTest::NotEqual) {
        bool equal = false;
        if constexpr (isFloat) {
            const double value = now;
            // NaN equals nothing by comparison, so a typed nan needs isnan. With an ordinary
            // number a NaN place fails both range tests and so counts as not equal.
            equal = bounds.nan ? std::isnan(value) : value >= bounds.floatLow && value <= bounds.floatHigh;
        } else {
            equal = now == bounds.number;
        }
        return Test == ScanTest::Equal ? equal : !equal;
    } else if constexpr (Test == ScanTest::Greater) {
        if constexpr (isFloat) {
            return static_cast<double>(now) > bounds.floatNumber;
        } else {
            return now > bounds.number;
        }
    } else if constexpr (Test == ScanTest::Less) {
        if constexpr (isFloat) {
            return static_cast<double>(now) < bounds.floatNumber;
        } else {
            return now < bounds.number;
        }
    } else if constexpr (Test == ScanTest::Between) {
        if constexpr (isFloat) {
            const double value = now;
            return value >= bounds.floatLow && value <= bounds.floatHigh;
        } else {
            return now >= bounds.low && now <= bounds.high;
        }
    } else if constexpr (Test == ScanTest::Changed) {
        // Compares bits, not values: a NaN that keeps its bits is unchanged, though it does not
        // equal itself, while a step from 0.0 to -0.0 is a change.
        return std::bit_cast<Raw>(now) != std::bit_cast<Raw>(before);
    } else if constexpr (Test == ScanTest::Unchanged) {
        return std::bit_cast<Raw>(now) == std::bit_cast<Raw>(before);
    } else if constexpr (Test == ScanTest::Increased) {
        return now > before;
    } else if constexpr (Test == ScanTest::Decreased) {
        return now < before;
    } else if constexpr (Test == ScanTest::IncreasedBy || Test == ScanTest::DecreasedBy) {
        // Both tests ask for the same difference, so the roles are swapped for a decrease and the
        // rest is shared.
        const Value high = Test == ScanTest::IncreasedBy ? now : before;
        const Value low = Test == ScanTest::IncreasedBy ? before : now;
        if constexpr (isFloat) {
            // For a typed 1.5, whose tolerance is 0.05, a step from 2.0 to 3.47 gives 1.47 and
            // holds; a step to 3.6 gives 1.6 and does not. If a value is NaN the comparison is
            // false.
            const double step = static_cast<double>(high) - static_cast<double>(low);
            return std::fabs(step - bounds.floatNumber) <= bounds.tolerance;
        } else {
            // The difference in the type's unsigned width is exact once high > low.
            return high > low && static_cast<Raw>(static_cast<Raw>(high) - static_cast<Raw>(low)) ==
                                     static_cast<Raw>(bounds.number);
        }
    }
}

// One block to look at: its slots, and its candidates from the scan before
// (none in a first scan: every slot).
struct BlockJob {
    Address start = 0;
    std::uint32_t slotCount = 0;
    std::uint32_t region = 0;
    // Points into the previous set, which must stay alive and unchanged until runJobs has joined
    // its threads.
    const CandidateBlock* before = nullptr;
};

// What one thread made of its share of the blocks.
struct Share {
    std::vector<CandidateBlock> blocks;
    std::unique_ptr<ByteArena> arena;
    // One count for each region, by the region's index: candidates from the scan before whose
    // bytes could no longer be read.
    std::vector<Size> dropped;
    std::string error;
    bool cancelled = false;
    Size count = 0;
};

// Works through one share's jobs. The scratch buffer and the match list are reused from block to
// block, so their content is valid for the current job alone. Failures are written to the share
// and reported as false, which ends the run.
class BlockScanner {
public:
    BlockScanner(const EditBuffer& buffer, const ScanLayout& layout, Share& share, WorkProgress* progress)
        : buffer_(buffer), layout_(layout), share_(share), progress_(progress),
          scratch_(static_cast<std::size_t>(BLOCK_BYTES + INSPECT_MAX_WIDTH)) {}

    template <typename L, ScanTest Test>
    void run(const BlockJob* jobs, std::size_t jobCount, const Bounds<typename L::Value>& bounds) {
        for (std::size_t i = 0; i < jobCount; ++i) {
            const BlockJob& job = jobs[i];
            // From the first byte of slot 0 to the last byte of the last slot. 4 slots at
            // alignment 4 and width 8 give 3 * 4 + 8 = 20 bytes. slotCount must be at least 1, or
            // the subtraction would wrap.
            const Size extent = (Size{job.slotCount} - 1) * layout_.alignment + layout_.width();
            // Progress is told before the block is read, and a false from it cancels. The blocks
            // made so far stay in the share, but runJobs gives no candidates once one share is
            // cancelled.
            if (!advanceProgress(progress_, extent)) {
                share_.cancelled = true;
                return;
            }
            // An unknown first scan needs no comparison, so it skips the scratch buffer and the
            // slot loop. Unknown with an earlier block still goes through look, to keep to that
            // block's candidates.
            const bool kept = Test == ScanTest::Unknown && job.before == nullptr
                                  ? snapshot(job, extent)
                                  : look<L, Test>(job, extent, bounds);
            if (!kept) {
                return;
            }
        }
    }

private:
    // A first scan for an unknown value: the block's bytes go straight into
    // the arena, every slot a candidate.
    bool snapshot(const BlockJob& job, Size extent) {
        // Room for the full extent is taken before it is known how much can be read; the surplus
        // goes back below. That works on the newest allocation, so nothing else may be allocated
        // in between.
        Byte* values = allocate(extent);
        if (values == nullptr) {
            return false;
        }
        const Size read = buffer_.readSpan(job.start, extent, values, 1).solid;
        // Not even one value could be read, so the room is given back and the block left out. This
        // is no error, and the scan goes on.
        if (read < layout_.width()) {
            share_.arena->shrinkNewest(0);
            return true;
        }
        CandidateBlock block;
        block.start = job.start;
        // Counts just the slots whose whole value was read. With 10 bytes read, width 4 and
        // alignment 4, (10 - 4) / 4 + 1 = 2 slots remain, which need 8 bytes; the last 2 are
        // returned to the arena.
        block.slotCount = static_cast<std::uint32_t>(
            std::min<Size>(job.slotCount, (read - layout_.width()) / layout_.alignment + 1));
        block.count = block.slotCount;
        block.region = job.region;
        block.form = BlockForm::Every;
        block.values = values;
        share_.arena->shrinkNewest(block.valueBytes(layout_));
        return keep(std::move(block));
    }

    // Reads the block's present bytes into the scratch buffer, tests each slot that is still a
    // candidate, and collects those that hold in matches_, in ascending order. The list form and
    // the bitmap walk both rely on that order.
    template <typename L, ScanTest Test>
    bool look(const BlockJob& job, Size extent, const Bounds<typename L::Value>& bounds) {
        const CandidateBlock* before = job.before;
        const Size step = layout_.alignment;
        const Size width = layout_.width();
        // A sparse block reads from its first candidate to its last only.
        Size readFrom = 0;
        Size readLength = extent;
        if (before != nullptr && before->form == BlockForm::List) {
            // With offsets from 100 to 120 at alignment 4 and width 4 this reads 84 bytes from
            // byte 400 on, not the whole block. front and back are there to take, since a block
            // without matches is not kept.
            readFrom = Size{before->offsets.front()} * step;
            readLength = Size{before->offsets.back()} * step + width - readFrom;
        }
        const Size read = buffer_.readSpan(job.start + readFrom, readLength, scratch_.data(), 1).solid;
        matches_.clear();
        Size dropped = 0;
        const auto consider = [&](std::uint32_t slot, const Byte* previous) {
            // The scratch buffer starts at readFrom, not at slot 0, so the slot's place is shifted
            // by it. readFrom belongs to the first candidate, so the difference cannot go below
            // zero.
            const Size at = Size{slot} * step - readFrom;
            // The value is not wholly within the bytes read, so the candidate is lost rather than
            // compared with what an earlier block left in the scratch buffer.
            if (at + width > read) {
                ++dropped;
                return;
            }
            const auto now = L::load(scratch_.data() + at);
            const auto then = previous != nullptr ? L::load(previous) : now;
            if (holds<L, Test>(now, then, bounds)) {
                matches_.push_back(slot);
            }
        };
        if (before == nullptr) {
            // A first scan has no candidates to lose: slots past the bytes read are cut off here
            // and do not count as dropped. The test for read < width keeps the subtraction from
            // wrapping.
            const std::uint32_t slotCount =
                read < width
                    ? 0
                    : static_cast<std::uint32_t>(std::min<Size>(job.slotCount, (read - width) / step + 1));
            for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
                consider(slot, nullptr);
            }
        } else {
            switch (before->form) {
            case BlockForm::Every:
                for (std::uint32_t slot = 0; slot < before->slotCount; ++slot) {
                    consider(slot, before->values + slot * step);
                }
                break;
            case BlockForm::Bitmap:
                for (std::size_t word = 0; word < before->bits.size(); ++word) {
                    // Visits the set bits from the lowest up: ctz gives the lowest one and bits &
                    // (bits - 1) clears it. For 0b10100 that is slot 2, then slot 4.
                    for (std::uint64_t bits = before->bits[word]; bits != 0; bits &= bits - 1) {
                        const auto slot = static_cast<std::uint32_t>(word * 64 + __builtin_ctzll(bits));
                        consider(slot, before->values + slot * step);
                    }
                }
                break;
            case BlockForm::List:
                for (std::uint32_t k = 0; k < before->count; ++k) {
                    consider(before->offsets[k], before->values + Size{k} * width);
                }
                break;
            }
            // Added once for the block. These are candidates that could not be read; those that
            // were read and failed the test are not counted.
            if (dropped > 0) {
                share_.dropped[job.region] += dropped;
            }
        }
        if (matches_.empty()) {
            return true;
        }
        // The whole block is in the scratch buffer just when the read began at slot 0 and reached
        // the full extent. After a shortened read the other forms would copy bytes that do not
        // belong to this block.
        return keepMatches(job, extent, readFrom == 0 && read >= extent);
    }

    // The block of the slots in matches_, in the form that costs least;
    // readWhole says whether the scratch holds the whole block.
    bool keepMatches(const BlockJob& job, Size extent, bool readWhole) {
        const Size count = matches_.size();
        const Size width = layout_.width();
        CandidateBlock block;
        block.start = job.start;
        block.slotCount = job.slotCount;
        block.count = static_cast<std::uint32_t>(count);
        block.region = job.region;
        block.form = BlockForm::List;
        if (readWhole) {
            // For 262144 four-byte slots the bitmap costs 32768 bytes of bits plus 1048576 of
            // values, and a list 8 bytes a candidate. The bitmap is therefore cheaper from 135169
            // candidates on, a little over half the slots.
            const Size bitmapCost = (Size{job.slotCount} + 63) / 64 * 8 + extent;
            const Size listCost = count * (sizeof(std::uint32_t) + width);
            // When every slot matched, neither bits nor offsets are needed, so this form beats
            // both and is tried first.
            if (count == job.slotCount) {
                block.form = BlockForm::Every;
            } else if (bitmapCost < listCost) {
                block.form = BlockForm::Bitmap;
            }
        }
        try {
            if (block.form == BlockForm::Bitmap) {
                // Rounded up to whole words: 65 slots take 2 words. They start as zero because the
                // loop below just sets bits.
                block.bits.assign((Size{job.slotCount} + 63) / 64, 0);
                for (const std::uint32_t slot : matches_) {
                    block.bits[slot / 64] |= std::uint64_t{1} << (slot % 64);
                }
            } else if (block.form == BlockForm::List) {
                block.offsets.assign(matches_.begin(), matches_.end());
            }
        } catch (const std::bad_alloc&) {
            share_.error = "Not enough memory for the candidates.";
            return false;
        }
        Byte* values = allocate(block.valueBytes(layout_));
        if (values == nullptr) {
            return false;
        }
        if (block.form == BlockForm::List) {
            // The scratch buffer begins where look began its read, so the same shift is worked out
            // again here. It must stay the same as readFrom in look, or the copied values would
            // belong to other slots.
            const Size readFrom = job.before != nullptr && job.before->form == BlockForm::List
                                      ? Size{job.before->offsets.front()} * layout_.alignment
                                      : 0;
            for (Size k = 0; k < count; ++k) {
                std::memcpy(values + k * width,
                            scratch_.data() + Size{matches_[k]} * layout_.alignment - readFrom, width);
            }
        } else {
            // The values of slots that did not match are copied as well, because Every and Bitmap
            // find a value by its slot number and not by its rank.
            std::memcpy(values, scratch_.data(), extent);
        }
        block.values = values;
        return keep(std::move(block));
    }

    // Turns a null from the arena into the share's error text, so that callers just have to return
    // false.
    Byte* allocate(Size length) {
        Byte* bytes = share_.arena->allocate(length);
        if (bytes == nullptr) {
            share_.error = "Not enough memory for the candidates. (" + share_.arena->error() + ")";
        }
        return bytes;
    }

    bool keep(CandidateBlock block) {
        try {
            share_.count += block.count;
            share_.blocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            share_.error = "Not enough memory for the candidates.";
            return false;
        }
        return true;
    }

    const EditBuffer& buffer_;
    const ScanLayout& layout_;
    Share& share_;
    WorkProgress* progress_;
    std::vector<Byte> scratch_;
    std::vector<std::uint32_t> matches_;
};

// Runs jobs on up to settings.threads threads, each taking a run of blocks
// of about the same bytes, and joins their blocks in order.
ScanResult runJobs(const EditBuffer& buffer, const std::vector<BlockJob>& jobs, const ScanLayout& layout,
                   std::shared_ptr<const std::vector<ScanRegion>> regions, const ScanCondition& condition,
                   const ScanSettings& settings, Size expectedBytes, WorkProgress* progress) {
    const std::size_t regionCount = regions->size();
    const unsigned threads =
        static_cast<unsigned>(std::clamp<std::size_t>(jobs.size(), 1, std::max(1U, settings.threads)));
    // A share whose values would not fit its part of the memory keeps
    // them in a file from the start.
    const Size memoryRoom = settings.memoryLimit / threads;
    // With a limit of 4 GiB and 4 threads, each share has 1 GiB. If 6 GiB are expected, the arenas
    // get a limit of 0 instead, provided there is a folder to spill to.
    const bool toFile = !settings.spillFolder.empty() && expectedBytes > settings.memoryLimit;
    std::vector<Share> shares(threads);
    // One entry more than there are threads, filled with the job count, so that firsts[t + 1] is
    // also the end of the last share.
    std::vector<std::size_t> firsts(threads + 1, jobs.size());
    for (unsigned t = 0; t < threads; ++t) {
        // Spreads the remainder: 10 jobs on 4 threads start at 0, 2, 5 and 7, so the shares get 2,
        // 3, 2 and 3 jobs, each an unbroken run.
        firsts[t] = jobs.size() * t / threads;
        shares[t].arena = std::make_unique<ByteArena>(toFile ? 0 : memoryRoom, settings.spillFolder);
        shares[t].dropped.assign(regionCount, 0);
    }
    const auto work = [&](unsigned t) {
        BlockScanner scanner(buffer, layout, shares[t], progress);
        withLane(layout.type, [&]<typename L>() {
            const auto bounds = boundsOf<typename L::Value>(condition);
            withTest(condition.test, [&]<ScanTest Test>() {
                scanner.template run<L, Test>(jobs.data() + firsts[t], firsts[t + 1] - firsts[t], bounds);
            });
        });
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (const std::system_error&) {
            // Without another thread this one takes that share too.
            work(t);
        }
    }
    // The calling thread does share 0 itself. work refers to local variables, so the helpers have
    // to be joined before this function returns.
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    ScanResult result;
    result.dropped.assign(regionCount, 0);
    auto candidates = std::make_unique<CandidateSet>();
    candidates->layout = layout;
    candidates->regions = std::move(regions);
    for (Share& share : shares) {
        result.cancelled = result.cancelled || share.cancelled;
        // Keeps the error of the first share that has one, in share order and not in order of
        // time.
        if (result.error.empty()) {
            result.error = share.error;
        }
        for (std::size_t r = 0; r < regionCount; ++r) {
            result.dropped[r] += share.dropped[r];
        }
    }
    // A partial result would look like a full one with fewer candidates, so none is given. The
    // dropped counts are filled in even then.
    if (result.cancelled || !result.error.empty()) {
        return result;
    }
    Size blockCount = 0;
    for (const Share& share : shares) {
        blockCount += share.blocks.size();
    }
    try {
        candidates->blocks.reserve(blockCount);
        // Shares are appended in job order, so the blocks keep the ascending order that forEach
        // promises if the regions came that way. Moving an arena moves just the pointer that owns
        // it, so the blocks' values pointers stay right.
        for (Share& share : shares) {
            std::move(share.blocks.begin(), share.blocks.end(), std::back_inserter(candidates->blocks));
            candidates->count += share.count;
            candidates->arenas.push_back(std::move(share.arena));
        }
    } catch (const std::bad_alloc&) {
        result.error = "Not enough memory for the candidates.";
        return result;
    }
    result.candidates = std::move(candidates);
    return result;
}

} // namespace

ScanSettings machineScanSettings() {
    ScanSettings settings;
    // hardware_concurrency may return 0 when the number is not known; the clamp makes that 1 and
    // caps larger machines at 4.
    settings.threads = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    settings.memoryLimit = physicalMemory() / 4;
    const std::string cache = baseFolder("XDG_CACHE_HOME", "/.cache");
    // Without a cache folder spillFolder stays empty, and runJobs then does not choose a file from
    // the start.
    if (!cache.empty()) {
        settings.spillFolder = cache + "/tav";
    }
    return settings;
}

Size scannedBytes(const std::vector<ScanRegion>& regions) {
    Size total = 0;
    for (const ScanRegion& region : regions) {
        total += region.end - region.start;
    }
    return total;
}

ScanResult firstScan(const EditBuffer& buffer, std::vector<ScanRegion> regions, const ScanLayout& layout,
                     const ScanCondition& condition, const ScanSettings& settings, WorkProgress* progress) {
    // An alignment of 0 counts as 1, as it is divided by below. The corrected value is also stored
    // in the layout of the result, so a later narrowing uses the same slots.
    const Size step = std::max<Size>(layout.alignment, 1);
    const Size width = layout.width();
    const Size slotsPerBlock = BLOCK_BYTES / step;
    std::vector<BlockJob> jobs;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        const ScanRegion& region = regions[r];
        // Rounds up to the next aligned address: 0x1003 at alignment 4 becomes 0x1004. Slots are
        // aligned by address, not counted from the region's start.
        Address first = (region.start + step - 1) / step * step;
        // first < region.start catches a rounding that wrapped past the top of the address space.
        // The other tests skip regions without room for one value and keep the subtraction below
        // from wrapping.
        if (first < region.start || first >= region.end || region.end - first < width) {
            continue;
        }
        // Counts starts whose whole value fits: from 0x1004 to 0x1010 at width 4 and alignment 4
        // that is (12 - 4) / 4 + 1 = 3. Slots are then dealt out to blocks, so at a small
        // alignment one block's last value may overlap the next block's bytes without a place
        // being missed.
        Size slotCount = (region.end - first - width) / step + 1;
        while (slotCount > 0) {
            const Size taken = std::min(slotCount, slotsPerBlock);
            jobs.push_back(
                {first, static_cast<std::uint32_t>(taken), static_cast<std::uint32_t>(r), nullptr});
            first += taken * step;
            slotCount -= taken;
        }
    }
    // An unknown scan keeps about every byte it reads, so its size is known beforehand. For a scan
    // by value the number of matches is not, and 0 lets it begin in memory.
    const Size expected = condition.test == ScanTest::Unknown ? scannedBytes(regions) : 0;
    ScanLayout used = layout;
    used.alignment = step;
    return runJobs(buffer, jobs, used, std::make_shared<const std::vector<ScanRegion>>(std::move(regions)),
                   condition, settings, expected, progress);
}

ScanResult narrowScan(const EditBuffer& buffer, const CandidateSet& previous, const ScanCondition& condition,
                      const ScanSettings& settings, const std::vector<ScanRegion>* readable,
                      WorkProgress* progress) {
    const Size width = previous.layout.width();
    std::vector<BlockJob> jobs;
    jobs.reserve(previous.blocks.size());
    // Counted apart because these blocks never become jobs; they are added to runJobs' counts at
    // the end, by the same region index.
    std::vector<Size> gone(previous.regions->size(), 0);
    for (const CandidateBlock& block : previous.blocks) {
        // One past the last value's last byte: a block at 0x1000 with 4 slots at alignment 4 and
        // width 4 ends at 0x1010.
        const Address end = block.start + (Size{block.slotCount} - 1) * previous.layout.alignment + width;
        // With a null readable no block is sorted out beforehand. Otherwise a block must lie whole
        // within one region, or all its candidates count as gone and it is not read.
        if (readable != nullptr) {
            const bool inside =
                std::any_of(readable->begin(), readable->end(), [&](const ScanRegion& region) {
                    return region.start <= block.start && end <= region.end;
                });
            if (!inside) {
                gone[block.region] += block.count;
                continue;
            }
        }
        jobs.push_back({block.start, block.slotCount, block.region, &block});
    }
    Size expected = 0;
    for (const auto& arena : previous.arenas) {
        // The space the previous values took serves as an estimate for the new ones, as narrowing
        // cannot add candidates.
        expected += arena->bytesUsed();
    }
    // The regions are shared with the previous set, not made anew, so region numbers keep their
    // meaning from step to step and dropped has an entry for each of them.
    ScanResult result =
        runJobs(buffer, jobs, previous.layout, previous.regions, condition, settings, expected, progress);
    for (std::size_t r = 0; r < gone.size(); ++r) {
        result.dropped[r] += gone[r];
    }
    return result;
}

Size CandidateSet::heldBytes() const {
    // Capacity rather than size, since that is what a vector occupies. The region list is left
    // out; narrowing steps share one.
    Size total = blocks.capacity() * sizeof(CandidateBlock);
    for (const CandidateBlock& block : blocks) {
        total +=
            block.bits.capacity() * sizeof(std::uint64_t) + block.offsets.capacity() * sizeof(std::uint32_t);
    }
    for (const auto& arena : arenas) {
        total += arena->bytesUsed();
    }
    return total;
}

bool CandidateSet::inFile() const {
    // One arena in a file is enough for the whole set to count as being in a file.
    return std::any_of(arenas.begin(), arenas.end(), [](const auto& arena) { return arena->inFile(); });
}

} // namespace tav
