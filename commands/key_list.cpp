/*
 * Builds the text rows of the key list from two sources: first the fixed table of keys a pane
 * handles itself, then the command table, so a shortcut changed there shows here without an edit.
 * Both kinds go through row, which gives them the same form.
 */
#include "commands/key_list.h"

#include "commands/commands.h"

#include <array>
#include <string_view>

namespace tav {

namespace {

struct PaneKey {
    std::string_view keys;
    std::string_view action;
};

// The keys a pane takes itself (no command of the table runs them).
constexpr std::array<PaneKey, 12> PANE_KEYS{{
    {"Left, Right", "the byte before, after"},
    {"Up, Down", "the byte a row up, down"},
    {"Page Up, Page Down", "as many rows up, down as the pane shows"},
    {"Home, End", "the first, last byte of the row"},
    {"Ctrl+Home, Ctrl+End", "the first, last byte of the data"},
    {"Shift with any of them", "extends the selection"},
    {"Tab", "typing switches between the hex and the character column"},
    {"Escape", "takes back a byte's first hex digit; stops running work"},
    {"Return", "nothing in a pane: it never writes a byte"},
    {"Delete", "deletes the selected bytes"},
    {"BackSpace", "in insert mode deletes the byte before the caret"},
    {"Ctrl+wheel", "larger, smaller font"},
}};

constexpr std::string_view BETWEEN = "  \xE2\x80\x94  "; // an em dash between spaces

std::string row(std::string_view keys, std::string_view action) {
    std::string text(keys);
    text += BETWEEN;
    text += action;
    return text;
}

} // namespace

std::vector<std::string> keyListRows() {
    std::vector<std::string> rows;
    rows.reserve(std::size(PANE_KEYS));
    for (const PaneKey& key : PANE_KEYS) {
        rows.push_back(row(key.keys, key.action));
    }
    for (const CommandRow& command : commandRows()) {
        // Commands that have no shortcut get no row.
        if (command.shortcuts.empty()) {
            continue;
        }
        // "Ctrl+Shift+Z; Ctrl+Y" reads "Ctrl+Shift+Z or Ctrl+Y"; Backtab is
        // how some keyboards send Shift+Tab, the same key to the user.
        std::string keys;
        std::string_view rest = command.shortcuts;
        while (!rest.empty()) {
            // At the last key find gives npos, and substr then takes all that is left. Otherwise
            // the 2 added below steps over the semicolon and the blank.
            const auto end = rest.find("; ");
            const std::string_view key = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            if (key.find("Backtab") != std::string_view::npos) {
                // rest has already moved on, so skipping a key here cannot hold up the loop.
                continue;
            }
            // Asks whether a key has been written, not whether this is the first pass, so a
            // skipped Backtab in front leaves no stray " or ".
            keys += keys.empty() ? "" : " or ";
            keys += key;
        }
        rows.push_back(row(keys, plainLabel(command)));
    }
    return rows;
}

} // namespace tav
