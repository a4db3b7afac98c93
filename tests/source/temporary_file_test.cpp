// A temporary file becomes its target whole, or leaves nothing behind.

#include "source/temporary_file.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

using test::bytesOf;
using test::TemporaryFolder;

TEST(TemporaryFile, KeptItReplacesTheTargetInOneStep) {
    TemporaryFolder folder;
    const std::string target = folder.writeFile("target.bin", "old");
    int errorNumber = 0;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(target, 0600, errorNumber);
    ASSERT_TRUE(temporary) << errorNumber;
    ASSERT_EQ(::write(temporary->descriptor(), "new!", 4), 4);
    EXPECT_EQ(folder.readFile("target.bin"), bytesOf({'o', 'l', 'd'})) << "untouched until kept";

    Descriptor reading = temporary->openForReading(errorNumber);
    ASSERT_TRUE(reading.valid()) << errorNumber;
    ASSERT_EQ(temporary->keep(), 0);
    EXPECT_EQ(folder.readFile("target.bin"), bytesOf({'n', 'e', 'w', '!'}));
    EXPECT_EQ(folder.list(), std::vector<std::string>{"target.bin"});

    // The reading descriptor is the very file now at the target.
    struct stat opened {};
    struct stat named {};
    ASSERT_EQ(::fstat(reading.get(), &opened), 0);
    ASSERT_EQ(::stat(target.c_str(), &named), 0);
    EXPECT_EQ(opened.st_ino, named.st_ino);
}

TEST(TemporaryFile, NotKeptItLeavesNothing) {
    TemporaryFolder folder;
    const std::string target = folder.pathOf("new.bin");
    for (const bool discardedExplicitly : {true, false}) {
        SCOPED_TRACE(discardedExplicitly ? "discarded" : "dropped");
        int errorNumber = 0;
        std::optional<TemporaryFile> temporary = TemporaryFile::create(target, 0600, errorNumber);
        ASSERT_TRUE(temporary) << errorNumber;
        ASSERT_EQ(::write(temporary->descriptor(), "data", 4), 4);
        if (discardedExplicitly) {
            temporary->discard();
        }
        temporary.reset();
        EXPECT_EQ(folder.list(), std::vector<std::string>{});
    }
}

TEST(TemporaryFile, FolderThatCannotHoldOneGivesTheReason) {
    TemporaryFolder folder;
    const std::string file = folder.writeFile("file", "x");
    int errorNumber = 0;
    EXPECT_FALSE(TemporaryFile::create(folder.pathOf("missing/target"), 0600, errorNumber));
    EXPECT_EQ(errorNumber, ENOENT);
    EXPECT_FALSE(TemporaryFile::create(file + "/target", 0600, errorNumber));
    EXPECT_EQ(errorNumber, ENOTDIR);
}

} // namespace
} // namespace tav
