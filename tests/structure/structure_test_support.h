/*
 * Runs a definition over bytes in memory and hands back what the listing printed, so that tests
 * can compare text. listOver loads the definition, builds a tree over a MemoryBytes and lists it;
 * valueAt then picks single values out of the printed lines by their path.
 */
#pragma once
// Reading a definition given as text over bytes held in memory, as the
// listing prints it.

#include "structure/ksy_loader.h"
#include "structure/structure_listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tav::test {

class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::vector<Byte> bytes) : bytes_(std::move(bytes)) {}
    [[nodiscard]] Size size() const override { return bytes_.size(); }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override {
        if (address >= bytes_.size()) {
            return 0;
        }
        // The check above keeps this subtraction from wrapping. Of 5 bytes, a read of 4 at address
        // 3 copies 2 and returns 2.
        const Size count = std::min<Size>(length, bytes_.size() - address);
        std::memcpy(destination, bytes_.data() + address, static_cast<std::size_t>(count));
        return count;
    }

private:
    std::vector<Byte> bytes_;
};

struct Listing {
    std::string lines;
    std::string failure;
    std::string loadError;
};

// A definition that does not load sets only loadError; otherwise failure holds what listStructure
// returned, next to the lines printed.
inline Listing listOver(const std::string& definition, std::vector<Byte> bytes) {
    Listing result;
    const DefinitionLoad load = loadFormatDefinitionText(definition, "t.ksy");
    if (!load.loaded()) {
        result.loadError = load.error;
        return result;
    }
    const MemoryBytes source(std::move(bytes));
    StructureTree tree(load.definition, source);
    std::ostringstream out;
    result.failure = listStructure(tree, 0, out);
    result.lines = out.str();
    return result;
}

// The VALUE column of the line whose PATH is path, or "(none)".
inline std::string valueAt(const std::string& lines, const std::string& path) {
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        const auto third = line.find('\t', second + 1);
        // PATH is the text between the second and third tab. The first line that matches wins, and
        // its value runs to the end of the line, further tabs included.
        if (line.substr(second + 1, third - second - 1) == path) {
            return line.substr(third + 1);
        }
    }
    return "(none)";
}

} // namespace tav::test
