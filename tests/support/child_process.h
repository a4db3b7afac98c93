#pragma once
// Real child processes for tests of process memory and process lists.
//
// ChildProcess forks the test program. The child runs the given setup (map
// memory, fill it, ...), which returns numbers to report (addresses, sizes);
// the parent receives them through a pipe before the constructor returns.
// The child then waits for commands: it can send back bytes of its own
// memory as it sees them (to check that a write reached it) and exits when
// told to or when the parent goes away. The destructor kills and reaps it.
//
// ChildProcess::run starts another program (execvp) instead, for tests that
// need a process with a known executable name; it reports nothing, unless
// its standard output goes to a pipe (runWithOutput) from which the test
// reads what the program says, line by line.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav::test {

class ChildProcess {
public:
    // Runs in the child after the fork; returns the values to report.
    using Setup = std::function<std::vector<std::uint64_t>()>;

    explicit ChildProcess(const Setup& setup);
    // As above; step runs in the child each time the parent calls runStep
    // (to change the child's memory while a test watches it).
    ChildProcess(const Setup& setup, const Setup& step);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with its arguments (arguments[0] is the program, looked
    // up on PATH). started() is false when it could not be run.
    [[nodiscard]] static std::unique_ptr<ChildProcess> run(const std::vector<std::string>& arguments);
    // As run, with the program's standard output on a pipe that
    // readOutputLine reads.
    [[nodiscard]] static std::unique_ptr<ChildProcess>
    runWithOutput(const std::vector<std::string>& arguments);

    // True when the child came up and (for a forked child) reported.
    [[nodiscard]] bool started() const { return pid_ > 0 && started_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // What the setup returned.
    [[nodiscard]] const std::vector<std::uint64_t>& reports() const { return reports_; }
    [[nodiscard]] std::uint64_t report(std::size_t index) const { return reports_.at(index); }

    // The child's own view of length bytes at address (it copies them with
    // memcpy, so the range must be readable in the child). Nothing when the
    // child does not answer.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> memoryInChild(std::uint64_t address,
                                                                         std::size_t length);
    // Runs the step in the child and returns what it reported; nothing when
    // the child does not answer.
    [[nodiscard]] std::optional<std::vector<std::uint64_t>> runStep();
    // The next line a program run by runWithOutput wrote, without its
    // newline; nothing when it closed its output or said nothing for the
    // wait limit (so a test waits on the program's word, never on a clock).
    [[nodiscard]] std::optional<std::string> readOutputLine();
    // Asks the child to exit and reaps it; returns its exit status, or -1.
    // Afterwards the process no longer exists (pid() stays for reference).
    int stop();

private:
    ChildProcess() = default;
    [[nodiscard]] static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                                             bool pipeOutput);
    void kill();

    pid_t pid_ = -1;
    bool started_ = false;
    bool reaped_ = false;
    int commandWrite_ = -1; // parent -> child
    int answerRead_ = -1;   // child -> parent (a run program's standard output)
    std::vector<std::uint64_t> reports_;
};

} // namespace tav::test
