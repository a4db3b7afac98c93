#pragma once
// A pane's scroll positions are 64-bit counts of 16-byte units, a toolkit's
// scroll bar holds an int. Up to INT_MAX units the bar counts them one to
// one; above, each bar step stands for several units, and the bar's last
// step stands for the very end.

#include <cstdint>

namespace tav {

class ScrollScale {
public:
    ScrollScale() = default;
    // A scale for positions 0..maximumUnits (inclusive).
    explicit ScrollScale(std::uint64_t maximumUnits);

    // The bar's range is 0..barMaximum().
    [[nodiscard]] int barMaximum() const { return barMaximum_; }
    // Units per bar step: 1 unless the range exceeds the bar.
    [[nodiscard]] std::uint64_t unitsPerStep() const { return unitsPerStep_; }
    // The bar value of a position; positions past the maximum give barMaximum().
    [[nodiscard]] int toBar(std::uint64_t units) const;
    // The position of a bar value; values are held to 0..barMaximum(), and
    // barMaximum() gives maximumUnits exactly.
    [[nodiscard]] std::uint64_t fromBar(int value) const;

private:
    std::uint64_t maximumUnits_ = 0;
    std::uint64_t unitsPerStep_ = 1;
    int barMaximum_ = 0;
};

} // namespace tav
