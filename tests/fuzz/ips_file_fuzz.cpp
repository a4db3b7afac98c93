// Feeds arbitrary bytes to the IPS reader: it must end, never read past the
// data, and a file it accepts must say no more than the data holds.

#include "patches/ips_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Half the inputs get a valid header, so the records are reached.
    std::basic_string<std::uint8_t> file(data, size);
    if (size > 0 && data[0] % 2 == 0) {
        const char* header = data[0] % 4 == 0 ? "PATCH" : "IPS32";
        file.replace(0, std::min<std::size_t>(size, 5), reinterpret_cast<const std::uint8_t*>(header), 5);
    }
    std::string error;
    const auto patch = tav::decodeIps(file.data(), file.size(), error);
    if (!patch) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    // Each record costs at least its header in the file, and its bytes
    // either as literal bytes or as a run of at most 65535.
    std::size_t recordBytes = 0;
    for (const tav::IpsRecord& record : patch->records) {
        if (record.bytes.empty() || record.bytes.size() > 0xFFFF) {
            std::abort();
        }
        recordBytes += 5;
    }
    if (recordBytes > file.size()) {
        std::abort();
    }
    return 0;
}
