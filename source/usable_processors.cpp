#include "source/usable_processors.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tav {
namespace {

// The affinity mask's count; the hardware's where the mask cannot be read.
unsigned processorsOfAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    return std::max(std::thread::hardware_concurrency(), 1U);
}

// The quota of the cgroup this process runs in, where it is a v2 hierarchy
// mounted at the usual place; 0 for none.
unsigned processorsOfCgroup() {
    std::FILE* file = std::fopen("/sys/fs/cgroup/cpu.max", "re");
    if (file == nullptr) {
        return 0;
    }
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    return read ? processorsOfQuota(text) : 0;
}

} // namespace

unsigned processorsOfQuota(const char* cpuMax) {
    char* end = nullptr;
    const unsigned long long quota = std::strtoull(cpuMax, &end, 10);
    if (end == cpuMax || *end != ' ') {
        return 0; // "max", or no number
    }
    const char* periodText = end + 1;
    const unsigned long long period = std::strtoull(periodText, &end, 10);
    if (end == periodText || period == 0 || quota == 0) {
        return 0;
    }
    return static_cast<unsigned>(std::min<unsigned long long>((quota + period - 1) / period, 1U << 16));
}

unsigned usableProcessors() {
    const unsigned affinity = processorsOfAffinity();
    const unsigned quota = processorsOfCgroup();
    return quota == 0 ? affinity : std::min(affinity, quota);
}

} // namespace tav
