#pragma once
// Machine code read as instructions, through Capstone: the architectures
// Debian's Capstone offers that users of a desktop hex editor meet, which
// one an ELF header names, and a disassembler for one of them.

#include "source/types.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

enum class Architecture {
    X86_64,
    X86,
    AArch64,
    Arm,
    Thumb,
    Mips,
    MipsLittle,
    Mips64,
    Mips64Little,
    PowerPc,
    PowerPc64,
    PowerPc64Little,
};

struct ArchitectureInfo {
    Architecture architecture;
    // The batch word ("x86-64") and the panel's choice ("x86-64").
    std::string_view word;
    std::string_view label;
};

inline constexpr std::array<ArchitectureInfo, 12> ARCHITECTURES{{
    {Architecture::X86_64, "x86-64", "x86-64"},
    {Architecture::X86, "x86", "x86 (32-bit)"},
    {Architecture::AArch64, "aarch64", "AArch64"},
    {Architecture::Arm, "arm", "ARM"},
    {Architecture::Thumb, "thumb", "ARM Thumb"},
    {Architecture::Mips, "mips", "MIPS (big-endian)"},
    {Architecture::MipsLittle, "mipsel", "MIPS (little-endian)"},
    {Architecture::Mips64, "mips64", "MIPS64 (big-endian)"},
    {Architecture::Mips64Little, "mips64el", "MIPS64 (little-endian)"},
    {Architecture::PowerPc, "ppc", "PowerPC"},
    {Architecture::PowerPc64, "ppc64", "PowerPC 64 (big-endian)"},
    {Architecture::PowerPc64Little, "ppc64le", "PowerPC 64 (little-endian)"},
}};

[[nodiscard]] std::optional<Architecture> architectureNamed(std::string_view word);
[[nodiscard]] const ArchitectureInfo& architectureInfo(Architecture architecture);

// The first bytes an ELF header needs to name its machine.
inline constexpr std::size_t ELF_HEADER_BYTES = 20;
// The architecture the ELF header at bytes names (its class, byte order and
// machine), or none when bytes do not start an ELF header of one of them.
[[nodiscard]] std::optional<Architecture> elfArchitecture(const Byte* bytes, std::size_t count);

struct Instruction {
    Address address = 0;
    std::vector<Byte> bytes;
    // Mnemonic and operands as Capstone writes them ("mov rbp, rsp"); bytes
    // that are no instruction read ".byte 0x..".
    std::string text;
};

class Disassembler {
public:
    // A disassembler for architecture; nothing, with Capstone's reason in
    // error, when the library cannot make one.
    [[nodiscard]] static std::unique_ptr<Disassembler> open(Architecture architecture, std::string& error);
    ~Disassembler();
    Disassembler(const Disassembler&) = delete;
    Disassembler& operator=(const Disassembler&) = delete;

    // Up to limit instructions from bytes[0, count), the first at address.
    // Bytes that decode as no instruction are passed over as data (one
    // byte, or one instruction's width where every instruction has the same
    // one), so the listing goes on after them. It stops short when an
    // instruction would need bytes beyond count.
    [[nodiscard]] std::vector<Instruction> disassemble(const Byte* bytes, std::size_t count, Address address,
                                                       std::size_t limit) const;

private:
    explicit Disassembler(std::size_t handle) : handle_(handle) {}
    std::size_t handle_;
};

// The longest instruction of any of the architectures, in bytes: enough to
// read for one more instruction.
inline constexpr std::size_t LONGEST_INSTRUCTION = 16;

} // namespace tav
