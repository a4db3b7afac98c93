#pragma once
// The input box as a command box: items 0 to 7 are commands, 8 is an empty
// item, and from 9 on comes the input history, newest first. Picking a
// command item keeps what the user typed (moved to the top of the history
// and put back into the edit field) and runs the command on it.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <array>
#include <string>

namespace tav {

// The command items in their order in the box: an item's value is its index.
enum class CommandItem : int { Clear, GoTo, Find, Fill, Write, Xor, And, FindAll };

inline constexpr int COMMAND_ITEM_COUNT = 8;
inline constexpr int EMPTY_ITEM_INDEX = 8;
inline constexpr int HISTORY_START_INDEX = 9;

[[nodiscard]] constexpr int itemIndex(CommandItem item) {
    return static_cast<int>(item);
}

// The command item texts, by index 0..7.
inline constexpr std::array<const char16_t*, COMMAND_ITEM_COUNT> COMMAND_ITEM_TEXTS{
    u"CMD-CLEAR", u"CMD-GO TO", u"CMD-FIND", u"CMD-FILL",
    u"CMD-WRITE", u"CMD-XOR",   u"CMD-AND",  u"CMD-FIND ALL"};
// The sample inputs the history starts with, from index 8 in this order.
inline constexpr std::array<const char16_t*, 4> SAMPLE_INPUTS{u"0x00", u"\"ASCII\" 0xD 0xA", u"L\"Unicode\"",
                                                              u"DIFFERENCE"};

// Appends the command items, the empty item and the samples to an empty box.
void fillInputBox(UserInterface& ui);

// The window's input box holds at most LAST_INPUT_CAPACITY (255) characters
// and the settings file keeps as many: a longer text, which only a script
// gives, is searched and parsed whole but cut there when it is stored.
[[nodiscard]] std::u16string clippedInputText(std::u16string text);

// The box's exact search: the first item after index start (wrapping round
// to the top) whose text equals text ignoring case, or -1.
[[nodiscard]] int findInputItemExact(const UserInterface& ui, int start, const std::u16string& text);

// The input box reports that item index was picked (-1: no item). typedText
// is what the edit field held before the pick replaced it. Indexes 7 and up
// report 0 and change nothing; a command item runs its command and reports
// its result; -1 reports 1 after the history step.
int commandBoxSelectionChange(AppState& state, UserInterface& ui, int index, const std::u16string& typedText);

// Picking command item item with typedText in the edit field.
int pickCommandItem(AppState& state, UserInterface& ui, CommandItem item, const std::u16string& typedText);

// Enter in the edit field: Find with the text, as picking CMD-FIND does
// (the text goes to the top of the history and is searched for).
int enterInInputBox(AppState& state, UserInterface& ui, const std::u16string& typedText);

} // namespace tav
