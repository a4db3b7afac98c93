#pragma once
// Pieces of small ELF files that tests write out header by header.

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tav::test {

// Copies value's bytes into bytes at offset, growing bytes to hold them.
template <typename Value>
void putBytes(std::vector<std::uint8_t>& bytes, std::size_t offset, const Value& value) {
    if (bytes.size() < offset + sizeof value) {
        bytes.resize(offset + sizeof value);
    }
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The file header of a 64-bit little-endian x86-64 ELF file of type type,
// with no tables named yet.
[[nodiscard]] inline Elf64_Ehdr elf64Header(Elf64_Half type) {
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = type;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    return header;
}

} // namespace tav::test
