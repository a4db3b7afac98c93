#pragma once
// Where an ELF file's loadable segments (PT_LOAD) lie once it is loaded, as
// the kernel's loader lays them out: each at its p_vaddr, its p_filesz bytes
// from p_offset of the file, then zeros up to p_memsz. A file placed at an
// address is shown that way, so that it lines up with the module a process
// loaded from it. Addresses here count from the placement: a segment's
// p_vaddr less the page of the lowest one (0 for a library; an executable
// linked at 0x400000 placed at 0x400000 lies where it is loaded).
//
// Only what the program headers say is taken, bounded: a table that lies
// outside the file, a segment whose bytes pass the file's end or that
// overlaps another gives no layout, and the file lies flat.

#include "source/data_source.h"
#include "source/memory_map.h"
#include "source/types.h"

#include <optional>
#include <string>
#include <vector>

namespace tav {

struct ElfSegment {
    Address address = 0; // from the placement
    Size memorySize = 0;
    Address fileOffset = 0;
    Size fileSize = 0; // at most memorySize
    std::string permissions = "r--p";

    [[nodiscard]] Address end() const { return address + memorySize; }
};

class ElfLayout {
public:
    ElfLayout() = default;
    // segments in ascending order, not overlapping, none empty.
    ElfLayout(std::vector<ElfSegment> segments, Address firstPage);

    [[nodiscard]] bool empty() const { return segments_.empty(); }
    [[nodiscard]] const std::vector<ElfSegment>& segments() const { return segments_; }
    // One past the highest segment's last byte.
    [[nodiscard]] Size end() const { return segments_.empty() ? 0 : segments_.back().end(); }
    // The address the file's own headers give the byte at address (sh_addr, p_vaddr).
    [[nodiscard]] Address linkedAddress(Address address) const { return address + firstPage_; }

    // Reads up to length bytes at address as loaded: the file's bytes, zeros
    // past a segment's file part. Stops at the first address no segment
    // covers, and where the file gives fewer bytes than it should.
    [[nodiscard]] Size read(const DataSource& file, Address address, Size length, Byte* destination) const;

    // What the length bytes from address are: a run of the file's bytes
    // (inFile, from fileOffset on), or a run that is none (a segment's zeros
    // or no segment at all), up to where that changes.
    struct Piece {
        bool inFile = false;
        Address fileOffset = 0;
        Size length = 0;
    };
    [[nodiscard]] Piece pieceAt(Address address, Size length) const;

    // Where the byte at file offset offset lies, in the first segment whose
    // file part holds it, and in run how many bytes from there on follow it
    // there; nothing when no segment loads it (section headers, symbols).
    [[nodiscard]] std::optional<Address> addressOfFileOffset(Address offset, Size& run) const;

    // The segments as mappings at placement, each named name.
    [[nodiscard]] std::vector<MappedSpan> spans(Address placement, const std::string& name) const;

private:
    std::vector<ElfSegment> segments_;
    Address firstPage_ = 0;
};

// The layout of an ELF file's PT_LOAD segments; empty for a file that is
// not ELF, has none, or whose program headers are damaged.
[[nodiscard]] ElfLayout readElfLayout(const DataSource& source);

} // namespace tav
