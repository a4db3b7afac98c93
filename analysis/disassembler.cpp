/*
 * Turns machine code into text through Capstone and works out from an ELF header which
 * architecture to pick. Disassembler::open gets the library's arch and mode from capstoneMode,
 * opens a handle and stores it as a plain std::size_t; disassemble uses that handle on each call
 * and the destructor closes it. The lookups by word and by enumerator, and elfArchitecture, need
 * no handle.
 */
#include "analysis/disassembler.h"

#include <capstone/capstone.h>

namespace tav {

namespace {

struct CapstoneMode {
    cs_arch arch;
    // An integer, not a cs_mode, because several flags are ORed together below; open casts the
    // result back.
    int mode;
};

CapstoneMode capstoneMode(Architecture architecture) {
    switch (architecture) {
    case Architecture::X86_64:
        return {CS_ARCH_X86, CS_MODE_64};
    case Architecture::X86:
        return {CS_ARCH_X86, CS_MODE_32};
    case Architecture::AArch64:
        return {CS_ARCH_ARM64, CS_MODE_LITTLE_ENDIAN};
    case Architecture::Arm:
        return {CS_ARCH_ARM, CS_MODE_ARM};
    case Architecture::Thumb:
        return {CS_ARCH_ARM, CS_MODE_THUMB};
    case Architecture::Mips:
        return {CS_ARCH_MIPS, CS_MODE_MIPS32 | CS_MODE_BIG_ENDIAN};
    case Architecture::MipsLittle:
        // Little-endian is Capstone's default, so leaving out CS_MODE_BIG_ENDIAN is what selects
        // it.
        return {CS_ARCH_MIPS, CS_MODE_MIPS32};
    case Architecture::Mips64:
        return {CS_ARCH_MIPS, CS_MODE_MIPS64 | CS_MODE_BIG_ENDIAN};
    case Architecture::Mips64Little:
        return {CS_ARCH_MIPS, CS_MODE_MIPS64};
    case Architecture::PowerPc:
        return {CS_ARCH_PPC, CS_MODE_32 | CS_MODE_BIG_ENDIAN};
    case Architecture::PowerPc64:
        return {CS_ARCH_PPC, CS_MODE_64 | CS_MODE_BIG_ENDIAN};
    case Architecture::PowerPc64Little:
        return {CS_ARCH_PPC, CS_MODE_64};
    }
    // Reached only by a value outside the enumeration, as each enumerator has its case above.
    return {CS_ARCH_X86, CS_MODE_64};
}

// The ELF header's fields (the System V ABI's e_ident and e_machine).
constexpr std::size_t ELF_CLASS = 4;
constexpr std::size_t ELF_DATA = 5;
// A two-byte field at 18 and 19, which is why ELF_HEADER_BYTES is 20.
constexpr std::size_t ELF_MACHINE = 18;
constexpr Byte ELF_CLASS_64 = 2;
constexpr Byte ELF_DATA_BIG = 2;
constexpr unsigned MACHINE_X86 = 3;
constexpr unsigned MACHINE_MIPS = 8;
constexpr unsigned MACHINE_PPC = 20;
constexpr unsigned MACHINE_PPC64 = 21;
constexpr unsigned MACHINE_ARM = 40;
constexpr unsigned MACHINE_X86_64 = 62;
constexpr unsigned MACHINE_AARCH64 = 183;

csh capstoneHandle(std::size_t handle) {
    return static_cast<csh>(handle);
}

} // namespace

std::optional<Architecture> architectureNamed(std::string_view word) {
    for (const ArchitectureInfo& info : ARCHITECTURES) {
        if (info.word == word) {
            return info.architecture;
        }
    }
    return std::nullopt;
}

const ArchitectureInfo& architectureInfo(Architecture architecture) {
    // The enumerator's value is the index, so ARCHITECTURES must keep the order of the enum; an
    // entry added to one goes in the same place in the other.
    return ARCHITECTURES[static_cast<std::size_t>(architecture)];
}

std::optional<Architecture> elfArchitecture(const Byte* bytes, std::size_t count) {
    // The length is tested first, and it covers the reads up to byte 19 below as well as the
    // magic.
    if (count < ELF_HEADER_BYTES || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' ||
        bytes[3] != 'F') {
        return std::nullopt;
    }
    const bool wide = bytes[ELF_CLASS] == ELF_CLASS_64;
    const bool big = bytes[ELF_DATA] == ELF_DATA_BIG;
    // The header's own byte order applies to this field: 00 3E in a big-endian header and 3E 00 in
    // a little-endian one both give 62.
    const unsigned machine = big ? (unsigned{bytes[ELF_MACHINE]} << 8) | bytes[ELF_MACHINE + 1]
                                 : (unsigned{bytes[ELF_MACHINE + 1]} << 8) | bytes[ELF_MACHINE];
    switch (machine) {
    case MACHINE_X86:
        return Architecture::X86;
    case MACHINE_X86_64:
        return Architecture::X86_64;
    case MACHINE_AARCH64:
        return Architecture::AArch64;
    case MACHINE_ARM:
        return Architecture::Arm;
    case MACHINE_MIPS:
        // MIPS has one machine number for both widths, so the class byte decides; PowerPC has a
        // number for each.
        if (wide) {
            return big ? Architecture::Mips64 : Architecture::Mips64Little;
        }
        return big ? Architecture::Mips : Architecture::MipsLittle;
    case MACHINE_PPC:
        return Architecture::PowerPc;
    case MACHINE_PPC64:
        return big ? Architecture::PowerPc64 : Architecture::PowerPc64Little;
    default:
        return std::nullopt;
    }
}

std::unique_ptr<Disassembler> Disassembler::open(Architecture architecture, std::string& error) {
    const CapstoneMode mode = capstoneMode(architecture);
    csh handle = 0;
    const cs_err opened = cs_open(mode.arch, static_cast<cs_mode>(mode.mode), &handle);
    if (opened != CS_ERR_OK) {
        error = cs_strerror(opened);
        return nullptr;
    }
    // Data among the code is shown as ".byte" and passed over, so one bad
    // byte does not end the listing.
    cs_option(handle, CS_OPT_SKIPDATA, CS_OPT_ON);
    // The constructor is private, so std::make_unique could not call it. From here the object owns
    // the handle.
    return std::unique_ptr<Disassembler>(new Disassembler(static_cast<std::size_t>(handle)));
}

Disassembler::~Disassembler() {
    // cs_close takes the handle's address and clears what it points to, hence a local copy.
    csh handle = capstoneHandle(handle_);
    cs_close(&handle);
}

std::vector<Instruction> Disassembler::disassemble(const Byte* bytes, std::size_t count, Address address,
                                                   std::size_t limit) const {
    std::vector<Instruction> result;
    const csh handle = capstoneHandle(handle_);
    cs_insn* insn = cs_malloc(handle);
    if (insn == nullptr) {
        return result;
    }
    const std::uint8_t* code = bytes;
    std::size_t left = count;
    std::uint64_t at = address;
    // Each call moves code and at forward and lowers left: a 3-byte instruction at 0x1000 leaves
    // at at 0x1003. The limit is tested first, so a limit of 0 decodes nothing.
    while (result.size() < limit && cs_disasm_iter(handle, &code, &left, &at, insn)) {
        Instruction instruction;
        instruction.address = insn->address;
        // Copied out because the next call overwrites insn.
        instruction.bytes.assign(insn->bytes, insn->bytes + insn->size);
        instruction.text = insn->mnemonic;
        // An instruction without operands, such as "ret", gets no trailing space.
        if (insn->op_str[0] != '\0') {
            instruction.text += ' ';
            instruction.text += insn->op_str;
        }
        result.push_back(std::move(instruction));
    }
    cs_free(insn, 1);
    return result;
}

} // namespace tav
