#include "source/elf_sections.h"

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
constexpr Size LONGEST_NAME = 256;

// Reads fields of the file's byte order and width from a block of bytes.
class Fields {
public:
    Fields(const std::vector<Byte>& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    [[nodiscard]] std::uint64_t at(std::size_t offset, std::size_t width) const {
        if (offset + width > bytes_.size()) {
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t index = 0; index < width; ++index) {
            const Byte byte = bytes_[offset + (bigEndian_ ? index : width - 1 - index)];
            value = value << 8 | byte;
        }
        return value;
    }

private:
    const std::vector<Byte>& bytes_;
    bool bigEndian_;
};

[[nodiscard]] bool readExactly(const DataSource& source, Address offset, Size length,
                               std::vector<Byte>& bytes) {
    bytes.assign(static_cast<std::size_t>(length), 0);
    return source.read(offset, length, bytes.data()) >= length;
}

} // namespace

std::vector<ElfSection> readElfSections(const DataSource& source) {
    std::vector<Byte> header;
    if (!readExactly(source, 0, EI_NIDENT, header) || std::memcmp(header.data(), ELFMAG, SELFMAG) != 0) {
        return {};
    }
    const bool wide = header[EI_CLASS] == ELFCLASS64;
    const bool bigEndian = header[EI_DATA] == ELFDATA2MSB;
    if ((!wide && header[EI_CLASS] != ELFCLASS32) || (!bigEndian && header[EI_DATA] != ELFDATA2LSB)) {
        return {};
    }
    const Size headerSize = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!readExactly(source, 0, headerSize, header)) {
        return {};
    }
    const Fields file(header, bigEndian);
    const std::size_t word = wide ? 8 : 4;
    const Address tableOffset =
        file.at(wide ? offsetof(Elf64_Ehdr, e_shoff) : offsetof(Elf32_Ehdr, e_shoff), word);
    const Size entrySize =
        file.at(wide ? offsetof(Elf64_Ehdr, e_shentsize) : offsetof(Elf32_Ehdr, e_shentsize), 2);
    const Size count = file.at(wide ? offsetof(Elf64_Ehdr, e_shnum) : offsetof(Elf32_Ehdr, e_shnum), 2);
    const Size namesIndex =
        file.at(wide ? offsetof(Elf64_Ehdr, e_shstrndx) : offsetof(Elf32_Ehdr, e_shstrndx), 2);
    const Size least = wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    if (tableOffset == 0 || count == 0 || count > MOST_SECTIONS || entrySize < least ||
        entrySize > LARGEST_ENTRY || tableOffset > NOT_FOUND - count * entrySize) {
        return {};
    }
    std::vector<Byte> table;
    if (!readExactly(source, tableOffset, count * entrySize, table)) {
        return {};
    }
    const Fields entries(table, bigEndian);
    struct Entry {
        Size name;
        std::uint64_t type;
        Address offset;
        Size size;
    };
    auto entryAt = [&](Size index) {
        const std::size_t base = static_cast<std::size_t>(index * entrySize);
        if (wide) {
            return Entry{entries.at(base + offsetof(Elf64_Shdr, sh_name), 4),
                         entries.at(base + offsetof(Elf64_Shdr, sh_type), 4),
                         entries.at(base + offsetof(Elf64_Shdr, sh_offset), 8),
                         entries.at(base + offsetof(Elf64_Shdr, sh_size), 8)};
        }
        return Entry{entries.at(base + offsetof(Elf32_Shdr, sh_name), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_type), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_offset), 4),
                     entries.at(base + offsetof(Elf32_Shdr, sh_size), 4)};
    };
    std::vector<Byte> names;
    if (namesIndex < count) {
        const Entry strings = entryAt(namesIndex);
        if (strings.type == SHT_STRTAB && strings.size <= (Size{1} << 20) &&
            !readExactly(source, strings.offset, strings.size, names)) {
            names.clear();
        }
    }
    std::vector<ElfSection> sections;
    for (Size index = 0; index < count; ++index) {
        const Entry entry = entryAt(index);
        if (entry.type == SHT_NULL || entry.type == SHT_NOBITS || entry.size == 0) {
            continue;
        }
        ElfSection section{{}, entry.offset, entry.size};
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
        if (offset >= section.offset && offset - section.offset < section.size &&
            (found == nullptr || section.offset > found->offset)) {
            found = &section;
        }
    }
    return found != nullptr ? found->name : std::string();
}

} // namespace tav
