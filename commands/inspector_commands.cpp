#include "commands/inspector_commands.h"

#include "inspect/inspect_write.h"
#include "commands/status.h"

#include <array>
#include <string>

namespace tav {

InspectorRows inspectorRows(const BufferPane& buffer) {
    InspectBytes bytes;
    bytes.count = static_cast<std::size_t>(
        buffer.read(buffer.view().selection.start(), INSPECT_MAX_WIDTH, bytes.bytes.data()));
    InspectorRows rows;
    for (std::size_t row = 0; row < INSPECT_TYPES.size(); ++row) {
        rows[row] = inspectValue(INSPECT_TYPES[row], bytes);
    }
    return rows;
}

InspectorTarget inspectorTarget(AppState& state) {
    return {state.activePane, state.activePane->view().selection.start()};
}

bool editInspectorRow(AppState& state, UserInterface& ui, const InspectorTarget& target, std::size_t row,
                      std::string_view text) {
    if (row >= INSPECT_TYPES.size() || target.pane == nullptr) {
        return false;
    }
    // Work running beside the window reads the buffers and relies on their
    // patches staying put; the row shows its bytes again instead.
    if (state.workRunning) {
        refreshStatus(state, ui);
        return false;
    }
    const EncodedValue encoded = encodeValue(INSPECT_TYPES[row], text);
    if (!encoded.accepted()) {
        ui.showMessage({encoded.refusal, "", MessageButtons::Ok, MessageIcon::Error});
        refreshStatus(state, ui);
        return false;
    }
    // A row shows nothing where the data ends before its bytes do, so it
    // takes nothing there either: a value typed into it would grow the
    // buffer by bytes the user never saw.
    std::array<Byte, INSPECT_MAX_WIDTH> shown{};
    const Size held = target.pane->read(target.address, encoded.bytes.count, shown.data());
    if (held < encoded.bytes.count) {
        ui.showMessage({"The data ends " + std::to_string(held) + (held == 1 ? " byte" : " bytes") +
                            " after the selection start: " + std::string(INSPECT_TYPES[row].name) +
                            " needs " + std::to_string(encoded.bytes.count) + ", so nothing was written.",
                        "", MessageButtons::Ok, MessageIcon::Error});
        refreshStatus(state, ui);
        return false;
    }
    const bool added = target.pane->addPatch(target.address, encoded.bytes.count, encoded.bytes.bytes.data());
    refreshStatus(state, ui);
    return added;
}

} // namespace tav
