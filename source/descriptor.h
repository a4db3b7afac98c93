#pragma once
// The owner of one open file descriptor: it closes the descriptor when it
// goes away, so that no early return leaks one.

namespace tav {

class Descriptor {
public:
    Descriptor() = default;
    // Takes over number (-1, or any negative value, owns nothing).
    explicit Descriptor(int number) : number_(number) {}
    ~Descriptor() { (void)close(); }

    Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return number_; }
    [[nodiscard]] bool valid() const { return number_ >= 0; }
    // Gives the descriptor up without closing it (to fdopen, say).
    [[nodiscard]] int release();
    // Closes it now. Returns 0, or the error number close reported: some file
    // systems report a failed write-back only here. The descriptor is gone
    // either way.
    int close();

private:
    int number_ = -1;
};

} // namespace tav
