#pragma once
// The arithmetic of turning a display, apart from any window system: the
// rotation bits of the X RandR protocol and degrees, which display shows a
// point of the desktop, and the desktop size a turned display needs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tav {

// RandR rotation bits. A display's rotation holds exactly one of the four
// rotations and any of the two reflections; the set it supports may hold several.
inline constexpr std::uint16_t ROTATION_0 = 1;
inline constexpr std::uint16_t ROTATION_90 = 2;
inline constexpr std::uint16_t ROTATION_180 = 4;
inline constexpr std::uint16_t ROTATION_270 = 8;
inline constexpr std::uint16_t REFLECTION_BITS = 16 | 32;

// Degrees (0, 90, 180, 270) of a rotation; the reflections do not count.
// A value without exactly one rotation bit reads as 0.
[[nodiscard]] int degreesOfRotation(std::uint16_t rotation);
// The rotation bit of 0, 90, 180 or 270 degrees; nothing for other values.
[[nodiscard]] std::optional<std::uint16_t> rotationOfDegrees(int degrees);
// Whether a set of supported rotations holds the given number of degrees.
[[nodiscard]] bool supportsDegrees(std::uint16_t supportedRotations, int degrees);

// Where a display shows its picture on the desktop, in pixels. A display
// that is switched off has an empty area.
struct DisplayArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    [[nodiscard]] bool empty() const { return width == 0 || height == 0; }
    // Half-open: the right and bottom edges belong to the neighbour.
    [[nodiscard]] bool contains(std::int64_t pointX, std::int64_t pointY) const;
};

// The first display that shows the point; nothing when the point lies
// outside every display (or every display is off).
[[nodiscard]] std::optional<std::size_t> areaUnderPoint(const std::vector<DisplayArea>& areas,
                                                        std::int64_t pointX, std::int64_t pointY);

// The area after turning from one rotation to another: the top-left corner
// stays, the sides swap when the turn is a quarter (90 or 270 degrees apart).
[[nodiscard]] DisplayArea rotatedArea(const DisplayArea& area, int fromDegrees, int toDegrees);

struct ScreenSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// How the desktop must change size around one display's change. The X
// server accepts a display only inside the desktop and a desktop only
// around every display, so a desktop too small for the new layout first
// grows to hold the old and the new layout, the display changes, and then
// the desktop shrinks to the new layout.
struct ScreenResize {
    bool needed = false; // false: the new layout fits the desktop as it is
    ScreenSize grown;    // the size to set before the change
    ScreenSize final;    // the size to set after it (never larger than grown)
};

// Nothing when the desktop would have to grow past the largest size the
// server allows: the change must then be refused before anything is set.
[[nodiscard]] std::optional<ScreenResize> planScreenResize(const std::vector<DisplayArea>& areas,
                                                           std::size_t changedIndex,
                                                           const DisplayArea& changedArea, ScreenSize current,
                                                           ScreenSize minimum, ScreenSize maximum);

} // namespace tav
