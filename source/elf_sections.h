#pragma once
// The sections an ELF file names in its section header table, read from
// the file's own bytes: the status row names the one the selection is in.
// Only what the headers say is taken; a table that lies outside the file
// or names no strings gives no sections, never a read past the data.

#include "source/data_source.h"
#include "source/types.h"

#include <string>
#include <vector>

namespace tav {

struct ElfSection {
    std::string name; // ".text", ".data"; empty where the string table has none
    Address offset = 0;
    Size size = 0;
    Address address = 0; // sh_addr: where the section lies once loaded
    bool inFile = true;  // false for SHT_NOBITS (.bss), which occupies no bytes of the file
    bool loaded = false; // SHF_ALLOC: it lies in memory once the file is loaded
};

// The sections that occupy bytes of the file or of memory once loaded (a
// .bss), not empty, in the table's order; none for a file that is not ELF
// (32 or 64 bits, either byte order) or whose table cannot be read whole.
[[nodiscard]] std::vector<ElfSection> readElfSections(const DataSource& source);

// The name of the section holding file offset offset, the one that starts
// last when several do; empty when none does.
[[nodiscard]] std::string elfSectionAt(const std::vector<ElfSection>& sections, Address offset);
// The same for a loaded section holding address (as sh_addr counts
// addresses), a .bss too.
[[nodiscard]] std::string elfSectionAtAddress(const std::vector<ElfSection>& sections, Address address);

} // namespace tav
