/*
 * Loads the file header in two reads: first the identification bytes, which settle width and byte
 * order, then the whole header at the size that width implies. Later fields are decoded through
 * ElfFields in that byte order.
 */
#include "source/elf_header.h"

#include <elf.h>

#include <cstring>

namespace tav {

std::uint64_t ElfFields::at(std::size_t offset, std::size_t width) const {
    if (offset + width > bytes_.size()) {
        return 0;
    }
    // Takes the most significant byte first: the little-endian bytes 34 12 are visited at index 1,
    // then 0, and give 0x1234.
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index) {
        const Byte byte = bytes_[offset + (bigEndian_ ? index : width - 1 - index)];
        value = value << 8 | byte;
    }
    return value;
}

bool readElfBytes(const DataSource& source, Address offset, Size length, std::vector<Byte>& bytes) {
    // The whole block is allocated before the read, so callers bound length first; after a short
    // read the rest stays zero.
    bytes.assign(static_cast<std::size_t>(length), 0);
    return source.read(offset, length, bytes.data()) >= length;
}

std::optional<ElfHeader> readElfHeader(const DataSource& source) {
    ElfHeader header;
    if (!readElfBytes(source, 0, EI_NIDENT, header.bytes) ||
        std::memcmp(header.bytes.data(), ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    header.wide = header.bytes[EI_CLASS] == ELFCLASS64;
    header.bigEndian = header.bytes[EI_DATA] == ELFDATA2MSB;
    if ((!header.wide && header.bytes[EI_CLASS] != ELFCLASS32) ||
        (!header.bigEndian && header.bytes[EI_DATA] != ELFDATA2LSB)) {
        return std::nullopt;
    }
    const Size headerSize = header.wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!readElfBytes(source, 0, headerSize, header.bytes)) {
        return std::nullopt;
    }
    return header;
}

} // namespace tav
