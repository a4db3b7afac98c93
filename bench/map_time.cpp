// Opens a file as the editor does and times its map from start to the last
// block, for bench/map_vs_cat.sh: prints the seconds, the blocks and their
// size, and how many blocks of each kind the map found.
//
//   build-release/bench/map_time FILE [THREADS]

#include "analysis/entropy_map.h"
#include "core/edit_buffer.h"
#include "source/source_opening.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: map_time FILE [THREADS]\n");
        return 2;
    }
    tav::EditBuffer buffer;
    if (!buffer.open(tav::openFileSource(argv[1]), argv[1])) {
        std::fprintf(stderr, "map_time: %s: %s\n", argv[1], buffer.lastError().c_str());
        return 1;
    }
    const auto begin = std::chrono::steady_clock::now();
    tav::EntropyMap map(buffer);
    map.start(argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 0);
    map.waitUntilComplete();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
    std::size_t kinds[6]{};
    for (std::size_t i = 0; i < map.blockCount(); ++i) {
        ++kinds[static_cast<std::size_t>(map.block(i).kind)];
    }
    std::printf("%.6f %zu %llu unknown=%zu zero=%zu text=%zu plain=%zu random=%zu nodata=%zu\n",
                seconds.count(), map.blockCount(), static_cast<unsigned long long>(map.blockSize()), kinds[0],
                kinds[1], kinds[2], kinds[3], kinds[4], kinds[5]);
    return kinds[0] == 0 ? 0 : 1;
}
