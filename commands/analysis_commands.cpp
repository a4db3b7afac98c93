/*
 * Answers questions about the active pane's selection and about the machine code in a buffer. The
 * selection functions share one shape: they note the selection's start and length, hand
 * runLongWork a callback, and give up a partly filled result when it reports Cancelled. The
 * callback writes by reference into locals of the function that made it, so those are read only
 * after runLongWork has returned. The instruction functions run directly instead: architectureAt
 * looks for an ELF header, and disassembleAt decodes with whatever architecture its caller passes.
 */
#include "commands/analysis_commands.h"

#include "commands/long_work.h"
#include "commands/selection_work.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace tav {

std::optional<SelectionFacts> selectionFacts(AppState& state, UserInterface& ui,
                                             const std::vector<DigestAlgorithm>& algorithms, bool histogram) {
    // Bound once, so the callback keeps reading this pane whatever activePane points to later.
    const BufferPane& pane = *state.activePane;
    const Address start = pane.view().selection.start();
    const Size length = pane.view().selection.length();
    SelectionFacts facts;
    const LongWork work{"Hashing", length, [&](WorkProgress& progress) {
                            return measureSelection(pane, start, length, algorithms, histogram, progress,
                                                    facts);
                        }};
    if (runLongWork(state, ui, work) == WorkOutcome::Cancelled) {
        return std::nullopt;
    }
    return facts;
}

std::optional<std::vector<BlockEntropy>> selectionBlockEntropy(AppState& state, UserInterface& ui,
                                                               Size blockSize) {
    const BufferPane& pane = *state.activePane;
    const Address start = pane.view().selection.start();
    const Size length = pane.view().selection.length();
    std::vector<BlockEntropy> blocks;
    const LongWork work{"Measuring", length, [&](WorkProgress& progress) {
                            return measureBlockEntropy(pane, start, length, blockSize, progress, blocks);
                        }};
    if (runLongWork(state, ui, work) == WorkOutcome::Cancelled) {
        return std::nullopt;
    }
    return blocks;
}

std::optional<std::string> selectionTextAs(AppState& state, UserInterface& ui, CopyFormat format) {
    const BufferPane& pane = *state.activePane;
    const Address start = pane.view().selection.start();
    const Size length = pane.view().selection.length();
    WorkBytes bytes;
    const LongWork reading{"Copying", length, [&](WorkProgress& progress) {
                               return readShownBytes(pane, start, length, progress, bytes);
                           }};
    if (runLongWork(state, ui, reading) == WorkOutcome::Cancelled) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    // Two failures end in the one message below: no bytes were read into memory, or copyAsText
    // gave no text. ENOMEM is passed as a constant, so errno plays no part.
    if (bytes) {
        text = copyAsText(format, bytes->data(), bytes->size());
    }
    if (!text) {
        ui.showMessage(
            {"Cannot copy the data!", std::strerror(ENOMEM), MessageButtons::Ok, MessageIcon::Error});
    }
    return text;
}

// The result is 1 even when there was no text; the clipboard is left alone then.
int copySelectionAs(AppState& state, UserInterface& ui, CopyFormat format) {
    if (const auto text = selectionTextAs(state, ui, format)) {
        ui.putTextOnDesktopClipboard(*text);
    }
    return 1;
}

namespace {

// Chosen by the preprocessor, so it names the target of the build: a 32-bit x86 build gives X86 on
// a 64-bit system too. Targets not listed take the last branch.
Architecture machineArchitecture() {
#if defined(__aarch64__)
    return Architecture::AArch64;
#elif defined(__i386__)
    return Architecture::X86;
#elif defined(__arm__)
    return Architecture::Arm;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return Architecture::PowerPc64Little;
#else
    return Architecture::X86_64;
#endif
}

// Where the header of the code at address lies: the start of the data for a
// file; in a process, the first mapping of the module holding address
// (its mappings of one file follow each other, the header in the first).
Address headerAddress(const EditBuffer& buffer, Address address) {
    const MemoryMap* const map = buffer.memoryMap();
    if (map == nullptr) {
        return buffer.baseAddress;
    }
    const auto& spans = map->spans();
    const auto holding = std::find_if(spans.begin(), spans.end(),
                                      [&](const MappedSpan& span) { return span.contains(address); });
    if (holding == spans.end()) {
        // No mapping holds address, so there is no module to walk back through and the bytes at
        // address itself are tried as the header.
        return address;
    }
    auto first = holding;
    // The test against begin must come before std::prev. Nameless mappings are not joined, since
    // an empty name says nothing of a shared file. With spans "a" at 0x1000, "a" at 0x2000 and a
    // nameless one at 0x3000, address 0x2010 gives 0x1000 and 0x3010 gives 0x3000.
    while (first != spans.begin() && !holding->name.empty() && std::prev(first)->name == holding->name) {
        --first;
    }
    return first->start;
}

} // namespace

Architecture architectureAt(const EditBuffer& buffer, Address address) {
    std::array<Byte, ELF_HEADER_BYTES> header{};
    const Size count = buffer.read(headerAddress(buffer, address), header.size(), header.data());
    return elfArchitecture(header.data(), static_cast<std::size_t>(std::min<Size>(count, header.size())))
        .value_or(machineArchitecture());
}

std::vector<Instruction> disassembleAt(const EditBuffer& buffer, Address address, std::size_t count,
                                       Architecture architecture, std::string& error) {
    const auto disassembler = Disassembler::open(architecture, error);
    if (!disassembler) {
        return {};
    }
    // Room for count instructions of the greatest length; shorter ones leave bytes over, so count
    // is passed to disassemble as well. Near the end of the data got is smaller and fewer
    // instructions may come back.
    std::vector<Byte> bytes(count * LONGEST_INSTRUCTION);
    const Size got = std::min<Size>(buffer.read(address, bytes.size(), bytes.data()), bytes.size());
    return disassembler->disassemble(bytes.data(), static_cast<std::size_t>(got), address, count);
}

} // namespace tav
