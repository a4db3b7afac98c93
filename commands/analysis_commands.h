#pragma once
// The commands that tell about the active pane's selection rather than
// change it: its digests, histogram and entropy, its bytes as source text
// (Copy As) and its instructions. The batch mode prints what they give, the
// window's panels show it. Going through a long selection is long work.

#include "analysis/copy_as.h"
#include "analysis/disassembler.h"
#include "analysis/selection_facts.h"
#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <optional>
#include <string>
#include <vector>

namespace tav {

// The facts of the active pane's selection (long work "Hashing"); none when
// cancelled.
[[nodiscard]] std::optional<SelectionFacts> selectionFacts(AppState& state, UserInterface& ui,
                                                           const std::vector<DigestAlgorithm>& algorithms,
                                                           bool histogram);

// The entropy of each block of the active pane's selection (long work
// "Measuring"); none when cancelled.
[[nodiscard]] std::optional<std::vector<BlockEntropy>>
selectionBlockEntropy(AppState& state, UserInterface& ui, Size blockSize);

// The selection's bytes in format; none when cancelled, or when the memory
// for it is lacking (said in a message then).
[[nodiscard]] std::optional<std::string> selectionTextAs(AppState& state, UserInterface& ui,
                                                         CopyFormat format);
// Edit > Copy As: that text onto the desktop's clipboard.
int copySelectionAs(AppState& state, UserInterface& ui, CopyFormat format);

// The architecture of the code at address: the one the ELF header of the
// file names (of the mapped module holding address, in a process), else
// that of this machine.
[[nodiscard]] Architecture architectureAt(const EditBuffer& buffer, Address address);

// Up to count instructions of the buffer's bytes from address on; empty
// with the reason in error when Capstone cannot read architecture.
[[nodiscard]] std::vector<Instruction> disassembleAt(const EditBuffer& buffer, Address address,
                                                     std::size_t count, Architecture architecture,
                                                     std::string& error);

} // namespace tav
