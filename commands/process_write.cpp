/*
 * Asks before patches are written into a live process and reports the write afterwards. Consent is
 * kept per program name in two places, the running session's list and the state file, and a name
 * found in either skips the question. Both steps say nothing when the user interface does not ask
 * before process writes.
 */
#include "commands/process_write.h"

#include "patches/patched_ranges.h"
#include "settings/state_file.h"
#include "commands/pane_operations.h"

namespace tav {

namespace {

std::string bytesText(Size count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string programName(const BufferPane& pane) {
    return fileNamePart(pane.displayName(true));
}

// Whether names (as the state file holds them) lists name.
bool listsName(const std::string& names, const std::string& name) {
    // The '/' is part of the comparison, so only whole names match: in "python3/vim/" the name
    // "vim" is found at offset 8, while "python" does not match "python3/". Text after the last
    // '/' is ignored.
    const std::string entry = name + '/';
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = names.find('/', at);
        if (end == std::string::npos) {
            break;
        }
        if (names.compare(at, end + 1 - at, entry) == 0) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

} // namespace

std::string processLabel(const BufferPane& pane) {
    return programName(pane) + " (" + std::to_string(pane.processId()) + ")";
}

Size patchedByteCount(const BufferPane& pane) {
    Size count = 0;
    // Counts the bytes of the ranges, not of the patches, so a byte patched twice counts once.
    for (const AddressRange& range : patchedRanges(pane.patches())) {
        count += range.length;
    }
    return count;
}

bool confirmProcessWrite(AppState& state, UserInterface& ui, const BufferPane& pane, Size byteCount) {
    if (!ui.asksBeforeWritingProcesses()) {
        return true;
    }
    const std::string name = programName(pane);
    // Read afresh for each question; without a state file only the session's list counts.
    const std::string unasked =
        state.stateFilePath.empty()
            ? std::string()
            : readStateFile(state.stateFilePath).value(UNASKED_PROCESS_WRITES_KEY).value_or(std::string());
    if (listsName(state.unaskedProcessWrites, name) || listsName(unasked, name)) {
        return true;
    }
    bool dontAskAgain = false;
    const MessageRequest question{"Write " + std::to_string(byteCount) + " patched " +
                                      (byteCount == 1 ? "byte" : "bytes") + " into process " +
                                      processLabel(pane) + "?",
                                  "", MessageButtons::YesNo, MessageIcon::Question};
    if (ui.showMessageWithCheckBox(question, "Don't ask again for this process", dontAskAgain) !=
        MessageAnswer::Yes) {
        return false;
    }
    // Only a Yes is remembered: a No with the box ticked would otherwise
    // make every later save go ahead unasked.
    if (dontAskAgain && !name.empty() && name.find('/') == std::string::npos) {
        state.unaskedProcessWrites += name + '/';
        if (!state.stateFilePath.empty()) {
            // Appends to the list just read from the file, not to the session's. A failed store is
            // ignored: the session's list still holds the name.
            static_cast<void>(
                storeStateValue(state.stateFilePath, UNASKED_PROCESS_WRITES_KEY, unasked + name + '/'));
        }
    }
    return true;
}

void reportProcessWrite(UserInterface& ui, const BufferPane& pane, Size byteCount) {
    if (!ui.asksBeforeWritingProcesses()) {
        return;
    }
    ui.showMessage({"Wrote " + bytesText(byteCount) + " into process " + processLabel(pane) + ".", "",
                    MessageButtons::Ok, MessageIcon::Information});
}

} // namespace tav
