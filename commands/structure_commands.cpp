/*
 * Finds the format definition for the active buffer, reads the buffer through it as a tree, and
 * turns a tree node into a selection or an edit. Node addresses count from the structure's start,
 * so the base from the same reading must be added to reach the buffer. The picked definition lives
 * in state.structureFormat, which only openFormatCommand sets here and later readings use.
 */
#include "commands/structure_commands.h"

#include "inspect/inspect_types.h"
#include "commands/inspector_commands.h"
#include "commands/status.h"
#include "commands/view_panels.h"
#include "structure/format_folders.h"
#include "structure/ksy_loader.h"

#include <filesystem>

namespace tav {

namespace {

// A picked format wins without any check that it fits. Otherwise the folders' signatures are
// gathered anew on each call and matched against the buffer's name and bytes.
std::string definitionFor(const AppState& state, const ByteSource& bytes) {
    if (!state.structureFormat.empty()) {
        return state.structureFormat;
    }
    return fittingFormat(formatSignatures(formatFolders()), state.activePane->name, bytes);
}

} // namespace

StructureReading readActiveStructure(AppState& state) {
    StructureReading reading;
    BufferPane& pane = *state.activePane;
    reading.base = pane.baseAddress;
    // The bytes sit on the heap, so their address stays the same when the reading is moved to the
    // caller; the tree is built over them below.
    reading.bytes = std::make_unique<BufferBytes>(pane);
    reading.definitionPath = definitionFor(state, *reading.bytes);
    if (reading.definitionPath.empty()) {
        reading.message = "No format definition fits this data. File > Open Format... picks one.";
        return reading;
    }
    const DefinitionLoad load = loadFormatDefinition(reading.definitionPath, formatFolders());
    if (!load.loaded()) {
        reading.message = load.error;
        return reading;
    }
    reading.tree = std::make_unique<StructureTree>(load.definition, *reading.bytes);
    return reading;
}

// Two of these compare equal while nothing the tree depends on has changed, so a caller can keep
// one and compare it with a fresh one.
StructureSource structureSourceOf(const AppState& state) {
    const BufferPane& pane = *state.activePane;
    return {&pane, pane.name, pane.size, pane.baseAddress, pane.changeCount(), state.structureFormat};
}

void selectStructureField(AppState& state, UserInterface& ui, const StructureNode& node, Address base) {
    BufferPane& pane = *state.activePane;
    const Address address = base + node.address();
    // A field of no bytes (a value instance) selects the byte it stands at.
    pane.view().setSelection(address, std::max<Size>(node.size(), 1));
    const Size row = static_cast<Size>(state.panes.bytesPerRow);
    // Rounds down to the start of a row: 0x1234 with 16 bytes a row gives 0x1230. A row setting of
    // 0 counts as 16, since the remainder would otherwise divide by zero.
    pane.setTop(address - address % (row == 0 ? 16 : row));
    refreshStatus(state, ui);
}

std::optional<StructureEdit> structureEditOf(const StructureNode& node, Address base) {
    const auto type = node.editType();
    if (!type) {
        return std::nullopt;
    }
    return StructureEdit{*type, base + node.address()};
}

bool editStructureField(AppState& state, UserInterface& ui, const StructureEdit& edit,
                        std::string_view text) {
    // A type the inspector has no row for returns false with no message and nothing written.
    const auto row = inspectTypeIndex(edit.type);
    if (!row) {
        return false;
    }
    return editInspectorRow(state, ui, {state.activePane, edit.address}, *row, text);
}

// Returns 1 once a definition is taken, 0 on cancel or when it does not load.
int openFormatCommand(AppState& state, UserInterface& ui) {
    // The chooser starts in the user's format folder when there is one.
    std::string path = state.structureFormat;
    if (path.empty()) {
        for (const std::string& folder : formatFolders()) {
            std::error_code error;
            // With the error code, a folder that cannot be examined counts as absent instead of
            // throwing, and the search goes on.
            if (std::filesystem::is_directory(folder, error)) {
                path = folder + "/";
                break;
            }
        }
    }
    if (!ui.runFileChooser(path, FileChooserPurpose::OpenFormat)) {
        return 0;
    }
    // Loaded here only as a trial: the path is stored after it succeeds, so a refused file leaves
    // the earlier pick in force.
    const DefinitionLoad load = loadFormatDefinition(path, formatFolders());
    if (!load.loaded()) {
        ui.showMessage(
            {"Cannot read the format definition!", load.error, MessageButtons::Ok, MessageIcon::Error});
        return 0;
    }
    state.structureFormat = path;
    // A panel being shown reads its structure at once, so only one already on show needs the
    // refresh.
    if (!state.structureShown) {
        setViewShown(state, ui, View::Structure, true);
    } else {
        ui.refreshStructure();
    }
    return 1;
}

} // namespace tav
