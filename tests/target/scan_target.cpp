// A program to find a value in, as a user finds a game's health: an i32
// that starts at 1000 and goes down by 7 on each SIGUSR1, among decoys that
// hold 1000 too, 4000 of which never change and 300 of which go up by 3 on
// each signal. It writes the value's address in hex as a line on its
// standard output once it is ready for signals, and the line "changed"
// after each signal has changed the values, then waits for signals until it
// is killed: the test waits on those lines, never on a clock.
//
// It is built without the sanitizers: their shadow memory is terabytes of
// writable mappings, which no scan of writable memory could get through.

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int STILL_DECOYS = 4000;
constexpr int MOVING_DECOYS = 300;

volatile std::int32_t* value = nullptr;
volatile std::int32_t* movingDecoys = nullptr;

extern "C" void changeValues(int) {
    *value = *value - 7;
    for (int i = 0; i < MOVING_DECOYS; ++i) {
        movingDecoys[i] = movingDecoys[i] + 3;
    }
    // write is safe in a handler; a reader that has gone away ends the test anyway.
    static constexpr char CHANGED[] = "changed\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, CHANGED, sizeof CHANGED - 1);
}

} // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: tav_scan_target\n");
        return 2;
    }
    auto* still = new std::int32_t[STILL_DECOYS];
    auto* moving = new std::int32_t[MOVING_DECOYS];
    value = new std::int32_t(1000);
    for (int i = 0; i < STILL_DECOYS; ++i) {
        still[i] = 1000;
    }
    for (int i = 0; i < MOVING_DECOYS; ++i) {
        moving[i] = 1000;
    }
    movingDecoys = moving;
    struct sigaction action {};
    action.sa_handler = changeValues;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);

    std::printf("%llx\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value)));
    if (std::fflush(stdout) != 0) {
        return 1;
    }
    for (;;) {
        pause();
    }
}
