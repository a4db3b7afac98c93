// The program finds the window's module beside itself in the build tree and
// in its library folder once installed; without it, the batch mode still runs.

#include "commands/window_module.h"

#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tav {
namespace {

using ::testing::EndsWith;

// The candidates follow from the program's path alone; nothing has to exist at /usr/bin/tav.
TEST(WindowModule, IsLookedForBesideTheProgramThenInItsLibraryFolder) {
    const std::vector<std::string> candidates = windowModuleCandidates("/usr/bin/tav");
    ASSERT_EQ(candidates.size(), 2U);
    EXPECT_EQ(candidates[0], "/usr/bin/tav-window.so");
    EXPECT_EQ(std::filesystem::path(candidates[1]).lexically_normal().parent_path().filename(), "tav");
    EXPECT_THAT(candidates[1], EndsWith("/tav-window.so"));
    // A rfind that may only match at 0 tests for a prefix. It uses the raw path, as normalising
    // would remove the "..".
    EXPECT_EQ(candidates[1].rfind("/usr/bin/../", 0), 0U);
}

TEST(WindowModule, AProgramWithoutItSaysSoAndStillRunsScripts) {
    test::TemporaryFolder folder;
    const std::string copy = folder.pathOf("tav");
    // Only the program is copied, so the module is not beside it in the new folder.
    std::filesystem::copy_file(test::tavBinary(), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const std::string errors = folder.pathOf("errors.txt");
    // The quotes keep a path with spaces in one piece, and the error stream goes to a file that is
    // read back below.
    const std::string window = "env DISPLAY=:99 '" + copy + "' 2>'" + errors + "'";
    EXPECT_NE(std::system(window.c_str()), 0);
    const std::vector<std::uint8_t> said = folder.readFile("errors.txt");
    EXPECT_THAT(std::string(said.begin(), said.end()),
                ::testing::HasSubstr("cannot load the window's module tav-window.so"));
    const std::string script = folder.writeFile("script.tav", "status\n");
    // The same copy, still without the module, has to finish a script with exit status 0.
    const std::string batch = "'" + copy + "' --batch '" + script + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(batch.c_str()), 0);
}

} // namespace
} // namespace tav
