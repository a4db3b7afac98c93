// The shared child-process helper that the live process tests rely on.

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

namespace tav {
namespace {

using test::ChildProcess;

// Exercises ChildProcess in its three ways of starting: a forked function whose reported numbers
// come back to the parent, a program run by name, and a program whose output is read line by line.
// The tests also fix what callers see after a stop or a failed start. The function here reads the
// command name the kernel keeps under /proc, and gives an empty string when that file cannot be
// read.
std::string commandNameOf(pid_t pid) {
    std::ifstream stream("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(stream, name);
    return name;
}

TEST(ChildProcessHelper, ForkedChildReportsAndAnswers) {
    // Static storage lets the lambda use the value without a capture, and a forked child has it at
    // the same address.
    static const std::uint64_t value = 0x1122334455667788ULL;
    ChildProcess child([] { return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(&value), 7}; });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.reports().size(), 2U);
    EXPECT_EQ(child.report(1), 7U);
    const auto bytes = child.memoryInChild(child.report(0), sizeof value);
    ASSERT_TRUE(bytes.has_value());
    // The value is stored little-endian, so its lowest byte, 0x88, comes first.
    EXPECT_EQ(bytes->front(), 0x88);
    EXPECT_EQ(child.stop(), 0);
    EXPECT_FALSE(child.memoryInChild(child.report(0), 1).has_value()) << "a stopped child answers nothing";
}

TEST(ChildProcessHelper, RunsAProgramByName) {
    auto sleeper = ChildProcess::run({"sleep", "1000"});
    ASSERT_TRUE(sleeper->started());
    // Until the program replaces it, a forked child still carries the test's own command name, so
    // the name tells the two states apart.
    EXPECT_EQ(commandNameOf(sleeper->pid()), "sleep") << "started() waits until the program runs";
    // An end by signal is reported as 128 plus the signal's number, as shells do: SIGTERM is 15,
    // which gives 143.
    EXPECT_EQ(sleeper->stop(), 128 + SIGTERM);

    EXPECT_FALSE(ChildProcess::run({"/nonexistent/program"})->started());
}

TEST(ChildProcessHelper, ReadsWhatAProgramSaysLineByLine) {
    auto speaker = ChildProcess::runWithOutput({"sh", "-c", "printf 'ready\\n\\nlast'"});
    ASSERT_TRUE(speaker->started());
    EXPECT_EQ(speaker->readOutputLine(), "ready");
    EXPECT_EQ(speaker->readOutputLine(), "") << "an empty line is a line";
    EXPECT_EQ(speaker->readOutputLine(), std::nullopt) << "a line cut off by the program's end is none";
    EXPECT_EQ(ChildProcess::run({"true"})->readOutputLine(), std::nullopt) << "no pipe, no lines";
}

} // namespace
} // namespace tav
