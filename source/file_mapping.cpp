#include "source/file_mapping.h"

#include "source/system_limits.h"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <mutex>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace tav {

namespace {

constexpr Size NOT_CUT = std::numeric_limits<Size>::max();

// One guarded mapping. The handler reads start and end only, with plain
// atomic loads (safe in a signal handler); a slot is free while start is 0.
struct GuardSlot {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<Size> cutAt{NOT_CUT};
};

// As many files as a user searches at once, with room to spare; a mapping
// past these is refused and its reader copies instead.
constexpr int SLOT_COUNT = 64;
std::array<GuardSlot, SLOT_COUNT> slots;
std::mutex slotMutex; // taking and freeing slots, never in the handler

std::uintptr_t handlerPageSize = 4096;
struct sigaction previousAction {};

void lowerCut(std::atomic<Size>& cutAt, Size offset) {
    Size current = cutAt.load(std::memory_order_relaxed);
    while (offset < current && !cutAt.compare_exchange_weak(current, offset, std::memory_order_release)) {
    }
}

void onBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : slots) {
        const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= end) {
            continue;
        }
        // From the lost page to the end: the file is shorter than that now,
        // so every later page would fault too, one signal each.
        const std::uintptr_t page = address - address % handlerPageSize;
        void* const zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                   MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (zeros == MAP_FAILED) {
            break;
        }
        lowerCut(slot.cutAt, page - start);
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    // Not ours: whoever handled it before, or the default end, which the
    // faulting access meets again on return.
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN &&
               previousAction.sa_handler != nullptr) {
        previousAction.sa_handler(signal);
    } else {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigemptyset(&plain.sa_mask);
        ::sigaction(SIGBUS, &plain, nullptr);
    }
}

bool installGuard() {
    static const bool installed = [] {
        handlerPageSize = pageSize();
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousAction) == 0;
    }();
    return installed;
}

} // namespace

std::unique_ptr<FileMapping> FileMapping::map(int descriptor, Size length) {
    if (length == 0 || length > std::numeric_limits<std::size_t>::max() || !installGuard()) {
        return nullptr;
    }
    const std::lock_guard lock(slotMutex);
    int free = -1;
    for (int index = 0; index < SLOT_COUNT && free < 0; ++index) {
        if (slots[static_cast<std::size_t>(index)].start.load(std::memory_order_relaxed) == 0) {
            free = index;
        }
    }
    if (free < 0) {
        return nullptr;
    }
    void* const mapped =
        ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    // Read front to back, as the searches do: the kernel reads further ahead.
    (void)::madvise(mapped, static_cast<std::size_t>(length), MADV_SEQUENTIAL);
    GuardSlot& slot = slots[static_cast<std::size_t>(free)];
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    slot.cutAt.store(NOT_CUT, std::memory_order_relaxed);
    slot.end.store(start + static_cast<std::uintptr_t>(length), std::memory_order_release);
    slot.start.store(start, std::memory_order_release);
    return std::unique_ptr<FileMapping>(new FileMapping(static_cast<const Byte*>(mapped), length, free));
}

FileMapping::~FileMapping() {
    const std::lock_guard lock(slotMutex);
    GuardSlot& slot = slots[static_cast<std::size_t>(slot_)];
    slot.start.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    ::munmap(const_cast<Byte*>(bytes_), static_cast<std::size_t>(length_));
}

bool FileMapping::cut() const {
    return slots[static_cast<std::size_t>(slot_)].cutAt.load(std::memory_order_acquire) != NOT_CUT;
}

std::optional<Size> FileMapping::cutAt() const {
    const Size offset = slots[static_cast<std::size_t>(slot_)].cutAt.load(std::memory_order_acquire);
    return offset == NOT_CUT ? std::nullopt : std::optional<Size>(offset);
}

bool FileMapping::mapIn(Size offset, Size length) const {
    if (offset >= length_) {
        return false;
    }
    const Size page = pageSize();
    const Size first = offset / page * page;
    const Size last = std::min(length_, offset + length);
    // Before Linux 5.14 there is no such advice (EINVAL): the looks then map
    // the pages as they fault, just as well.
    return ::madvise(const_cast<Byte*>(bytes_) + first, static_cast<std::size_t>(last - first),
                     MADV_POPULATE_READ) == 0 ||
           errno != EFAULT;
}

void FileMapping::drop(Size offset, Size length) const {
    const Size page = pageSize();
    const Size first = (offset + page - 1) / page * page;
    const Size last = std::min(length_, offset + length) / page * page;
    if (first < last) {
        (void)::madvise(const_cast<Byte*>(bytes_) + first, static_cast<std::size_t>(last - first),
                        MADV_DONTNEED);
    }
}

} // namespace tav
