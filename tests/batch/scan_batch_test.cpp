// The value scan in the batch mode: a program converses with tav --batch -
// through pipes while the target runs, narrowing a live process's value to
// its one address and writing it; and the scan commands over a file, with
// their messages and refusals.

#include "tests/support/scan_target.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include "batch/batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace tav {
namespace {

using ::testing::HasSubstr;

// tav --batch - with its standard input and output on pipes.
class Conversation {
public:
    // Starts the program with its standard input and output on two pipes. If either pipe cannot be
    // made, the members keep their defaults and the destructor finds nothing to undo.
    explicit Conversation(const std::string& binary) {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        // All four pipe ends are close-on-exec, and dup2 clears that flag on its copies, so the
        // program keeps only its standard input and output. If it inherited the write end of its
        // own input, it would never see that input end.
        if (pid_ == 0) {
            ::dup2(toChild[0], STDIN_FILENO);
            ::dup2(fromChild[1], STDOUT_FILENO);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::execl(binary.c_str(), binary.c_str(), "--batch", "-", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // The child's ends are closed on this side first. The program then holds the only write
        // end of its output, so a read here meets end of file once it exits instead of blocking.
        write_ = toChild[1];
        read_ = ::fdopen(fromChild[0], "r");
    }
    // The input pipe has to be closed before the wait: end of input is what tells the program to
    // finish, and waitpid would otherwise block forever. Closing the read end as well keeps a
    // program that is still printing from hanging on a full pipe.
    ~Conversation() {
        if (write_ >= 0) {
            ::close(write_);
        }
        if (read_ != nullptr) {
            std::fclose(read_);
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // The object owns a child, a descriptor and a stream; a copy would close and wait for the same
    // ones twice.
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // For commands that print nothing on standard output. A line they printed would stay in the
    // pipe and be taken for the answer to the next ask.
    void tell(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(write_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Writes line and reads one line of answer (without its newline); an
    // answer that does not come ends the test, since the program ended.
    std::string ask(const std::string& line) {
        tell(line);
        // One fgets takes at most 255 characters, newline included, so this suits one-line answers
        // only; the rest of a longer line would go to the next ask.
        char answer[256] = {};
        if (std::fgets(answer, sizeof answer, read_) == nullptr) {
            // Reached at end of file. The text matches no expected answer, and std::stoul throws
            // on it, so the caller's test fails either way.
            return "(no answer)";
        }
        std::string text(answer);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    int write_ = -1;
    FILE* read_ = nullptr;
};

// Upper-case digits with neither prefix nor padding, as scan list prints an address: 0x7F10 gives
// "7F10". Sixteen digits and the terminator fit the buffer.
std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// The value is 1000 at the first scan, 993 after one signal and 986 after the next. Each scan
// compares with what the scan before it read, so signals and scans have to alternate in this
// order.
TEST(ScanBatch, AConversationNarrowsALiveValueToItsAddressAndWritesIt) {
    test::ScanTarget target = test::startScanTarget();
    ASSERT_NE(target.process, nullptr) << "tav_scan_target did not start";
    Conversation tav(test::tavBinary());
    tav.tell("process " + std::to_string(target.process->pid()));
    tav.tell("scan i32le 1000");
    // The answer reads like "4301 candidates"; std::stoul takes the leading digits and stops at
    // the space.
    const std::string first = tav.ask("scan count");
    // The value and its 4300 decoys at least; every answer comes while the target runs.
    EXPECT_GE(std::stoul(first), 4301u) << first;
    ASSERT_TRUE(target.signal());
    tav.tell("scan changed");
    const std::string changed = tav.ask("scan count");
    // More than the one value has to survive here, so that it takes the exact step of 7 below to
    // single it out.
    EXPECT_GE(std::stoul(changed), 301u) << changed;
    EXPECT_LT(std::stoul(changed), std::stoul(first));
    ASSERT_TRUE(target.signal());
    tav.tell("scan decreased by 7");
    EXPECT_EQ(tav.ask("scan count"), "1 candidate");
    EXPECT_EQ(tav.ask("scan list"), hex(target.valueAddress) + "\t986");
    // Undo returns to the candidates of "scan changed", so the same value can be found a second
    // way: of those, only the 986 is below 990.
    tav.tell("scan undo");
    EXPECT_EQ(tav.ask("scan count"), changed);
    tav.tell("scan < 990");
    EXPECT_EQ(tav.ask("scan count"), "1 candidate");

    tav.tell("scan write 5000");
    EXPECT_EQ(target.value(), 986) << "the write is a patch until the save";
    tav.tell("save");
    // Commands run in the order they are sent, so this answer also shows that the save is done,
    // and the target's own value can be read next.
    EXPECT_EQ(tav.ask("scan list"), hex(target.valueAddress) + "\t5000");
    EXPECT_EQ(target.value(), 5000);
}

TEST(ScanBatch, AProcessThatEndsDropsItsCandidatesWithAMessageNamingIt) {
    test::ScanTarget target = test::startScanTarget();
    ASSERT_NE(target.process, nullptr) << "tav_scan_target did not start";
    const std::string pid = std::to_string(target.process->pid());
    Conversation tav(test::tavBinary());
    tav.tell("process " + pid);
    tav.tell("scan i32le 1000");
    const std::string first = tav.ask("scan count");
    ASSERT_GE(std::stoul(first), 4301u) << first;
    target.process->stop();
    // Asked rather than told, because the message comes on standard output. It quotes the earlier
    // count as printed, such as "4301 candidates".
    EXPECT_EQ(tav.ask("scan unchanged"),
              "The process " + pid + " (tav_scan_target) has ended: " + first + " dropped.");
    EXPECT_EQ(tav.ask("scan count"), "0 candidates");
    tav.tell("scan undo");
    EXPECT_EQ(tav.ask("scan count"), first) << "Undo brings them back to look at";
}

class ScanBatchFile : public ::testing::Test {
protected:
    // Runs the script in this process over a fresh data.bin and returns the batch status. The file
    // and both streams are reset each time, so one test can run many scripts.
    int run(const std::string& script, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder.writeFile("data.bin", bytes);
        std::istringstream in(script);
        out.str("");
        err.str("");
        return runBatch(in, {path}, out, err);
    }

    test::TemporaryFolder folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ScanBatchFile, AFileIsScannedWholeAndWrittenByASave) {
    // u16le 0x0102 at 0 and 6, and at 3 where only an unaligned scan looks.
    const std::vector<std::uint8_t> bytes{2, 1, 0, 2, 1, 0, 2, 1};
    // By default u16le is tried at even offsets, which finds 0 and 6; align 1 adds 3. "scan list
    // 2" prints two rows although the count is three.
    EXPECT_EQ(run("scan u16le 0x102\nscan count\nscan list\n"
                  "scan align 1\nscan u16le 258\nscan list 2\nscan count\n"
                  "scan write 0xBEEF\nscan list\nsave\n",
                  bytes),
              0)
        << err.str();
    // 0xBEEF is 48879. The last listing comes before the save, so it shows the patched values
    // rather than those in the file.
    EXPECT_EQ(out.str(), "2 candidates\n0\t258\n6\t258\n"
                         "0\t258\n3\t258\n3 candidates\n"
                         "0\t48879\n3\t48879\n6\t48879\n");
    EXPECT_EQ(folder.readFile("data.bin"),
              (std::vector<std::uint8_t>{0xEF, 0xBE, 0, 0xEF, 0xBE, 0, 0xEF, 0xBE}));
}

TEST_F(ScanBatchFile, MistakesAreRefusedWithWhatTheCommandTakes) {
    struct Case {
        std::string script;
        std::string message;
    };
    // Where a script has two lines, the first is valid and sets up the scan that the second one
    // needs to reach its own refusal.
    const Case cases[] = {
        {"scan changed\n", "There is no scan to narrow"},
        {"scan i32le\n", "scan i32le needs a VALUE or unknown"},
        {"scan u8 256\n", "The value does not fit u8: it takes a whole number from 0 to 255"},
        {"scan i32 5\n", "scan takes a TYPE as inspect names it"},
        {"scan u8 unknown\nscan increased by\n", "increased by needs a number"},
        {"scan u8 unknown\nscan undo\n", "There is no scan to undo."},
        {"scan write 5\n", "There are no candidates: scan first."},
        {"scan mappings all\n", "scan mappings takes writable or readable"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script, {1, 2, 3, 4}), 1) << c.script;
        EXPECT_THAT(err.str(), HasSubstr(c.message)) << c.script;
    }
}

} // namespace
} // namespace tav
