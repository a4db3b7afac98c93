#pragma once
// The state the command tests start from: settings defaults, the input box
// filled as at start-up, both panes empty and the upper one active, and a
// temporary folder for real files.

#include "commands/app_state.h"
#include "commands/command_box.h"
#include "commands/dispatch.h"
#include "tests/commands/fake_user_interface.h"
#include "tests/support/command_names.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tav::test {

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        applySettingsDefaults(state.settings, 6);
        fillInputBox(ui);
    }

    // Writes bytes into a file named name and opens it in pane as the open
    // command does; returns the file's path.
    std::string openBytes(BufferPane& pane, const std::vector<std::uint8_t>& bytes,
                          const std::string& name = "data.bin") {
        std::string path = folder.writeFile(name, bytes);
        EXPECT_TRUE(pane.open(openFileSource(path), path)) << pane.lastError();
        pane.setRange(true, 0, 0);
        return path;
    }

    // What the buffer shows (source with patches) from address for length bytes.
    static std::vector<std::uint8_t> shown(const EditBuffer& buffer, Address address, Size length) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        bytes.resize(static_cast<std::size_t>(buffer.read(address, length, bytes.data())));
        return bytes;
    }

    int run(Command command) { return dispatchCommand(state, ui, command); }
    // Types text into the edit field and picks the item at index (-1: none).
    int pick(int index, const std::u16string& text) {
        ui.editText = text;
        return commandBoxSelectionChange(state, ui, index, text);
    }
    // Types text into the edit field and picks the command item.
    int pick(CommandItem item, const std::u16string& text) {
        ui.editText = text;
        return pickCommandItem(state, ui, item, text);
    }

    TemporaryFolder folder;
    AppState state;
    FakeUserInterface ui;
};

} // namespace tav::test
