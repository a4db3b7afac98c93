// The status row of an ELF file names the section at the selection, read
// from the file's own section headers; a placed file names it at its
// address. The files are written out here, header by header.

#include "tests/batch/batch_run.h"
#include "tests/support/elf_bytes.h"
#include "tests/support/temporary_folder.h"

#include <elf.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tav::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Value> void put(Bytes& bytes, std::size_t offset, const Value& value) {
    putBytes(bytes, offset, value);
}

// A 64-bit little-endian ELF file of 0x280 bytes: .text at 0x80 (0x10
// bytes), .data at 0x90 (0x20), a .bss that occupies no bytes of the file
// at 0xA0, and the names in .shstrtab at 0x100; the table of five at 0x140.
Bytes smallElf() {
    Bytes file(0x200, 0);
    Elf64_Ehdr header = elf64Header(ET_DYN);
    header.e_shoff = 0x140;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 5;
    header.e_shstrndx = 4;
    put(file, 0, header);
    const char names[] = "\0.text\0.data\0.bss\0.shstrtab";
    std::memcpy(file.data() + 0x100, names, sizeof names);
    auto section = [](Elf64_Word name, Elf64_Word type, Elf64_Off offset, Elf64_Xword size) {
        Elf64_Shdr entry{};
        entry.sh_name = name;
        entry.sh_type = type;
        entry.sh_offset = offset;
        entry.sh_size = size;
        return entry;
    };
    put(file, 0x140 + 1 * sizeof(Elf64_Shdr), section(1, SHT_PROGBITS, 0x80, 0x10));
    put(file, 0x140 + 2 * sizeof(Elf64_Shdr), section(7, SHT_PROGBITS, 0x90, 0x20));
    put(file, 0x140 + 3 * sizeof(Elf64_Shdr), section(13, SHT_NOBITS, 0xA0, 0x1000));
    put(file, 0x140 + 4 * sizeof(Elf64_Shdr), section(18, SHT_STRTAB, 0x100, sizeof names));
    return file;
}

class BatchSectionsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

TEST_F(BatchSectionsTest, StatusNamesTheSectionAtTheSelection) {
    const std::string elf = folder.writeFile("small.so", smallElf());
    const BatchRun run = runScript(
        "select 0x85\nstatus\nselect 0xAF\nstatus\nselect 0xB0\nstatus\nselect 0x10\nstatus\n", {elf});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0085\t640 B\t0h\t.text\n"
                       "00AF\t640 B\t0h\t.data\n"
                       "00B0\t640 B\t0h\n"
                       "0010\t640 B\t3h\n");
}

TEST_F(BatchSectionsTest, APlacedFileNamesTheSectionAtItsAddress) {
    const std::string elf = folder.writeFile("small.so", smallElf());
    const BatchRun run = runScript("open " + elf + " AT 0x7F0000000000\nselect 0x7F0000000090\nstatus\n", {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "7F0000000090\t640 B\t0h\t.data\n");
}

TEST_F(BatchSectionsTest, AFileThatIsNotElfOrWhoseTableLiesNamesNone) {
    Bytes lying = smallElf();
    Elf64_Ehdr header{};
    std::memcpy(&header, lying.data(), sizeof header);
    header.e_shoff = 0x200; // the table would run past the end of the file
    put(lying, 0, header);
    const std::string bad = folder.writeFile("lying.so", lying);
    const std::string plain = folder.writeFile("plain.bin", Bytes(0x280, 0));
    for (const std::string& file : {bad, plain}) {
        SCOPED_TRACE(file);
        const BatchRun run = runScript("select 0x85\nstatus\n", {file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "0085\t640 B\t0h\n");
    }
}

} // namespace
} // namespace tav::test
