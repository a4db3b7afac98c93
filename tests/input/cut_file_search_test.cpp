// A file cut short while a search looks at it through its mapping: the
// search ends without a find, the cut is the buffer's read failure, and the
// program, the patches and the bytes before the cut are all still there.

#include "core/edit_buffer.h"
#include "input/mapped_search.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {
namespace {

constexpr Size FILE_SIZE = Size{8} << 20;
constexpr Address NEEDLE_AT = FILE_SIZE - 1000;
constexpr std::string_view NEEDLE = "cut-file-needle";

Address findNeedle(const EditBuffer& buffer) {
    return findPatternInMappings(buffer, 0, reinterpret_cast<const Byte*>(NEEDLE.data()), NEEDLE.size());
}

TEST(CutFileSearchTest, ACutUnderTheMappingEndsTheSearchAndLosesNothing) {
    struct Case {
        const char* name;
        Size cutTo;
    };
    const Case cases[] = {
        {"cut early, where one thread walks", Size{1} << 20},
        {"cut late, where the threads race", (Size{6} << 20) + 100},
        {"cut to nothing", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::TemporaryFolder folder;
        std::vector<Byte> data(FILE_SIZE, 0x11);
        std::copy(NEEDLE.begin(), NEEDLE.end(), data.begin() + static_cast<std::ptrdiff_t>(NEEDLE_AT));
        const std::string path = folder.writeFile("data", data);
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
        const Byte patched = 0x55;
        ASSERT_TRUE(buffer.addPatch(100, 1, &patched));
        // The first search copies the file out, the second looks at it in
        // its mapping; then the file is cut under the mapping.
        ASSERT_EQ(findNeedle(buffer), NEEDLE_AT);
        ASSERT_EQ(findNeedle(buffer), NEEDLE_AT);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(row.cutTo)), 0);

        buffer.forgetReadFailure();
        EXPECT_EQ(findNeedle(buffer), NOT_FOUND);
        const std::optional<ReadFailure> failure = buffer.readFailure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->address, row.cutTo);
        EXPECT_EQ(failure->error, ENODATA);

        // Nothing lost: the patch, and the file's bytes before the cut.
        ASSERT_TRUE(buffer.hasPatches());
        std::vector<Byte> shown(2);
        ASSERT_EQ(buffer.read(99, 2, shown.data()), 2U);
        EXPECT_EQ(shown[1], patched);
        if (row.cutTo > 100) {
            EXPECT_EQ(shown[0], 0x11);
        }
        // Later searches copy what is left and end at the data's end.
        buffer.forgetReadFailure();
        EXPECT_EQ(findNeedle(buffer), NOT_FOUND);
        EXPECT_EQ(findPatternInMappings(buffer, 0, &patched, 1), 100U);
    }
}

} // namespace
} // namespace tav
