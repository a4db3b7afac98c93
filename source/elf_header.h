#pragma once
// The ELF file header as the section and segment readers both need it: its
// width and byte order, and fields read in them. A file that is not ELF
// (32 or 64 bits, either byte order) gives no header.

#include "source/data_source.h"
#include "source/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tav {

// Reads fields of the file's byte order from a block of bytes; a field that
// would pass the block's end reads as 0.
class ElfFields {
public:
    ElfFields(const std::vector<Byte>& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    [[nodiscard]] std::uint64_t at(std::size_t offset, std::size_t width) const;

private:
    const std::vector<Byte>& bytes_;
    bool bigEndian_;
};

struct ElfHeader {
    bool wide = false; // 64 bits
    bool bigEndian = false;
    std::vector<Byte> bytes; // the whole file header
};

[[nodiscard]] std::optional<ElfHeader> readElfHeader(const DataSource& source);

// Reads length bytes at offset into bytes; false unless all of them came.
[[nodiscard]] bool readElfBytes(const DataSource& source, Address offset, Size length,
                                std::vector<Byte>& bytes);

} // namespace tav
