/*
 * Builds a picture of a loaded file from its program headers and translates between addresses in
 * it and offsets in the file. readElfLayout does the checking once: it filters, sorts and rebases
 * the segments and returns an empty layout if one does not fit. The methods of ElfLayout rely on
 * that order and on the segments not overlapping. The layout keeps no source, so read must be
 * given the file the layout was made from.
 */
#include "source/elf_segments.h"

#include "source/elf_header.h"

#include <elf.h>

#include <algorithm>

namespace tav {

namespace {

// A table of more entries than this is taken for damage, not read (PN_XNUM
// included: its count lies elsewhere).
constexpr Size MOST_SEGMENTS = 4096;
// Bounds the table read to 4096 * 256 bytes, 1 MiB; a real entry takes 32 or 56.
constexpr Size LARGEST_ENTRY = 256;
// The loader maps whole pages: the lowest segment's page lies at the base.
constexpr Address PAGE_SIZE = 0x1000;

// Uses the form of a process's memory map, so PF_R with PF_X gives "r-xp"; the last letter is
// always p.
std::string permissionsOf(std::uint64_t flags) {
    std::string text = "---p";
    if ((flags & PF_R) != 0) {
        text[0] = 'r';
    }
    if ((flags & PF_W) != 0) {
        text[1] = 'w';
    }
    if ((flags & PF_X) != 0) {
        text[2] = 'x';
    }
    return text;
}

} // namespace

ElfLayout::ElfLayout(std::vector<ElfSegment> segments, Address firstPage)
    : segments_(std::move(segments)), firstPage_(firstPage) {}

// The search finds the first segment that ends past address; the loop then runs on only while the
// next segment starts right where the last one ended. For a segment at 0x1000 with 0x200 file
// bytes and 0x300 in memory, a read of 0x400 at 0x1100 gives 0x100 bytes of the file, 0x100 zeros,
// and goes on only if another segment starts at 0x1300.
Size ElfLayout::read(const DataSource& file, Address address, Size length, Byte* destination) const {
    auto segment = std::upper_bound(segments_.begin(), segments_.end(), address,
                                    [](Address at, const ElfSegment& each) { return at < each.end(); });
    Size done = 0;
    while (done < length && segment != segments_.end() && segment->address <= address + done) {
        const Size within = address + done - segment->address;
        const Size inSegment = std::min(length - done, segment->memorySize - within);
        const Size fromFile =
            within < segment->fileSize ? std::min(inSegment, segment->fileSize - within) : 0;
        if (fromFile > 0) {
            const Size got = file.read(segment->fileOffset + within, fromFile, destination + done);
            // Returns before the fill, so bytes the file failed to give are not passed off as
            // zeros.
            if (got < fromFile) {
                return done + got;
            }
        }
        std::fill(destination + done + fromFile, destination + done + inSegment, Byte{0});
        done += inSegment;
        ++segment;
    }
    return done;
}

// The first segment that ends past address decides. For the one at 0x1000 with 0x200 file bytes
// and 0x300 in memory, address 0xF00 gives a run of 0x100 outside the file, 0x1100 one of 0x100 in
// it, and 0x1200 one of 0x100 zeros. Two neighbouring runs can both be outside the file, so a
// caller must not expect them to alternate.
ElfLayout::Piece ElfLayout::pieceAt(Address address, Size length) const {
    for (const ElfSegment& segment : segments_) {
        if (address < segment.address) {
            // Nothing until this segment's file part starts (or its zeros do).
            const Size fileStart = segment.fileSize > 0 ? segment.address : segment.end();
            return {false, 0, std::min(length, fileStart - address)};
        }
        if (address >= segment.end()) {
            continue;
        }
        const Size within = address - segment.address;
        if (within < segment.fileSize) {
            return {true, segment.fileOffset + within, std::min(length, segment.fileSize - within)};
        }
        // The zeros run to the segment's end; what follows is looked at anew.
        return {false, 0, std::min(length, segment.end() - address)};
    }
    return {false, 0, length};
}

// Segments are sorted by address, not by file offset, so this looks at them one by one. With
// fileOffset 0x400, fileSize 0x200 and address 0x1000, offset 0x450 gives 0x1050 and a run of
// 0x1B0.
std::optional<Address> ElfLayout::addressOfFileOffset(Address offset, Size& run) const {
    for (const ElfSegment& segment : segments_) {
        if (offset >= segment.fileOffset && offset - segment.fileOffset < segment.fileSize) {
            run = segment.fileSize - (offset - segment.fileOffset);
            return segment.address + (offset - segment.fileOffset);
        }
    }
    run = 0;
    return std::nullopt;
}

std::vector<MappedSpan> ElfLayout::spans(Address placement, const std::string& name) const {
    std::vector<MappedSpan> spans;
    spans.reserve(segments_.size());
    for (const ElfSegment& segment : segments_) {
        spans.push_back(
            {placement + segment.address, placement + segment.end(), name, segment.permissions, true});
    }
    return spans;
}

ElfLayout readElfLayout(const DataSource& source) {
    const std::optional<ElfHeader> elf = readElfHeader(source);
    if (!elf) {
        return {};
    }
    const bool wide = elf->wide;
    const ElfFields file(elf->bytes, elf->bigEndian);
    const Address tableOffset =
        file.at(wide ? offsetof(Elf64_Ehdr, e_phoff) : offsetof(Elf32_Ehdr, e_phoff), wide ? 8 : 4);
    const Size entrySize =
        file.at(wide ? offsetof(Elf64_Ehdr, e_phentsize) : offsetof(Elf32_Ehdr, e_phentsize), 2);
    const Size count = file.at(wide ? offsetof(Elf64_Ehdr, e_phnum) : offsetof(Elf32_Ehdr, e_phnum), 2);
    const Size least = wide ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    if (tableOffset == 0 || count == 0 || count > MOST_SEGMENTS || entrySize < least ||
        entrySize > LARGEST_ENTRY || tableOffset > NOT_FOUND - count * entrySize) {
        return {};
    }
    std::vector<Byte> table;
    if (!readElfBytes(source, tableOffset, count * entrySize, table)) {
        return {};
    }
    const ElfFields entries(table, elf->bigEndian);
    // Holds p_vaddr apart, because segment.address counts from the lowest page, known only after
    // every entry has been read.
    struct Loaded {
        Address address;
        ElfSegment segment;
    };
    std::vector<Loaded> loaded;
    // A source without a fixed length reports 0 here, so a segment with file bytes then gives an
    // empty layout.
    const Size fileLength = source.length();
    for (Size index = 0; index < count; ++index) {
        const std::size_t base = static_cast<std::size_t>(index * entrySize);
        auto field = [&](std::size_t wideOffset, std::size_t narrowOffset) {
            return entries.at(base + (wide ? wideOffset : narrowOffset), wide ? 8 : 4);
        };
        if (entries.at(base + (wide ? offsetof(Elf64_Phdr, p_type) : offsetof(Elf32_Phdr, p_type)), 4) !=
            PT_LOAD) {
            continue;
        }
        const std::uint64_t flags =
            entries.at(base + (wide ? offsetof(Elf64_Phdr, p_flags) : offsetof(Elf32_Phdr, p_flags)), 4);
        const Address virtualAddress = field(offsetof(Elf64_Phdr, p_vaddr), offsetof(Elf32_Phdr, p_vaddr));
        ElfSegment segment;
        segment.fileOffset = field(offsetof(Elf64_Phdr, p_offset), offsetof(Elf32_Phdr, p_offset));
        segment.fileSize = field(offsetof(Elf64_Phdr, p_filesz), offsetof(Elf32_Phdr, p_filesz));
        segment.memorySize = field(offsetof(Elf64_Phdr, p_memsz), offsetof(Elf32_Phdr, p_memsz));
        segment.permissions = permissionsOf(flags);
        // Skipped ahead of the checks below, so an empty segment cannot cost the file its layout,
        // and none reaches the constructor.
        if (segment.memorySize == 0) {
            continue;
        }
        // The loader refuses such a file too; shown flat, nothing is made up.
        if (segment.fileSize > segment.memorySize || segment.fileOffset > fileLength ||
            segment.fileSize > fileLength - segment.fileOffset ||
            !fitsInAddressSpace(virtualAddress, segment.memorySize)) {
            return {};
        }
        loaded.push_back({virtualAddress, std::move(segment)});
    }
    if (loaded.empty()) {
        return {};
    }
    // Sorting here gives read's binary search its order and lets the overlap test below look only
    // at the segment before.
    std::sort(loaded.begin(), loaded.end(),
              [](const Loaded& one, const Loaded& other) { return one.address < other.address; });
    // Rounds down to a page: a lowest address of 0x400318 gives 0x400000, and that segment then
    // starts at 0x318 from the placement.
    const Address firstPage = loaded.front().address / PAGE_SIZE * PAGE_SIZE;
    std::vector<ElfSegment> segments;
    for (Loaded& each : loaded) {
        each.segment.address = each.address - firstPage;
        // Touching segments pass, since end() is one past the last byte; only a start below it
        // counts as overlap.
        if (!segments.empty() && each.segment.address < segments.back().end()) {
            return {};
        }
        segments.push_back(std::move(each.segment));
    }
    return ElfLayout(std::move(segments), firstPage);
}

} // namespace tav
