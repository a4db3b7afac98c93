#include "commands/status.h"

#include "commands/status_text.h"
#include "source/utf_text.h"

#include <algorithm>
#include <array>

namespace tav {

namespace {

// The highest address a pane can show: the end of its range, or its top row
// when that lies further on (a process opened at a library far above its
// executable). A process buffer starts at its load address, far above 4 GiB,
// so the offset column is sized by addresses, not by sizes alone, or it
// would show the low bytes of every address only.
Address highestShownAddress(const BufferPane& buffer) {
    const Address end = buffer.baseAddress + buffer.size;
    const Address rangeEnd = end < buffer.baseAddress ? ~Address{0} : end;
    return std::max(rangeEnd, buffer.view().topAddress);
}

// Edits that no journal keeps safe are said once, as soon as it is known:
// a message, and a note beside the status fields for as long as it holds.
void noteJournalProblem(AppState& state, UserInterface& ui) {
    const std::string problem = state.journals != nullptr ? state.journals->problem() : std::string();
    ui.setStatusNote(problem.empty() ? std::string() : "Edits are not journaled");
    if (problem.empty() || state.journalProblemShown || state.workRunning) {
        return;
    }
    state.journalProblemShown = true;
    ui.showMessage({"Edits are not being kept in a crash journal: a crash would lose them!", problem,
                    MessageButtons::Ok, MessageIcon::Error});
}

} // namespace

bool refreshStatus(AppState& state, UserInterface& ui) {
    state.settings.offsetSize =
        offsetSizeFor(highestShownAddress(state.upperPane), highestShownAddress(state.lowerPane));
    if (ui.showsStatusTexts()) {
        writeStatusTexts(state, ui);
    }
    ui.repaintPanes();
    // A hidden inspector costs nothing: it is not even asked.
    if (state.inspectorShown) {
        ui.refreshInspector();
    }
    if (state.structureShown) {
        ui.refreshStructure();
    }
    if (state.mapShown || state.selectionPanelShown || state.disassemblyPanelShown || state.resultsShown ||
        state.differencesPanelShown) {
        ui.refreshViews();
    }
    noteJournalProblem(state, ui);
    return true;
}

void writeStatusTexts(const AppState& state, UserInterface& ui) {
    const BufferPane& active = *state.activePane;
    const Size selectionLength = active.view().selection.length();
    std::array<Byte, 4> valueBytes{};
    const Size valueCount =
        active.read(active.view().selection.start(), valueByteCount(selectionLength), valueBytes.data());
    const MemoryMap* map = active.memoryMap();
    // A process's range runs from its lowest mapping to its highest, most
    // of it gaps: its size is the bytes it has mapped. A file placed by its
    // segments keeps its own size.
    const Size shownSize = map != nullptr && active.isProcess() ? map->mappedBytes() : active.size;
    const StatusTexts texts = composeStatus(active.view().selection.start(), selectionLength, shownSize,
                                            valueBytes.data(), valueCount, state.settings.baseNumber);
    ui.setStatusTexts(utf16ToUtf8(texts.position), utf16ToUtf8(texts.size), utf16ToUtf8(texts.value));
    ui.setTypingMode(active.inserts() ? "INS" : "OVR");
    // A process names its mapping, an ELF file the section at the selection;
    // a file placed by its segments names both, the segment as a mapping.
    std::string where =
        map != nullptr ? mappingText(map->spanAt(active.view().selection.start())) : std::string();
    if (const std::string section = active.sectionAt(active.view().selection.start()); !section.empty()) {
        where += where.empty() ? section : " " + section;
    }
    ui.setMappingText(where);
}

void showStatusLegends(UserInterface& ui) {
    ui.setStatusTexts("UP", "1  2  4", "HEX  DEC  OCT  BIN");
}

} // namespace tav
