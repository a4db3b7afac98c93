// The command table as the menus, the keys and the batch mode read it: a
// key or a batch word given twice would leave one of its commands dead (Qt
// runs neither of two actions with one shortcut; the batch mode takes the
// first row).
#include "batch/batch.h"
#include "commands/commands.h"
#include "tests/support/test_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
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

// Alt and the letter picks an item of an open menu; a letter given twice
// picks neither at once.
TEST(CommandTableTest, EveryMenuItemHasItsOwnMnemonic) {
    std::map<std::pair<Menu, char>, std::string_view> owners;
    for (const CommandRow& row : commandRows()) {
        if (row.menu == Menu::None) {
            EXPECT_EQ(row.label.find('&'), std::string_view::npos) << row.label;
            continue;
        }
        const auto mark = row.label.find('&');
        ASSERT_NE(mark, std::string_view::npos) << row.label << " has no mnemonic";
        ASSERT_LT(mark + 1, row.label.size());
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(row.label[mark + 1])));
        const auto [owner, fresh] = owners.emplace(std::pair(row.menu, letter), row.label);
        EXPECT_TRUE(fresh) << row.label << " and " << owner->second << " share the letter " << letter;
    }
}

// The README's "Menus and keys" names every item, its mnemonic letter
// ("Undo All (L") and every key as the window has them; a row added
// without its line there fails here.
TEST(CommandTableTest, TheReadmeNamesEveryMenuItemAndKey) {
    std::ifstream file(sourceDirectory() + "/README.md");
    const std::string readme{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto start = readme.find("\n## Menus and keys");
    ASSERT_NE(start, std::string::npos);
    // As Markdown reads it: a line break and its indent are one space.
    std::string section;
    for (const char character : readme.substr(start, readme.find("\n## ", start + 1) - start)) {
        const bool blank = character == ' ' || character == '\n';
        if (!blank || section.empty() || section.back() != ' ') {
            section += blank ? ' ' : character;
        }
    }
    for (const CommandRow& row : commandRows()) {
        if (row.menu != Menu::None) {
            const auto mark = row.label.find('&');
            ASSERT_LT(mark + 1, row.label.size()) << row.label;
            const std::string named =
                plainLabel(row) + " (" +
                static_cast<char>(std::toupper(static_cast<unsigned char>(row.label[mark + 1])));
            EXPECT_NE(section.find(named), std::string::npos) << named;
        }
        std::string_view keys = row.shortcuts;
        while (!keys.empty()) {
            const auto end = keys.find("; ");
            const std::string key(keys.substr(0, end));
            if (key.find("Backtab") == std::string::npos) {
                EXPECT_NE(section.find(key), std::string::npos) << key << " for " << row.label;
            }
            keys = end == std::string_view::npos ? std::string_view() : keys.substr(end + 2);
        }
    }
}

TEST(CommandTableTest, EveryBatchCommandHasItsOwnName) {
    std::map<std::string, int> seen;
    for (const std::string& form : batchCommandForms()) {
        // The name is the words before the argument's form ("save --force",
        // "scan count"), which starts with a capital, a '[' or a '|'.
        std::string name;
        std::istringstream words(form);
        for (std::string word; words >> word && !std::isupper(static_cast<unsigned char>(word.front())) &&
                               word.front() != '[' && word.front() != '|';) {
            name += (name.empty() ? "" : " ") + word;
        }
        EXPECT_EQ(++seen[name], 1) << name << " is listed twice";
    }
    for (const char* word : {"new", "redo", "next", "previous", "upper", "lower"}) {
        EXPECT_EQ(seen.count(word), 1U) << word;
    }
}

} // namespace
} // namespace tav::test
