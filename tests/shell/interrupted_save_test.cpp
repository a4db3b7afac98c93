// The program killed while it saves a multi-gigabyte file: whatever signal
// ends it and whenever, the target holds its old content or the whole new
// one, and nothing else is left in its folder (but for a SIGKILL in the
// instant a copy over an existing target has a name before its rename).

#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tav::test {
namespace {

// A sparse 3 GiB source with 4 MiB of data every 256 MiB: a save copies
// 48 MiB and syncs them, long enough to be killed at many moments.
constexpr off_t SOURCE_LENGTH = off_t{3} << 30;
constexpr off_t EXTENT_SPACING = off_t{256} << 20;
constexpr std::size_t EXTENT_LENGTH = std::size_t{4} << 20;

std::uint8_t sourceByteAt(off_t offset) {
    return static_cast<std::uint8_t>((offset % EXTENT_SPACING) * 7 + offset / EXTENT_SPACING);
}

void writeSource(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0) << std::strerror(errno);
    std::vector<std::uint8_t> extent(EXTENT_LENGTH);
    for (off_t start = 0; start < SOURCE_LENGTH; start += EXTENT_SPACING) {
        for (std::size_t index = 0; index < extent.size(); ++index) {
            extent[index] = sourceByteAt(start + static_cast<off_t>(index));
        }
        ASSERT_EQ(::pwrite(descriptor, extent.data(), extent.size(), start),
                  static_cast<ssize_t>(extent.size()));
    }
    ASSERT_EQ(::ftruncate(descriptor, SOURCE_LENGTH), 0);
    ::close(descriptor);
}

// Whether path is the whole saved copy: the source's length, the patched
// first byte, and the first and last byte of every data extent.
bool isWholeCopy(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    bool whole = ::fstat(descriptor, &status) == 0 && status.st_size == SOURCE_LENGTH;
    for (off_t start = 0; whole && start < SOURCE_LENGTH; start += EXTENT_SPACING) {
        for (const off_t offset : {start, start + static_cast<off_t>(EXTENT_LENGTH) - 1}) {
            std::uint8_t byte = 0;
            const std::uint8_t expected = offset == 0 ? 0x77 : sourceByteAt(offset);
            whole = ::pread(descriptor, &byte, 1, offset) == 1 && byte == expected;
        }
    }
    ::close(descriptor);
    return whole;
}

// Starts tav on script and source, sends signalNumber after delay (none
// for 0: the run ends by itself), and returns the wait status.
int runAndSignal(const std::string& binary, const std::string& script, const std::string& source,
                 int signalNumber, std::chrono::milliseconds delay) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(binary.c_str(), binary.c_str(), "--batch", script.c_str(), source.c_str(), nullptr);
        ::_exit(127);
    }
    if (child < 0) {
        return -1;
    }
    std::this_thread::sleep_for(delay);
    if (signalNumber != 0) {
        ::kill(child, signalNumber);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(InterruptedSave, LeavesTheOldTargetOrTheWholeNewOneAndNothingElse) {
    const std::string binary = tavBinary();
    std::error_code error;
    if (binary.empty() || !std::filesystem::exists(binary, error)) {
        GTEST_SKIP() << "no tav program: TAV_BINARY is not set and the build made none";
    }
    TemporaryFolder work;
    TemporaryFolder saves;
    const std::string source = work.pathOf("source.bin");
    writeSource(source);
    const std::string target = saves.pathOf("target.bin");
    const std::string script = work.writeFile("save.tav", "select 0 1\nwrite 0x77\nsave " + target + "\n");

    // The moments are spread over one whole run, however fast this machine
    // starts the program and saves.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runAndSignal(binary, script, source, 0, std::chrono::milliseconds(0)), 0);
    const auto whole =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(isWholeCopy(target));
    struct Case {
        int signalNumber;
        int delayMilliseconds;
    };
    std::vector<Case> cases;
    for (int tenth = 0; tenth <= 10; ++tenth) {
        cases.push_back({SIGKILL, static_cast<int>(whole.count() * tenth / 10)});
    }
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        for (const int quarter : {1, 2, 3}) {
            cases.push_back({signalNumber, static_cast<int>(whole.count() * quarter / 4)});
        }
    }
    for (const bool targetExists : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + " after " +
                         std::to_string(c.delayMilliseconds) + " ms, " +
                         (targetExists ? "over an existing target" : "a new target"));
            ::unlink(target.c_str());
            if (targetExists) {
                saves.writeFile("target.bin", "old");
            }
            const int status = runAndSignal(binary, script, source, c.signalNumber,
                                            std::chrono::milliseconds(c.delayMilliseconds));
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
                << "status " << status;
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), c.signalNumber) << "the program ends with the signal's status";
            }
            std::vector<std::string> left = saves.list();
            // Over an existing target the finished copy takes a hidden name
            // for the instant before the rename: a SIGKILL landing exactly
            // there leaves that whole copy beside the old target, and nothing
            // can close that window (Linux cannot link over a name). Any other
            // leftover, or a half copy under that name, is a fault.
            if (c.signalNumber == SIGKILL && targetExists && left.size() == 2 &&
                left[0].starts_with(".target.bin.tav-")) {
                EXPECT_TRUE(isWholeCopy(saves.pathOf(left[0]))) << "only a whole copy has a hidden name";
                EXPECT_EQ(saves.readFile("target.bin"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
                ::unlink(saves.pathOf(left[0]).c_str());
                continue;
            }
            if (left.empty()) {
                EXPECT_FALSE(targetExists) << "the existing target is gone";
                continue;
            }
            ASSERT_EQ(left, std::vector<std::string>{"target.bin"}) << "nothing but the target in its folder";
            // The old target is three bytes: never read a whole copy to tell.
            struct stat targetStatus {};
            ASSERT_EQ(::stat(target.c_str(), &targetStatus), 0);
            const bool old = targetExists && targetStatus.st_size == 3 &&
                             saves.readFile("target.bin") == std::vector<std::uint8_t>{'o', 'l', 'd'};
            EXPECT_TRUE(old || isWholeCopy(target)) << "the old content or the whole new one";
        }
    }
}

} // namespace
} // namespace tav::test
