#pragma once
// The structure panel's command logic: which definition reads the active
// buffer (the one picked with File > Open Format..., else the one whose
// magic or extension fits), the tree it reads, a click that selects a
// field's bytes, and a value typed into a scalar field, written by the
// inspector's rules as one patch. Whether the panel shows is remembered in
// the state file.

#include "commands/app_state.h"
#include "commands/buffer_bytes.h"
#include "commands/user_interface.h"
#include "structure/structure_tree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

// The tree of the active buffer as its definition reads it, or why there is none.
struct StructureReading {
    std::unique_ptr<BufferBytes> bytes;
    std::unique_ptr<StructureTree> tree;
    // The definition's file, empty when none was found.
    std::string definitionPath;
    // Why there is no tree (no definition fits, the definition does not load).
    std::string message;
    // Where the structure's byte 0 is in the buffer.
    Address base = 0;
};

[[nodiscard]] StructureReading readActiveStructure(AppState& state);

// What the tree was read from, to tell when it must be read again: the
// buffer, its name and size, and the count of its changes (every edit
// counts: an insert or delete, which may leave no patch, and the low digit
// of a typed byte, which rewrites its patch in place).
struct StructureSource {
    const BufferPane* pane = nullptr;
    std::string name;
    Size size = 0;
    Address base = 0;
    std::uint64_t changes = 0;
    std::string format;

    bool operator==(const StructureSource&) const = default;
};

[[nodiscard]] StructureSource structureSourceOf(const AppState& state);

// Selects the field's bytes in the active pane and scrolls to them.
void selectStructureField(AppState& state, UserInterface& ui, const StructureNode& node, Address base);

// Where a value typed into a scalar field is written and as what: the
// inspector's type name ("u16le") and the buffer address. Taken from the
// node when the value is typed, since the tree is read anew after the edit.
struct StructureEdit {
    std::string type;
    Address address = 0;
};

// The edit a value typed into node makes, or none for a field that takes none.
[[nodiscard]] std::optional<StructureEdit> structureEditOf(const StructureNode& node, Address base);

// Writes text as the edit's type at its address, by the inspector's rules:
// one patch, or a refusal shown and nothing written.
bool editStructureField(AppState& state, UserInterface& ui, const StructureEdit& edit, std::string_view text);

// File > Open Format...: picks a definition for the active buffer. One that
// does not load is refused with its file, line and column.
int openFormatCommand(AppState& state, UserInterface& ui);

} // namespace tav
