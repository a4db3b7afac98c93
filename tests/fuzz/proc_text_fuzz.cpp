// Feeds arbitrary text to the readers of /proc/PID/maps, stat, status and
// cmdline, and the maps it accepts to the memory map: each must end, and
// the map's spans must come out ascending and apart, as it promises.

#include "source/memory_map.h"
#include "source/proc_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = tav::parseMaps(text);
    for (const tav::MapsLine& line : lines) {
        if (line.end < line.start) {
            std::abort();
        }
    }
    static_cast<void>(tav::modulesFromMaps(lines));
    static_cast<void>(tav::heapsFromMaps(lines, 1));
    static_cast<void>(tav::memoryBaseFromMaps(lines, "/usr/bin/true"));
    const tav::MemoryMap map(tav::spansFromMaps(lines));
    tav::Address end = 0;
    for (const tav::MappedSpan& span : map.spans()) {
        if (span.start < end || span.end <= span.start) {
            std::abort();
        }
        end = span.end;
    }
    if (!map.empty() && map.linePosition(map.highestEnd()) != map.lineLength()) {
        std::abort();
    }
    static_cast<void>(tav::parseStat(text));
    static_cast<void>(tav::parseStatus(text));
    static_cast<void>(tav::firstArgument(text));
    static_cast<void>(tav::baseName(text));
    return 0;
}
