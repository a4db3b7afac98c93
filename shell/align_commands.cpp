#include "shell/align_commands.h"

#include "shell/app_state.h"
#include "shell/long_work.h"
#include "shell/user_interface.h"

#include <cstdio>
#include <optional>

namespace tav {
namespace {

void appendHex(std::string& line, std::uint64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(value));
    line += digits;
}

} // namespace

bool alignPanes(AppState& state, UserInterface& ui) {
    for (const BufferPane* pane : {&state.upperPane, &state.lowerPane}) {
        if (pane->isProcess()) {
            ui.showMessage(
                {"Cannot align the panes!",
                 pane->displayName(false) +
                     " is a process: its memory neither grows nor shrinks, so nothing in it moves. "
                     "Find Next Difference compares it byte for byte.",
                 MessageButtons::Ok, MessageIcon::Warning});
            return false;
        }
    }
    std::optional<Alignment> alignment;
    LongWork work;
    work.label = "Aligning";
    work.total = state.upperPane.size + state.lowerPane.size;
    work.body = [&](WorkProgress& progress) {
        alignment = alignBuffers(state.upperPane, state.lowerPane, &progress);
        return !alignment->cancelled;
    };
    if (runLongWork(state, ui, work) == WorkOutcome::Cancelled || !alignment || alignment->cancelled) {
        return false;
    }
    state.alignment = std::move(alignment);
    return true;
}

void unalignPanes(AppState& state) {
    state.alignment.reset();
}

std::string differenceLine(const AlignedDifference& difference, Address upperBase, Address lowerBase) {
    std::string line = differenceKindName(difference.kind);
    line += '\t';
    appendHex(line, upperBase + difference.upper);
    line += '\t';
    appendHex(line, difference.upperLength);
    line += '\t';
    appendHex(line, lowerBase + difference.lower);
    line += '\t';
    appendHex(line, difference.lowerLength);
    return line;
}

} // namespace tav
