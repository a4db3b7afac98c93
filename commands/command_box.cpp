/*
 * Serves one list box as both a set of command words and an input history, and turns a pick into a
 * dispatched command. A pick, or Enter by way of the Find item, ends in commandBoxSelectionChange,
 * which first files the typed text in the history and selects it, then dispatches. The steps
 * address items by fixed index, so fillInputBox must have filled an empty box before.
 */
#include "commands/command_box.h"

#include "settings/settings.h"
#include "commands/commands.h"
#include "commands/dispatch.h"

namespace tav {

namespace {

// The command each item runs. CMD-FIND searches at once for the text; the
// menu's Find only brings the box forward for typing.
Command commandOf(CommandItem item) {
    switch (item) {
    case CommandItem::Clear:
        return Command::ClearHistory;
    case CommandItem::GoTo:
        return Command::GoTo;
    case CommandItem::Find:
        return Command::FindNext;
    case CommandItem::Fill:
        return Command::Fill;
    case CommandItem::Write:
        return Command::Write;
    case CommandItem::Xor:
        return Command::Xor;
    case CommandItem::And:
        return Command::And;
    case CommandItem::FindAll:
        return Command::FindAll;
    }
    // Not reached: the switch names every item.
    return Command::ClearHistory;
}

// Case folding for the exact search: ASCII and the Latin-1 letters, which
// covers the command words and the inputs people type; other scripts
// compare exactly.
char16_t foldCase(char16_t c) {
    // 0xD7 is the multiplication sign, not a letter: folded, it would become 0xF7, the division
    // sign, and the two would compare equal. For a letter, 'A' (0x41) becomes 'a' (0x61).
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::u16string clippedInputText(std::u16string text) {
    if (text.size() > LAST_INPUT_CAPACITY) {
        text.resize(LAST_INPUT_CAPACITY);
    }
    return text;
}

void fillInputBox(UserInterface& ui) {
    for (const char16_t* text : COMMAND_ITEM_TEXTS) {
        ui.insertInputItem(ui.inputItemCount(), text);
    }
    ui.insertInputItem(ui.inputItemCount(), u"");
    for (const char16_t* text : SAMPLE_INPUTS) {
        ui.insertInputItem(ui.inputItemCount(), text);
    }
}

int findInputItemExact(const UserInterface& ui, int start, const std::u16string& text) {
    const int count = ui.inputItemCount();
    if (count <= 0) {
        return -1;
    }
    // A start of -1 or past the end begins at item 0. The last index gives first == count, which
    // the modulo below brings back to 0. The start item itself is tested last.
    const int first = start < 0 || start >= count ? 0 : start + 1;
    for (int step = 0; step < count; ++step) {
        const int index = (first + step) % count;
        if (equalIgnoringCase(ui.inputItemText(index), text)) {
            return index;
        }
    }
    return -1;
}

int commandBoxSelectionChange(AppState& state, UserInterface& ui, int index,
                              const std::u16string& typedText) {
    // Index 8 and the history items carry no command. Index 7, CMD-FIND ALL, still goes on.
    if (index >= EMPTY_ITEM_INDEX) {
        return 0;
    }
    const std::u16string& text = typedText;
    int selected = EMPTY_ITEM_INDEX;
    if (!text.empty()) {
        const int found = findInputItemExact(ui, EMPTY_ITEM_INDEX, text);
        // A typed "cmd-find" can match item 2 once the search wraps round, and the command items
        // must stay, so just indexes from 9 on are deleted. Inserting first would shift found by
        // one.
        if (found > EMPTY_ITEM_INDEX) {
            ui.deleteInputItem(found);
        }
        ui.insertInputItem(HISTORY_START_INDEX, text);
        selected = HISTORY_START_INDEX;
    }
    ui.selectInputItem(selected);
    if (index < 0) {
        return 1;
    }
    return dispatchCommand(state, ui, commandOf(static_cast<CommandItem>(index)));
}

int pickCommandItem(AppState& state, UserInterface& ui, CommandItem item, const std::u16string& typedText) {
    return commandBoxSelectionChange(state, ui, itemIndex(item), typedText);
}

int enterInInputBox(AppState& state, UserInterface& ui, const std::u16string& typedText) {
    return pickCommandItem(state, ui, CommandItem::Find, typedText);
}

} // namespace tav
