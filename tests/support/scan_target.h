#pragma once
// A child process to find a value in, as a user finds a game's health: the
// program tav_scan_target (tests/target/), whose i32 starts at START and
// goes down by STEP on each SIGUSR1, hidden among decoys that hold START
// too, some of which never change and some of which go up by 3 on each
// signal. It tells where the value is, for the test to check the one
// address its scans end at, and when each signal has changed it.

#include "tests/support/child_process.h"

#include <cstdint>
#include <memory>

namespace tav::test {

struct ScanTarget {
    static constexpr std::int32_t START = 1000;
    static constexpr std::int32_t STEP = 7;

    std::unique_ptr<ChildProcess> process;
    std::uint64_t valueAddress = 0;

    // Sends SIGUSR1 and waits until the program says it changed its values;
    // true when the value then went down by STEP.
    bool signal();
    // The value as /proc/PID/mem reads it.
    [[nodiscard]] std::int32_t value() const;
};

// Starts the program and waits until it has told its value's address;
// process is null when it did not.
[[nodiscard]] ScanTarget startScanTarget();

} // namespace tav::test
