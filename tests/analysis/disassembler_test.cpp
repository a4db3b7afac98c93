// Instructions through Capstone: their starts against objdump's over the
// real code of a program, known encodings, data passed over, and the
// architecture an ELF header names.

#include "analysis/disassembler.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace tav::test {
namespace {

// Checks the disassembler against an outside tool and against fixed expectations. For real code,
// objdump reports where .text lies, the bytes are cut from the program by that file offset, and
// the starts decoded from them are compared as a set of addresses with those parsed from objdump's
// listing of the same range. That test picks its architecture from the program's ELF header, so it
// also leans on the header recognition tested separately at the end. The remaining tests decode
// short byte arrays written out by hand, where the right answer is known without any tool.
struct TextSection {
    Address address = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// .text's address, file offset and size as objdump -h lists them.
std::optional<TextSection> textSection(const std::string& program) {
    const auto headers = commandOutput({"objdump", "-h", program});
    if (!headers) {
        return std::nullopt;
    }
    std::istringstream lines(*headers);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string index, name, size, vma, lma, offset;
        // A section row has at least six words, as in "13 .text 00012345 00004a20 00004a20
        // 00004a20". The flags row under it fails the extraction or the name test, so only the
        // section's own row gets through.
        if (words >> index >> name >> size >> vma >> lma >> offset && name == ".text") {
            // objdump prints these columns in hex without a prefix, hence the explicit base 16.
            // The struct's order (address, offset, size) is not the order of the columns.
            return TextSection{std::stoull(vma, nullptr, 16), std::stoull(offset, nullptr, 16),
                               std::stoull(size, nullptr, 16)};
        }
    }
    return std::nullopt;
}

// The addresses at which objdump -d starts an instruction: its lines
// "  4a20:\t05 33 0c 02 00 \tadd ..." (a line that only carries on the
// bytes of a long instruction has no second tab).
std::set<Address> objdumpStarts(const std::string& program, Address from, Address to) {
    std::set<Address> starts;
    char range[64];
    std::snprintf(range, sizeof range, "--stop-address=0x%llx", static_cast<unsigned long long>(to));
    char start[64];
    std::snprintf(start, sizeof start, "--start-address=0x%llx", static_cast<unsigned long long>(from));
    // The stop address is exclusive, so passing address + size covers exactly the section. -w and
    // --no-show-raw-insn keep each instruction on one line.
    const auto listing = commandOutput({"objdump", "-d", "--no-show-raw-insn", "-w", start, range, program});
    // A failed run gives an empty set, which the caller's minimum count then turns into a test
    // failure.
    if (!listing) {
        return starts;
    }
    std::istringstream lines(*listing);
    for (std::string line; std::getline(lines, line);) {
        // The tab after the colon tells instructions from symbol labels: "0000000000004a20
        // <name>:" ends at its colon. A line with only blanks before the colon is passed over too,
        // since stoull throws when it finds no digits.
        const auto colon = line.find(":\t");
        if (colon == std::string::npos || line.find_first_not_of(' ') == colon) {
            continue;
        }
        starts.insert(std::stoull(line.substr(0, colon), nullptr, 16));
    }
    return starts;
}

TEST(Disassembler, InstructionStartsAgreeWithObjdumpOverRealCode) {
    const std::string program = "/usr/bin/ls";
    if (!programAvailable("objdump")) {
        GTEST_SKIP() << "objdump is missing";
    }
    const auto text = textSection(program);
    ASSERT_TRUE(text);
    std::ifstream file(program, std::ios::binary);
    std::vector<Byte> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Must hold before the pointer arithmetic below, which would otherwise run past the vector. A
    // program that could not be read leaves the vector empty and stops here as well.
    ASSERT_GE(bytes.size(), text->offset + text->size);
    std::vector<Byte> header(bytes.begin(), bytes.begin() + ELF_HEADER_BYTES);
    const auto architecture = elfArchitecture(header.data(), header.size());
    ASSERT_EQ(architecture, Architecture::X86_64);

    std::string error;
    const auto disassembler = Disassembler::open(*architecture, error);
    ASSERT_TRUE(disassembler) << error;
    // The last argument limits the number of instructions. Each takes at least one byte, so the
    // section's size in bytes can never cut the listing short.
    const auto instructions =
        disassembler->disassemble(bytes.data() + text->offset, text->size, text->address, text->size);
    std::set<Address> starts;
    for (const Instruction& instruction : instructions) {
        starts.insert(instruction.address);
    }
    const std::set<Address> expected = objdumpStarts(program, text->address, text->address + text->size);
    // Guards the comparison against a listing that came back empty or was hardly parsed.
    ASSERT_GT(expected.size(), 1000u);
    std::vector<Address> differ;
    // Collects the addresses found on one side only: {0, 1, 3} against {0, 2, 3} gives {1, 2}. The
    // algorithm needs sorted input, which std::set provides, and its sorted result makes the front
    // element the lowest address where the two part ways.
    std::set_symmetric_difference(starts.begin(), starts.end(), expected.begin(), expected.end(),
                                  std::back_inserter(differ));
    EXPECT_TRUE(differ.empty()) << differ.size() << " starts differ, the first at 0x" << std::hex
                                << (differ.empty() ? 0 : differ.front());
}

TEST(Disassembler, KnownEncodingsAndDataAmongThem) {
    struct Case {
        Architecture architecture;
        std::vector<Byte> bytes;
        std::vector<std::string> texts;
    };
    // The same bytes depend on the architecture: 0x06 is data in 64-bit mode but an instruction in
    // 32-bit mode. The two PowerPC rows hold one instruction word in both byte orders, 4E 80 00 20
    // and 20 00 80 4E.
    const std::vector<Case> cases{
        {Architecture::X86_64, {0x55, 0x48, 0x89, 0xE5, 0xC3}, {"push rbp", "mov rbp, rsp", "ret"}},
        // 0x06 (push es) does not exist in 64-bit mode: data, and the
        // listing goes on after it.
        {Architecture::X86_64, {0x90, 0x06, 0xC3}, {"nop", ".byte 0x06", "ret"}},
        {Architecture::X86, {0x06, 0xC3}, {"push es", "ret"}},
        {Architecture::AArch64, {0xC0, 0x03, 0x5F, 0xD6}, {"ret"}},
        {Architecture::Arm, {0x1E, 0xFF, 0x2F, 0xE1}, {"bx lr"}},
        {Architecture::PowerPc64, {0x4E, 0x80, 0x00, 0x20}, {"blr"}},
        {Architecture::PowerPc64Little, {0x20, 0x00, 0x80, 0x4E}, {"blr"}},
        {Architecture::MipsLittle, {0x08, 0x00, 0xE0, 0x03}, {"jr $ra"}},
    };
    for (const Case& each : cases) {
        std::string error;
        const auto disassembler = Disassembler::open(each.architecture, error);
        ASSERT_TRUE(disassembler) << architectureInfo(each.architecture).word << ": " << error;
        const auto instructions =
            disassembler->disassemble(each.bytes.data(), each.bytes.size(), 0x1000, 100);
        std::vector<std::string> texts;
        for (const Instruction& instruction : instructions) {
            texts.push_back(instruction.text);
        }
        EXPECT_EQ(texts, each.texts) << architectureInfo(each.architecture).word;
        // An empty list has already failed the comparison of texts; front() on it would be
        // undefined behaviour.
        if (!instructions.empty()) {
            EXPECT_EQ(instructions.front().address, 0x1000u);
        }
    }
}

TEST(Disassembler, TheLimitAndAnInstructionCutByTheEnd) {
    std::string error;
    const auto disassembler = Disassembler::open(Architecture::X86_64, error);
    ASSERT_TRUE(disassembler);
    // Three one-byte nops at 0, 1 and 2, then 48 89, the beginning of a mov whose operand byte is
    // missing. How the cut tail is listed is left open, so the full run is only required to give
    // at least three entries.
    const std::vector<Byte> bytes{0x90, 0x90, 0x90, 0x48, 0x89};
    EXPECT_EQ(disassembler->disassemble(bytes.data(), bytes.size(), 0, 2).size(), 2u);
    const auto all = disassembler->disassemble(bytes.data(), bytes.size(), 0, 100);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[2].address, 2u);
}

