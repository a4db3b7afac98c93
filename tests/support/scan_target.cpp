#include "tests/support/scan_target.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tav::test {

namespace {

constexpr int STILL_DECOYS = 4000;
constexpr int MOVING_DECOYS = 300;

// In the child only: the value and its decoys, changed by the handler.
volatile std::int32_t* targetValue = nullptr;
volatile std::int32_t* movingDecoys = nullptr;

extern "C" void changeValues(int) {
    *targetValue -= ScanTarget::STEP;
    for (int i = 0; i < MOVING_DECOYS; ++i) {
        movingDecoys[i] += 3;
    }
}

} // namespace

ScanTarget startScanTarget() {
    ScanTarget target;
    target.process = std::make_unique<ChildProcess>([] {
        auto* still = new std::int32_t[STILL_DECOYS];
        auto* moving = new std::int32_t[MOVING_DECOYS];
        auto* value = new std::int32_t(ScanTarget::START);
        for (int i = 0; i < STILL_DECOYS; ++i) {
            still[i] = ScanTarget::START;
        }
        for (int i = 0; i < MOVING_DECOYS; ++i) {
            moving[i] = ScanTarget::START;
        }
        targetValue = value;
        movingDecoys = moving;
        struct sigaction action {};
        action.sa_handler = changeValues;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART; // the child's wait for commands goes on
        ::sigaction(SIGUSR1, &action, nullptr);
        return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(value)};
    });
    if (target.process->started()) {
        target.valueAddress = target.process->report(0);
    }
    return target;
}

std::int32_t ScanTarget::value() const {
    const std::string path = "/proc/" + std::to_string(process->pid()) + "/mem";
    const int memory = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::int32_t value = 0;
    if (memory >= 0) {
        if (::pread(memory, &value, sizeof value, static_cast<off_t>(valueAddress)) != sizeof value) {
            value = 0;
        }
        ::close(memory);
    }
    return value;
}

bool ScanTarget::signal() {
    const std::int32_t before = value();
    if (::kill(process->pid(), SIGUSR1) != 0) {
        return false;
    }
    for (int tries = 0; tries < 500; ++tries) {
        if (value() == before - STEP) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace tav::test
