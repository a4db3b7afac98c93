// The command table as the menus, the keys and the batch mode read it: a
// key or a batch word given twice would leave one of its commands dead (Qt
// runs neither of two actions with one shortcut; the batch mode takes the
// first row).
#include "shell/batch.h"
#include "shell/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace tav::test {
namespace {

TEST(CommandTableTest, NoTwoCommandsShareAKey) {
    std::map<std::string, std::string_view> owners;
    for (const CommandRow& row : commandRows()) {
        std::string_view keys = row.shortcuts;
        while (!keys.empty()) {
            const auto end = keys.find("; ");
            const std::string key(keys.substr(0, end));
            const auto [owner, fresh] = owners.emplace(key, row.label);
            EXPECT_TRUE(fresh) << key << " is a key of both " << owner->second << " and " << row.label;
            keys = end == std::string_view::npos ? std::string_view() : keys.substr(end + 2);
        }
    }
    EXPECT_EQ(owners.count("Ctrl+Y"), 1U) << "Redo's second key is in the table";
}

TEST(CommandTableTest, EveryBatchCommandHasItsOwnName) {
    std::map<std::string, int> seen;
    for (const std::string& form : batchCommandForms()) {
        // A name of two words (save --force) is a command and its option.
        const auto space = form.find(' ');
        const bool option = space != std::string::npos && form.compare(space + 1, 2, "--") == 0;
        const std::string name = form.substr(0, option ? form.find(' ', space + 1) : space);
        EXPECT_EQ(++seen[name], 1) << name << " is listed twice";
    }
    for (const char* word : {"new", "redo", "next", "previous", "upper", "lower"}) {
        EXPECT_EQ(seen.count(word), 1U) << word;
    }
}

} // namespace
} // namespace tav::test
