/*
 * Starts child processes for tests and talks to them over pipes. A forked child runs the setup,
 * sends its values and then serves one-byte commands from inside its own address space, while a
 * program started by exec has no command pipe and at most a pipe for its output. Replies carry no
 * markers, only byte counts, so each must be read in full before the next command is sent. The
 * child's exit status tells what went wrong: 2 for a broken pipe, 3 for a failed start and 4 for
 * an exception in the setup or step.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tav::test {
namespace {

// A parent that never hears from its child must not hang the test run.
constexpr int ANSWER_WAIT_MILLISECONDS = 20000;

// A pipe may take only part of the data, so the loop goes on from where the last write ended. A
// signal that interrupts a write is no failure.
bool writeAll(int descriptor, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        const ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads exactly length bytes; false on end of file, error or (with a wait
// limit) silence.
bool readAll(int descriptor, void* data, std::size_t length, bool limited) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (length > 0) {
        if (limited) {
            pollfd waiting{descriptor, POLLIN, 0};
            // The wait starts afresh for each piece that arrives, so the limit is on silence and
            // not on the whole transfer: a slow child that keeps sending is not cut off.
            const int ready = ::poll(&waiting, 1, ANSWER_WAIT_MILLISECONDS);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                return false;
            }
        }
        const ssize_t got = ::read(descriptor, bytes, length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that the other end was closed. Bytes read before that stay in data, but the
        // caller must not use them as a whole answer.
        if (got <= 0) {
            return false;
        }
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// An end of -1 was never opened. This lets start pass its output pipe here even when no output was
// asked for.
void closeBoth(const int (&pipe)[2]) {
    for (const int descriptor : pipe) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

// Each command is one byte. Only COMMAND_MEMORY has more behind it, an address and a length of
// eight bytes each; the child must read both, or it would take them for commands.
constexpr std::uint8_t COMMAND_MEMORY = 'M';
constexpr std::uint8_t COMMAND_EXIT = 'X';
constexpr std::uint8_t COMMAND_STEP = 'S';

// The count goes first so that the reader knows how much follows: three values travel as 8 + 24
// bytes. An empty list still sends its count of 0.
bool writeValues(int descriptor, const std::vector<std::uint64_t>& values) {
    const std::uint64_t count = values.size();
    return writeAll(descriptor, &count, sizeof count) &&
           writeAll(descriptor, values.data(), values.size() * sizeof(std::uint64_t));
}

[[noreturn]] void serveCommands(int commandRead, int answerWrite, const ChildProcess::Setup& step) {
    for (;;) {
        std::uint8_t command = 0;
        // End of file counts as the exit command, so the child also ends when the parent's end of
        // the pipe is closed.
        if (!readAll(commandRead, &command, 1, false) || command == COMMAND_EXIT) {
            // _exit skips the exit handlers and the flushing of stdio buffers, which the child
            // inherited as copies and which belong to the parent.
            _exit(0);
        }
        if (command == COMMAND_STEP) {
            std::vector<std::uint64_t> values;
            try {
                // Without a step the child still answers, with an empty list, so runStep does not
                // have to wait out its limit.
                values = step ? step() : std::vector<std::uint64_t>{};
            } catch (...) {
                // An exception must not leave this function, or it would unwind into the child's
                // copy of the running test.
                _exit(4);
            }
            if (!writeValues(answerWrite, values)) {
                _exit(2);
            }
        }
        if (command == COMMAND_MEMORY) {
            std::uint64_t request[2] = {0, 0};
            if (!readAll(commandRead, request, sizeof request, false)) {
                _exit(2);
            }
            // The address is valid in the child's memory, not the parent's. The reply has no count
            // in front because the parent asked for the length and knows it.
            std::vector<std::uint8_t> bytes(request[1]);
            std::memcpy(bytes.data(), reinterpret_cast<const void*>(request[0]), bytes.size());
            if (!writeAll(answerWrite, bytes.data(), bytes.size())) {
                _exit(2);
            }
        }
    }
}

} // namespace

ChildProcess::ChildProcess(const Setup& setup) : ChildProcess(setup, Setup{}) {}

ChildProcess::ChildProcess(const Setup& setup, const Setup& step) {
    int commandPipe[2];
    int answerPipe[2];
    // Close-on-exec keeps these ends out of programs that start launches later; one that held the
    // write end would keep this child from seeing end of file.
    if (::pipe2(commandPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    if (::pipe2(answerPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        ::close(commandPipe[0]);
        ::close(commandPipe[1]);
        return;
    }
    // Taken before the fork, for the child to compare with its parent afterwards.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        for (int descriptor : {commandPipe[0], commandPipe[1], answerPipe[0], answerPipe[1]}) {
            ::close(descriptor);
        }
        return;
    }
    // The child first closes the parent's ends. If it kept the write end of its own command pipe,
    // it would never see end of file there.
    if (pid_ == 0) {
        ::close(commandPipe[1]);
        ::close(answerPipe[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died before, the
        // child already has another parent and leaves here.
        if (::getppid() != parent) {
            _exit(3);
        }
        std::vector<std::uint64_t> values;
        try {
            values = setup();
        } catch (...) {
            _exit(4);
        }
        if (!writeValues(answerPipe[1], values)) {
            _exit(2);
        }
        // Does not return, so the child never reaches the parent's half of the constructor.
        serveCommands(commandPipe[0], answerPipe[1], step);
    }
    ::close(commandPipe[0]);
    ::close(answerPipe[1]);
    // Stored before the first read, so that the destructor closes both ends even when the report
    // fails.
    commandWrite_ = commandPipe[1];
    answerRead_ = answerPipe[0];
    std::uint64_t count = 0;
    if (!readAll(answerRead_, &count, sizeof count, true)) {
        ADD_FAILURE() << "the child process did not report";
        return;
    }
    reports_.resize(count);
    if (!readAll(answerRead_, reports_.data(), count * sizeof(std::uint64_t), true)) {
        ADD_FAILURE() << "the child process stopped reporting";
        return;
    }
    // Set only after the whole report arrived; on each earlier return started() stays false.
    started_ = true;
}

std::unique_ptr<ChildProcess> ChildProcess::run(const std::vector<std::string>& arguments) {
    return start(arguments, false);
}

std::unique_ptr<ChildProcess> ChildProcess::runWithOutput(const std::vector<std::string>& arguments) {
    return start(arguments, true);
}

// Learns whether the exec worked through a second pipe that is closed by the exec itself, so the
// caller knows the outcome on return and need not watch for an early exit.
std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments,
                                                  bool pipeOutput) {
    // The default constructor is private, which rules out std::make_unique.
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    if (arguments.empty()) {
        return child;
    }
    int outputPipe[2] = {-1, -1};
    if (pipeOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return child;
    }
    // The pipe closes on a successful exec; a failed one sends its errno.
    int execPipe[2];
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        closeBoth(outputPipe);
        return child;
    }
    // Built before the fork so that the child has nothing left to allocate. The pointers lead into
    // arguments, and the list must end with a null pointer for execvp.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    child->pid_ = ::fork();
    if (child->pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        closeBoth(execPipe);
        closeBoth(outputPipe);
        return child;
    }
    if (child->pid_ == 0) {
        ::close(execPipe[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            _exit(3);
        }
        // dup2 leaves the copy open across the exec, the pipe's own ends not.
        if (outputPipe[1] >= 0 && ::dup2(outputPipe[1], STDOUT_FILENO) < 0) {
            _exit(3);
        }
        ::execvp(argv[0], argv.data());
        // Saved at once, since the write that follows may change errno.
        const int error = errno;
        writeAll(execPipe[1], &error, sizeof error);
        _exit(127);
    }
    ::close(execPipe[1]);
    // The parent must give up its copy of the write end, or readOutputLine would never see the
    // program's end of output.
    if (outputPipe[1] >= 0) {
        ::close(outputPipe[1]);
        child->answerRead_ = outputPipe[0];
    }
    int error = 0;
    // True is the bad case here: a whole errno arrived, so the exec failed.
    const bool failed = readAll(execPipe[0], &error, sizeof error, true);
    ::close(execPipe[0]);
    if (failed) {
        // Reaps the child that could not become the program, so it does not stay behind as a
        // zombie.
        child->kill();
        return child;
    }
    child->started_ = true;
    return child;
}

ChildProcess::~ChildProcess() {
    kill();
    for (int descriptor : {commandWrite_, answerRead_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

std::optional<std::vector<std::uint8_t>> ChildProcess::memoryInChild(std::uint64_t address,
                                                                     std::size_t length) {
    // A program started by run has no command pipe and a reaped child cannot answer, so neither is
    // asked.
    if (commandWrite_ < 0 || reaped_) {
        return std::nullopt;
    }
    const std::uint64_t request[2] = {address, length};
    if (!writeAll(commandWrite_, &COMMAND_MEMORY, 1) || !writeAll(commandWrite_, request, sizeof request)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(length);
    if (!readAll(answerRead_, bytes.data(), length, true)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ChildProcess::readOutputLine() {
    if (answerRead_ < 0) {
        return std::nullopt;
    }
    std::string line;
    char next = 0;
    // Reads byte by byte so that nothing after the newline is taken from the pipe and lost to the
    // next call. Text that ends without a newline is not returned.
    while (readAll(answerRead_, &next, 1, true)) {
        if (next == '\n') {
            return line;
        }
        line += next;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint64_t>> ChildProcess::runStep() {
    if (commandWrite_ < 0 || reaped_ || !writeAll(commandWrite_, &COMMAND_STEP, 1)) {
        return std::nullopt;
    }
    // The same layout that writeValues sends: a count, then that many values.
    std::uint64_t count = 0;
    if (!readAll(answerRead_, &count, sizeof count, true)) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> values(count);
    if (!readAll(answerRead_, values.data(), count * sizeof(std::uint64_t), true)) {
        return std::nullopt;
    }
    return values;
}

int ChildProcess::stop() {
    if (pid_ <= 0 || reaped_) {
        return -1;
    }
    // Only a forked child understands the exit command; a program started by exec gets SIGTERM
    // instead.
    if (commandWrite_ >= 0) {
        writeAll(commandWrite_, &COMMAND_EXIT, 1);
    } else {
        ::kill(pid_, SIGTERM);
    }
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Set even when waitpid failed, so that no later call signals this pid, which the system may
    // by then have given to another process.
    reaped_ = true;
    if (waited != pid_) {
        return -1;
    }
    // A child ended by a signal gives 128 plus its number, as shells do: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ChildProcess::kill() {
    // Makes the call harmless after stop, so the destructor can make it in each case.
    if (pid_ <= 0 || reaped_) {
        return;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

} // namespace tav::test
