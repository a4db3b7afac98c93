#include "analysis/selection_facts.h"

#include "source/system_limits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace tav {

namespace {

// The bytes read at a time: large enough that a read costs little beside
// the work on its bytes, small enough that the ring stays in the
// processor's caches between the read and the work (a mebibyte at a time
// is slower).
constexpr Size STEP = Size{1} << 17;
// The bytes looked at in place at a time: the reader maps a step's pages in
// while the work goes through the step before, then drops them from the
// process. 8 MiB steps hashed a page-cached gigabyte about a tenth faster
// than 2 MiB ones on a busy machine (fewer hand-overs between the threads);
// larger ones gained nothing more.
constexpr Size VIEW_STEP = Size{8} << 20;

// Drops the pages of the views a pass is done with (EditBuffer::doneViewing)
// on a thread of its own, started at the first: unmapping them costs about
// two thirds of what mapping them in did, and on the reader's thread or the
// work's it made that thread the slower one. What is still queued at the
// end is dropped before the dropper ends, so the mapping is left as cheap
// to unmap as it was.
class ViewDropper {
public:
    explicit ViewDropper(const EditBuffer& buffer) : buffer_(buffer) {}
    ~ViewDropper() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        queued_.notify_one();
        if (dropper_.joinable()) {
            dropper_.join();
        }
    }
    ViewDropper(const ViewDropper&) = delete;
    ViewDropper& operator=(const ViewDropper&) = delete;

    void drop(Address address, Size length) {
        {
            const std::lock_guard lock(mutex_);
            views_.push_back({address, length});
        }
        if (!dropper_.joinable()) {
            dropper_ = std::thread([this] { dropLoop(); });
        } else {
            queued_.notify_one();
        }
    }

private:
    struct View {
        Address address;
        Size length;
    };

    void dropLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            queued_.wait(lock, [this] { return ended_ || !views_.empty(); });
            if (views_.empty()) {
                return;
            }
            const View view = views_.front();
            views_.pop_front();
            lock.unlock();
            buffer_.doneViewing(view.address, view.length);
            lock.lock();
        }
    }

    const EditBuffer& buffer_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<View> views_;
    bool ended_ = false;
    std::thread dropper_;
};

// Reads the run step by step on a thread of its own, a few steps ahead of
// the work on the bytes, so that copying them out of the page cache (or
// waiting for the disk) and the work overlap. The two sides hand the slots
// of a small ring to each other through atomics; a side that finds its
// next slot not ready waits on the slot's atomic (a futex), which the other
// side wakes only when someone waits. Yielding instead, as it once did, gave
// the processor away on a busy machine.
// A step that comes up short ends the run. A file's own bytes (no patch
// over them) are not copied at all: the reader maps their pages in and hands
// on where they lie; a file cut short meanwhile shows zeros there, as a
// copy past its new end reads. The pages of each such step are dropped once
// the work is done with it: unmapping a gigabyte at the end of the pass took
// a quarter of its time.
class ReadAhead {
public:
    ReadAhead(const EditBuffer& buffer, Address start, Size length)
        : buffer_(buffer), start_(start), length_(length) {
        for (Slot& slot : slots_) {
            // At a page's start: the kernel copies into such room about
            // three times as fast as into room a few bytes past one.
            const Size page = pageSize();
            slot.storage.resize(static_cast<std::size_t>(std::min(length, STEP) + page));
            const auto place = reinterpret_cast<std::uintptr_t>(slot.storage.data());
            slot.bytes = slot.storage.data() + (page - place % page) % page;
        }
        reader_ = std::thread([this] { readLoop(); });
    }

