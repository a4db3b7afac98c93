// The program killed while it saves a multi-gigabyte file: whatever signal
// ends it and whenever, the target holds its old content or the whole new
// one, and nothing else is left in its folder (but for a SIGKILL in the
// instant a copy over an existing target has a name before its rename).
// "Whenever" is each call of the save that changes a file: the test traces
// the program and sends the signal just before one of them, then the next.

#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tav::test {
namespace {

// A sparse 3 GiB source with 256 KiB of data every 256 MiB: a save copies
// twelve extents, each a call of its own to be signalled before.
constexpr off_t SOURCE_LENGTH = off_t{3} << 30;
constexpr off_t EXTENT_SPACING = off_t{256} << 20;
constexpr std::size_t EXTENT_LENGTH = std::size_t{256} << 10;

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

// Whether a system call changes a file or a folder: the moments of a save
// that a signal is sent at, each in turn.
bool changesFiles(const __ptrace_syscall_info& call) {
    switch (call.entry.nr) {
    case SYS_openat:
        return (call.entry.args[2] & O_CREAT) != 0 || (call.entry.args[2] & O_TMPFILE) == O_TMPFILE;
    case SYS_copy_file_range:
    case SYS_pwrite64:
    case SYS_pwritev:
    case SYS_sync_file_range:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_linkat:
    case SYS_renameat2:
    case SYS_unlinkat:
#ifdef SYS_renameat
    case SYS_renameat:
#endif
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_link
    case SYS_link:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
        return true;
    default:
        return false;
    }
}

struct TracedRun {
    int status = -1;
    // The calls that change files the run came to.
    std::size_t moments = 0;
    bool traced = true;
};

// Runs tav on script and source, stopped by ptrace at the entry of every
// call that changes a file. At the one numbered signalAt (from 0) it sends
// signalNumber and lets the program go on untraced: the signal lands just
// before that call however fast the machine is. Past the last call the run
// ends by itself.
TracedRun runAndSignal(const std::string& binary, const std::string& script, const std::string& source,
                       int signalNumber, std::size_t signalAt) {
    const pid_t child = ::fork();
    if (child == 0) {
        // LeakSanitizer cannot look at a traced program as it ends; every
        // other test looks for leaks.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string withoutLeaks = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
        ::setenv("ASAN_OPTIONS", withoutLeaks.c_str(), 1);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(126);
        }
        ::raise(SIGSTOP);
        ::execl(binary.c_str(), binary.c_str(), "--batch", script.c_str(), source.c_str(), nullptr);
        ::_exit(127);
    }
    TracedRun run;
    if (child < 0) {
        return run;
    }
    ::waitpid(child, &run.status, 0);
    if (!WIFSTOPPED(run.status)) {
        run.traced = false;
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    int passOn = 0;
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, passOn) == 0 &&
           ::waitpid(child, &run.status, 0) == child) {
        passOn = 0;
        if (!WIFSTOPPED(run.status)) {
            return run;
        }
        if (WSTOPSIG(run.status) != (SIGTRAP | 0x80)) {
            // A signal of the program's own goes on to it; the stops of the
            // tracing itself (its start, the exec) do not.
            passOn =
                WSTOPSIG(run.status) == SIGTRAP || WSTOPSIG(run.status) == SIGSTOP ? 0 : WSTOPSIG(run.status);
            continue;
        }
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0 ||
            call.op != PTRACE_SYSCALL_INFO_ENTRY || !changesFiles(call)) {
            continue;
        }
        if (run.moments++ == signalAt) {
            ::kill(child, signalNumber);
            ::ptrace(PTRACE_DETACH, child, nullptr, 0);
            ::waitpid(child, &run.status, 0);
            return run;
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &run.status, 0);
    return run;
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

    for (const bool targetExists : {false, true}) {
        // A whole run first: how many calls change files, the moments below.
        ::unlink(target.c_str());
        if (targetExists) {
            saves.writeFile("target.bin", "old");
        }
        const TracedRun whole = runAndSignal(binary, script, source, SIGKILL, ~std::size_t{0});
        if (!whole.traced) {
            GTEST_SKIP() << "this system lets no test trace a program it starts (ptrace)";
        }
        ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << "status " << whole.status;
        ASSERT_TRUE(isWholeCopy(target));
        // The temporary copy is made, copied into, synced and named: a few calls at the least.
        ASSERT_GE(whole.moments, 4u);
        struct Case {
            int signalNumber;
            std::size_t signalAt;
        };
        std::vector<Case> cases;
        for (const int signalNumber : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
            for (std::size_t moment = 0; moment < whole.moments; ++moment) {
                cases.push_back({signalNumber, moment});
            }
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + " before call " +
                         std::to_string(c.signalAt) + " of " + std::to_string(whole.moments) +
                         " that change files, " +
                         (targetExists ? "over an existing target" : "a new target"));
            ::unlink(target.c_str());
            if (targetExists) {
                saves.writeFile("target.bin", "old");
            }
            const int status = runAndSignal(binary, script, source, c.signalNumber, c.signalAt).status;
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
