/*
 * Turns the section header table into a list of named sections and finds the one that holds a file
 * offset or a loaded address. Reading goes from file header to table to string table, each located
 * by fields of the one before. Failing at either of the first two gives an empty list, while a
 * string table that cannot be used only leaves the names empty. The lookups work on the finished
 * list and never go back to the source.
 */
#include "source/elf_sections.h"

#include "source/elf_header.h"

#include <elf.h>

#include <algorithm>
#include <cstring>

namespace tav {

namespace {

// A table of more entries than this is taken for damage, not read.
constexpr Size MOST_SECTIONS = 4096;
// An entry is 40 or 64 bytes; one far larger is damage too, and would make
// the table's read large.
constexpr Size LARGEST_ENTRY = 256;
// A longer name is cut to this length, not dropped.
constexpr Size LONGEST_NAME = 256;

} // namespace

std::vector<ElfSection> readElfSections(const DataSource& source) {
    const std::optional<ElfHeader> elf = readElfHeader(source);
    if (!elf) {
        return {};
    }
    const bool wide = elf->wide;
    const bool bigEndian = elf->bigEndian;
    const ElfFields file(elf->bytes, bigEndian);
    const std::size_t word = wide ? 8 : 4;
    const Address tableOffset =
        file.at(wide ? offsetof(Elf64_Ehdr, e_shoff) : offsetof(Elf32_Ehdr, e_shoff), word);
    const Size entrySize =
        file.at(wide ? offsetof(Elf64_Ehdr, e_shentsize) : offsetof(Elf32_Ehdr, e_shentsize), 2);
    const Size count = file.at(wide ? offsetof(Elf64_Ehdr, e_shnum) : offsetof(Elf32_Ehdr, e_shnum), 2);
    const Size namesIndex =
        file.at(wide ? offsetof(Elf64_Ehdr, e_shstrndx) : offsetof(Elf32_Ehdr, e_shstrndx), 2);
    const Size least = wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    // With both limits the table is at most 4096 * 256 bytes, 1 MiB, so the product cannot
    // overflow, and subtracting it keeps the sum out of the comparison. The lower limit on
    // entrySize keeps the fields entryAt reads inside their own entry.
    if (tableOffset == 0 || count == 0 || count > MOST_SECTIONS || entrySize < least ||
        entrySize > LARGEST_ENTRY || tableOffset > NOT_FOUND - count * entrySize) {
        return {};
    }
    std::vector<Byte> table;
    if (!readElfBytes(source, tableOffset, count * entrySize, table)) {
        return {};
    }
    const ElfFields entries(table, bigEndian);
    struct Entry {
        Size name;
        std::uint64_t type;
        std::uint64_t flags;
        Address address;
        Address offset;
        Size size;
    };
    // Steps by the file's entrySize, not by the struct's size, so entries with extra bytes at
    // their end are still found.
    auto entryAt = [&](Size index) {
        const std::size_t base = static_cast<std::size_t>(index * entrySize);
        if (wide) {
            return Entry{entries.at(base + offsetof(Elf64_Shdr, sh_name), 4),
                         entries.at(base + offsetof(Elf64_Shdr, sh_type), 4),
                         entries.at(base + offsetof(Elf64_Shdr, sh_flags), 8),
                         entries.at(base + offsetof(Elf64_Shdr, sh_addr), 8),
                         entries.at(base + offsetof(Elf64_Shdr, sh_offset), 8),
                         entries.at(base + offsetof(Elf64_Shdr, sh_size), 8)};
        }
        return Entry{entries.at(base + offsetof(Elf32_Shdr, sh_name), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_type), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_flags), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_addr), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_offset), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_size), 4)};
    };
    std::vector<Byte> names;
    if (namesIndex < count) {
        const Entry strings = entryAt(namesIndex);
        // A string table over 1 MiB is not read. A short read leaves zeros in the buffer, which
        // would pass for cut or empty names, so it is cleared.
        if (strings.type == SHT_STRTAB && strings.size <= (Size{1} << 20) &&
            !readElfBytes(source, strings.offset, strings.size, names)) {
            names.clear();
        }
    }
    std::vector<ElfSection> sections;
    for (Size index = 0; index < count; ++index) {
        const Entry entry = entryAt(index);
        if (entry.type == SHT_NULL || entry.size == 0) {
            continue;
        }
        const bool inFile = entry.type != SHT_NOBITS;
        const bool loaded = (entry.flags & SHF_ALLOC) != 0;
        if (!inFile && !loaded) {
            continue;
        }
        ElfSection section{{}, entry.offset, entry.size, entry.address, inFile, loaded};
        // The bounds test covers a name offset past the table as well as a last name without its
        // terminating zero.
        for (Size at = entry.name; at < names.size() && names[at] != 0 && section.name.size() < LONGEST_NAME;
             ++at) {
            section.name.push_back(static_cast<char>(names[at]));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

std::string elfSectionAt(const std::vector<ElfSection>& sections, Address offset) {
    const ElfSection* found = nullptr;
    for (const ElfSection& section : sections) {
        // Comparing the distance from the start avoids forming offset + size, which could wrap.
        // With sections at 0x100 (size 0x100) and 0x180 (size 0x10), offset 0x184 gives the
        // second; of two with equal starts the earlier in the list stays.
        if (section.inFile && offset >= section.offset && offset - section.offset < section.size &&
            (found == nullptr || section.offset > found->offset)) {
            found = &section;
        }
    }
    return found != nullptr ? found->name : std::string();
}

std::string elfSectionAtAddress(const std::vector<ElfSection>& sections, Address address) {
    const ElfSection* found = nullptr;
    for (const ElfSection& section : sections) {
        // Tests loaded, not inFile: a section that is not loaded may carry address 0 and would
        // otherwise claim low addresses.
        if (section.loaded && address >= section.address && address - section.address < section.size &&
            (found == nullptr || section.address > found->address)) {
            found = &section;
        }
    }
    return found != nullptr ? found->name : std::string();
}

} // namespace tav
