// Go To's address: a number as the input box writes one, a step from the
// selection start, or end; and the command that asks for it.
#include "commands/go_to.h"
#include "tests/commands/shell_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;

TEST(GoToTargetTest, ReadsAddressesStepsAndEnd) {
    struct Case {
        const char* text;
        std::optional<Address> target;
    };
    // The selection starts at 0x100 in 0x1000 bytes based at 0x400000.
    const Case cases[] = {
        {"0x1000", 0x1000},
        {"4096", 4096},
        {"  0X1f  ", 0x1F},
        {"+16", 0x110},
        {"+0x10", 0x110},
        {"- 0x100", 0},
        {"-0x101", std::nullopt},
        {"+0xFFFFFFFFFFFFFF00", std::nullopt},
        {"end", 0x400FFF},
        {"END", 0x400FFF},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"ten", std::nullopt},
        {"0x1000 12", std::nullopt},
        {"-1", 0xFF},
        {"0x10000000000000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(goToTarget(c.text, 0x100, 0x400000, 0x1000), c.target);
    }
    EXPECT_EQ(goToTarget("end", 0, 0x2000, 0), std::optional<Address>(0x2000)) << "no data: the base";
}

using GoToCommandTest = ShellTest;

TEST_F(GoToCommandTest, AsksAgainUntilAnAddressAndSelectsItsByte) {
    openBytes(state.upperPane, std::vector<std::uint8_t>(0x40, 7));
    state.upperPane.view().setSelection(0x10, 4);
    state.upperPane.view().editState = EditState::LowNibble;
    ui.textAnswers = {"wherever", "+0x20"};
    EXPECT_NE(run(Command::GoToAddress), 0);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x30, 1));
    EXPECT_EQ(state.upperPane.view().editState, EditState::HighNibble);
    ASSERT_EQ(ui.textRequests.size(), 2U);
    EXPECT_EQ(ui.textRequests[0].prompt, GO_TO_PROMPT);
    EXPECT_EQ(ui.textRequests[1].text, "wherever") << "the refused text comes back to mend";
    EXPECT_THAT(ui.messageTexts(), ElementsAre("\"wherever\" is no address."));

    // The next Go To offers what the last one took; Cancel changes nothing.
    EXPECT_EQ(run(Command::GoToAddress), 0);
    EXPECT_EQ(ui.textRequests.back().text, "+0x20");
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x30, 1));
}

} // namespace
} // namespace tav::test