    ~ReadAhead() {
        stopped_.store(true, std::memory_order_release);
        // A reader waiting for a slot wakes, sees the stop and ends.
        for (Slot& slot : slots_) {
            slot.count.store(EMPTY, std::memory_order_release);
            slot.count.notify_all();
        }
        reader_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next step's bytes, or an empty span at the end; valid until the
    // next call.
    std::pair<const Byte*, std::size_t> next() {
        if (taken_ > 0) {
            // The slot handed out last goes back to the reader, its view's
            // pages to the dropper: the bytes are done with.
            Slot& handed = slots_[(taken_ - 1) % SLOTS];
            if (handed.view != nullptr) {
                dropper_.drop(handed.address, handed.viewed);
            }
            handed.count.store(EMPTY, std::memory_order_release);
            handed.count.notify_one();
        }
        Slot& slot = slots_[taken_ % SLOTS];
        std::size_t count = 0;
        while ((count = slot.count.load(std::memory_order_acquire)) == EMPTY) {
            slot.count.wait(EMPTY, std::memory_order_acquire);
        }
        ++taken_;
        return {slot.view != nullptr ? slot.view : slot.bytes, count == FINAL ? 0 : count};
    }

private:
    static constexpr std::size_t SLOTS = 4;
    static constexpr std::size_t EMPTY = ~std::size_t{0};
    // The count of the slot after the last one read.
    static constexpr std::size_t FINAL = 0;

    struct Slot {
        std::vector<Byte> storage;
        Byte* bytes = nullptr;      // in storage, at a page's start
        const Byte* view = nullptr; // the step's bytes in place, else in bytes
        Address address = 0;        // where a view starts
        Size viewed = 0;            // and its length
        std::atomic<std::size_t> count{EMPTY};
    };

    void readLoop() {
        Size offset = 0;
        for (std::size_t step = 0;; ++step) {
            Slot& slot = slots_[step % SLOTS];
            for (std::size_t held = slot.count.load(std::memory_order_acquire); held != EMPTY;
                 held = slot.count.load(std::memory_order_acquire)) {
                slot.count.wait(held, std::memory_order_acquire);
            }
            if (stopped_.load(std::memory_order_acquire)) {
                return;
            }
            if (offset >= length_ || stopped_.load(std::memory_order_acquire)) {
                slot.count.store(FINAL, std::memory_order_release);
                slot.count.notify_one();
                return;
            }
            const Size viewed = std::min(VIEW_STEP, length_ - offset);
            if (const Byte* view = buffer_.viewInPlace(start_ + offset, viewed, true)) {
                slot.view = view;
                slot.address = start_ + offset;
                slot.viewed = viewed;
                offset += viewed;
                slot.count.store(static_cast<std::size_t>(viewed), std::memory_order_release);
                slot.count.notify_one();
                continue;
            }
            slot.view = nullptr;
            const Size want = std::min(STEP, length_ - offset);
            const Size got = std::min(buffer_.read(start_ + offset, want, slot.bytes), want);
            // A short step is the last: the run ends with the data.
            offset = got < want ? length_ : offset + got;
            slot.count.store(static_cast<std::size_t>(got), std::memory_order_release);
            slot.count.notify_one();
        }
    }

    const EditBuffer& buffer_;
    Address start_;
    Size length_;
    ViewDropper dropper_{buffer_};
    std::array<Slot, SLOTS> slots_;
    std::size_t taken_ = 0;
    std::atomic<bool> stopped_{false};
    std::thread reader_;
};

} // namespace

bool measureSelection(const EditBuffer& buffer, Address start, Size length,
                      const std::vector<DigestAlgorithm>& algorithms, bool histogram, WorkProgress& progress,
                      SelectionFacts& facts) {
    facts = {};
    Digester digester(algorithms);
    ReadAhead reader(buffer, start, length);
    for (auto [bytes, count] = reader.next(); count > 0; std::tie(bytes, count) = reader.next()) {
        digester.update(bytes, count);
        if (histogram) {
            facts.histogram.add(bytes, count);
        }
        facts.length += count;
        if (!progress.advance(count)) {
            return false;
        }
    }
    facts.digests = digester.finish();
    return true;
}

bool measureBlockEntropy(const EditBuffer& buffer, Address start, Size length, Size blockSize,
                         WorkProgress& progress, std::vector<BlockEntropy>& blocks) {
    blocks.clear();
    if (blockSize == 0) {
        return true;
    }
    std::vector<Byte> bytes(static_cast<std::size_t>(std::min(blockSize, STEP)));
    for (Size offset = 0; offset < length;) {
        const Size block = std::min(blockSize, length - offset);
        ByteHistogram histogram;
        Size done = 0;
        while (done < block) {
            const Size want = std::min<Size>(bytes.size(), block - done);
            const Size got = std::min(buffer.read(start + offset + done, want, bytes.data()), want);
            histogram.add(bytes.data(), static_cast<std::size_t>(got));
            done += got;
            if (got < want) {
                break;
            }
        }
        if (done > 0) {
            blocks.push_back({start + offset, histogram.entropy()});
        }
        if (!progress.advance(done)) {
            return false;
        }
        if (done < block) {
            break;
        }
        offset += block;
    }
    return true;
}

} // namespace tav
