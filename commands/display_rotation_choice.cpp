/*
 * Works out what turning a display means for the desktop, purely by calculation: nothing is stored
 * between calls. One table serves both directions between rotation bits and degrees. The index
 * that areaUnderPoint finds and the area that rotatedArea gives fit planScreenResize, which puts
 * that area in place of the old one and sizes the desktop around the result.
 */
#include "commands/display_rotation_choice.h"

#include <algorithm>
#include <array>

namespace tav {

namespace {

struct RotationDegrees {
    std::uint16_t rotation;
    int degrees;
};

constexpr std::array<RotationDegrees, 4> ROTATIONS{{
    {ROTATION_0, 0},
    {ROTATION_90, 90},
    {ROTATION_180, 180},
    {ROTATION_270, 270},
}};

constexpr std::uint16_t ROTATION_BITS = ROTATION_0 | ROTATION_90 | ROTATION_180 | ROTATION_270;

bool isQuarterTurn(int degrees) {
    return degrees == 90 || degrees == 270;
}

} // namespace

int degreesOfRotation(std::uint16_t rotation) {
    // The mask drops the reflections: 18 (90 degrees with reflection 16) becomes 2 and gives 90.
    // Two rotation bits together, such as 3, match no entry and end at 0.
    const std::uint16_t bits = rotation & ROTATION_BITS;
    for (const RotationDegrees& entry : ROTATIONS) {
        if (bits == entry.rotation) {
            return entry.degrees;
        }
    }
    return 0;
}

std::optional<std::uint16_t> rotationOfDegrees(int degrees) {
    for (const RotationDegrees& entry : ROTATIONS) {
        if (degrees == entry.degrees) {
            return entry.rotation;
        }
    }
    return std::nullopt;
}

bool supportsDegrees(std::uint16_t supportedRotations, int degrees) {
    const std::optional<std::uint16_t> rotation = rotationOfDegrees(degrees);
    return rotation && (supportedRotations & *rotation) != 0;
}

bool DisplayArea::contains(std::int64_t pointX, std::int64_t pointY) const {
    // The sums are made in 64 bits because a 32-bit x plus an unsigned width would wrap for a
    // negative x. A display at x -1920 with width 1920 holds -1920 to -1.
    return !empty() && pointX >= x && pointX < std::int64_t{x} + width && pointY >= y &&
           pointY < std::int64_t{y} + height;
}

std::optional<std::size_t> areaUnderPoint(const std::vector<DisplayArea>& areas, std::int64_t pointX,
                                          std::int64_t pointY) {
    for (std::size_t index = 0; index < areas.size(); ++index) {
        if (areas[index].contains(pointX, pointY)) {
            return index;
        }
    }
    return std::nullopt;
}

DisplayArea rotatedArea(const DisplayArea& area, int fromDegrees, int toDegrees) {
    DisplayArea turned = area;
    // From 0 to 90, 1920x1080 becomes 1080x1920; from 90 to 270 both are quarter turns, so the
    // sides stay.
    if (isQuarterTurn(fromDegrees) != isQuarterTurn(toDegrees)) {
        std::swap(turned.width, turned.height);
    }
    return turned;
}

std::optional<ScreenResize> planScreenResize(const std::vector<DisplayArea>& areas, std::size_t changedIndex,
                                             const DisplayArea& changedArea, ScreenSize current,
                                             ScreenSize minimum, ScreenSize maximum) {
    // The desktop starts at 0,0, so it must reach the right and bottom edge
    // of every display that is on.
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    for (std::size_t index = 0; index < areas.size(); ++index) {
        const DisplayArea& area = index == changedIndex ? changedArea : areas[index];
        if (area.empty()) {
            continue;
        }
        right = std::max(right, std::int64_t{area.x} + area.width);
        bottom = std::max(bottom, std::int64_t{area.y} + area.height);
    }
    ScreenResize resize;
    if (right <= current.width && bottom <= current.height) {
        resize.grown = current;
        resize.final = current;
        return resize;
    }
    // Each side keeps the larger of the present and the needed length. With a desktop of 1920x1080
    // and its one display turned to 1080x1920, grown is 1920x1920 and final 1080x1920, if the
    // minimum is no larger.
    const std::int64_t grownWidth = std::max<std::int64_t>(current.width, right);
    const std::int64_t grownHeight = std::max<std::int64_t>(current.height, bottom);
    // Checked before the casts below, so that neither side can lose bits on its way to 32 bits.
    if (grownWidth > maximum.width || grownHeight > maximum.height) {
        return std::nullopt;
    }
    resize.needed = true;
    resize.grown =
        ScreenSize{static_cast<std::uint32_t>(grownWidth), static_cast<std::uint32_t>(grownHeight)};
    resize.final = ScreenSize{static_cast<std::uint32_t>(std::max<std::int64_t>(right, minimum.width)),
                              static_cast<std::uint32_t>(std::max<std::int64_t>(bottom, minimum.height))};
    return resize;
}

} // namespace tav
