/*
 * Launches the scan target program, learns from its first output line where its value lies, and
 * follows that value through /proc. The process is handed over only once the address is known, and
 * both value and signal need it to be non-null.
 */
#include "tests/support/scan_target.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace tav::test {

ScanTarget startScanTarget() {
    ScanTarget target;
    auto process = ChildProcess::runWithOutput({TAV_SCAN_TARGET});
    if (!process->started()) {
        return target;
    }
    const std::optional<std::string> address = process->readOutputLine();
    if (!address || address->empty()) {
        return target;
    }
    target.valueAddress = std::stoull(*address, nullptr, 16);
    target.process = std::move(process);
    return target;
}

std::int32_t ScanTarget::value() const {
    const std::string path = "/proc/" + std::to_string(process->pid()) + "/mem";
    const int memory = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::int32_t value = 0;
    if (memory >= 0) {
        if (::pread(memory, &value, sizeof value, static_cast<off_t>(valueAddress)) != sizeof value) {
            // A failed or short read gives 0, the same as a value of 0.
            value = 0;
        }
        ::close(memory);
    }
    return value;
}

bool ScanTarget::signal() {
    // Read before the signal is sent, or the change could already be in it.
    const std::int32_t before = value();
    if (::kill(process->pid(), SIGUSR1) != 0) {
        return false;
    }
    const std::optional<std::string> said = process->readOutputLine();
    // Missing output compares unequal to the text, giving false without a second read.
    return said == "changed" && value() == before - STEP;
}

} // namespace tav::test
