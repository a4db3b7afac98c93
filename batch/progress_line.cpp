/*
 * Runs work on the calling thread while a helper thread keeps a one-line progress text current on
 * a stream. The printer's lifetime brackets the work: constructing it starts the thread,
 * destroying it wakes and joins the thread, then wipes the line. The condition variable is both
 * the timer between prints and the signal to stop.
 */
#include "batch/progress_line.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tav {

namespace {

using Clock = std::chrono::steady_clock;

// Prints the line from a thread of its own while it lives: after the delay,
// then at every interval; erases it when it goes, however the work ended.
class LinePrinter {
public:
    LinePrinter(const ProgressLineTarget& target, const LongWork& work, const WorkProgress& progress)
        : stream_(*target.stream), work_(work), progress_(progress), start_(Clock::now()) {
        // Runs on the calling thread before the other one exists, so it needs no lock.
        if (target.delayMilliseconds <= 0) {
            print();
        }
        thread_ = std::thread([this, delay = std::chrono::milliseconds(target.delayMilliseconds)] {
            std::unique_lock lock(mutex_);
            // True means ended_ was set within the delay, so the thread leaves without printing.
            if (changed_.wait_for(lock, delay, [this] { return ended_; })) {
                return;
            }
            const auto interval = std::chrono::milliseconds(PROGRESS_INTERVAL_MILLISECONDS);
            do {
                // The lock is released only inside the waits, so ended_ cannot change in the
                // middle of a print.
                print();
            } while (!changed_.wait_for(lock, interval, [this] { return ended_; }));
        });
    }

    ~LinePrinter() {
        {
            // Without the lock, the change could fall between the thread's check and its sleep,
            // and the join would last a whole interval.
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        // Must come before width_ and the stream are used below, as the thread writes to both.
        thread_.join();
        if (width_ > 0) {
            stream_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
        }
    }

    LinePrinter(const LinePrinter&) = delete;
    LinePrinter& operator=(const LinePrinter&) = delete;

private:
    void print() {
        const std::chrono::duration<double> elapsed = Clock::now() - start_;
        std::string text = progressText(work_.label, progress_.done(), progress_.total(), elapsed.count());
        const std::size_t length = text.size();
        // Blanks over what a longer earlier line left.
        text.append(width_ > length ? width_ - length : 0, ' ');
        // Keeps the widest length so far: after 20 characters, a text of 17 gets 3 blanks and
        // width_ stays 20.
        width_ = std::max(width_, length);
        stream_ << '\r' << text << std::flush;
    }

    std::ostream& stream_;
    const LongWork& work_;
    const WorkProgress& progress_;
    Clock::time_point start_;
    std::size_t width_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread thread_;
};

} // namespace

WorkOutcome runShowingProgressLine(const LongWork& work, WorkProgress& progress,
                                   const ProgressLineTarget& target) {
    if (target.stream == nullptr) {
        return work.body(progress) ? WorkOutcome::Finished : WorkOutcome::Cancelled;
    }
    const LinePrinter printer(target, work, progress);
    // The printer is destroyed after the body returns or throws, so the line is gone before the
    // caller continues.
    return work.body(progress) ? WorkOutcome::Finished : WorkOutcome::Cancelled;
}

} // namespace tav
