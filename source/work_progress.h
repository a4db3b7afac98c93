#pragma once
// How far one long piece of work has come, and whether it should stop.
//
// The loop that does the work adds the bytes it has done once per large step
// (a read of some kilobytes, a write of a block) and learns from the same
// call whether to go on: one relaxed atomic addition and one load, cheap
// enough at any speed a disk or memory reaches. Another thread (the window's,
// which shows the progress and has the Cancel control) reads the count and
// may ask the work to stop; the loop stops at its next step and leaves what
// it was building as it was before the work started.

#include "source/types.h"

#include <atomic>

namespace tav {

class WorkProgress {
public:
    WorkProgress() = default;
    explicit WorkProgress(Size total) : total_(total) {}
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Adds bytes to the count done; true while the work should go on.
    bool advance(Size bytes) noexcept {
        done_.fetch_add(bytes, std::memory_order_relaxed);
        return !cancelled();
    }
    // Asks the work to stop at its next step; from any thread.
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

    [[nodiscard]] Size done() const noexcept { return done_.load(std::memory_order_relaxed); }
    // The bytes the work expects to do; 0 when it cannot tell beforehand.
    [[nodiscard]] Size total() const noexcept { return total_.load(std::memory_order_relaxed); }
    void setTotal(Size total) noexcept { total_.store(total, std::memory_order_relaxed); }

private:
    std::atomic<Size> done_{0};
    std::atomic<Size> total_{0};
    std::atomic<bool> cancelled_{false};
};

// For loops whose progress is optional (null when nobody watches): adds
// bytes when there is a progress and tells whether to go on.
[[nodiscard]] inline bool advanceProgress(WorkProgress* progress, Size bytes) noexcept {
    return progress == nullptr || progress->advance(bytes);
}

} // namespace tav
