#include "tests/support/scan_target.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tav::test {

ScanTarget startScanTarget() {
    ScanTarget target;
    target.folder = std::make_unique<TemporaryFolder>();
    const std::string addressFile = target.folder->pathOf("address");
    auto process = ChildProcess::run({TAV_SCAN_TARGET, addressFile});
    for (int tries = 0; tries < 500 && process->started(); ++tries) {
        if (target.folder->exists("address")) {
            const std::vector<std::uint8_t> text = target.folder->readFile("address");
            target.valueAddress = std::stoull(std::string(text.begin(), text.end()), nullptr, 16);
            target.process = std::move(process);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