// An ELF header's first twenty bytes: magic, class, byte order, version,
// padding, type and machine.
std::vector<Byte> elfHeader(Byte elfClass, Byte data, unsigned machine) {
    std::vector<Byte> header{0x7F, 'E', 'L', 'F', elfClass, data, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    // A data byte of 2 means most significant byte first, so the type's 2 moves from byte 16 to
    // byte 17 and the machine is stored high byte first. Machine 21 becomes 00 15 here and 15 00
    // in the other branch.
    if (data == 2) {
        header[16] = 0;
        header[17] = 2;
        header[18] = static_cast<Byte>(machine >> 8);
        header[19] = static_cast<Byte>(machine);
    } else {
        header[18] = static_cast<Byte>(machine);
        header[19] = static_cast<Byte>(machine >> 8);
    }
    return header;
}

TEST(Disassembler, ArchitectureFromTheElfHeader) {
    struct Case {
        std::vector<Byte> header;
        std::optional<Architecture> architecture;
    };
    // The machine number alone does not decide: 8 stands for four architectures, told apart by
    // class (1 is 32-bit, 2 is 64-bit) and byte order. The last two rows are a header that ends
    // before its machine field and twenty bytes without the magic.
    const std::vector<Case> cases{
        {elfHeader(2, 1, 62), Architecture::X86_64},
        {elfHeader(1, 1, 3), Architecture::X86},
        {elfHeader(2, 1, 183), Architecture::AArch64},
        {elfHeader(1, 1, 40), Architecture::Arm},
        {elfHeader(1, 2, 8), Architecture::Mips},
        {elfHeader(1, 1, 8), Architecture::MipsLittle},
        {elfHeader(2, 2, 8), Architecture::Mips64},
        {elfHeader(2, 1, 8), Architecture::Mips64Little},
        {elfHeader(1, 2, 20), Architecture::PowerPc},
        {elfHeader(2, 2, 21), Architecture::PowerPc64},
        {elfHeader(2, 1, 21), Architecture::PowerPc64Little},
        {elfHeader(2, 1, 243), std::nullopt}, // RISC-V: not among the choices
        {{0x7F, 'E', 'L', 'F', 2, 1}, std::nullopt},
        {std::vector<Byte>(20, 0), std::nullopt},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(elfArchitecture(each.header.data(), each.header.size()), each.architecture);
    }
    for (const ArchitectureInfo& info : ARCHITECTURES) {
        EXPECT_EQ(architectureNamed(info.word), info.architecture);
    }
}

} // namespace
} // namespace tav::test
