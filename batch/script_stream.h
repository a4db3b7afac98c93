#pragma once
// A batch script read from a file descriptor as lines come. A stream over a
// file ends quietly at a read error (a folder, /proc/self/mem, a failing
// disk), so a script that cannot be read would run nothing and exit 0; this
// one keeps the error for the run to report.

#include <array>
#include <streambuf>

namespace tav {

class ScriptStreamBuffer : public std::streambuf {
public:
    // Reads from descriptor, which stays the caller's to close.
    explicit ScriptStreamBuffer(int descriptor) : descriptor_(descriptor) {}

    // The errno of the read that failed, 0 while every read succeeded.
    [[nodiscard]] int readError() const { return readError_; }

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t PIECE = 1 << 16;
    int descriptor_;
    int readError_ = 0;
    std::array<char, PIECE> piece_{};
};

} // namespace tav
