#pragma once
// How many processors this process may run on at once: the ones its
// affinity mask allows (taskset, a container's cpuset), fewer where a cgroup's
// CPU quota allows less time than that. The hardware's count ignores both, so
// work split by it over-commits a process pinned to one or two processors.

namespace tav {

[[nodiscard]] unsigned usableProcessors();

// The quota of a cgroup v2 cpu.max text ("200000 100000": two processors'
// time) rounded up, or 0 when it sets none ("max 100000") or does not parse.
[[nodiscard]] unsigned processorsOfQuota(const char* cpuMax);

} // namespace tav
