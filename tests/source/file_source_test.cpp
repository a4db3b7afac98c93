/*
 * Checks what FileSource reads, what it refuses to open and that its offsets go beyond 32 bits. A
 * failed open returns null and leaves its message in the caller's string, which the tests compare
 * or print. A read past the end is no error but a smaller count, so the tests fill the destination
 * with 0xEE first and check that the byte after the count is untouched.
 */
#include "source/file_source.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tav {
namespace {

using test::countingBytes;
using test::TemporaryFolder;

TEST(FileSource, ReadsWhatThereIsAndStopsAtTheEnd) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("data", countingBytes(100));
    std::string error;
    auto file = FileSource::open(path, error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->length(), 100U);
    EXPECT_EQ(file->kind(), SourceKind::File);

    struct Case {
        const char* name;
        Address address;
        Size length;
        Size expectedCount;
    };
    // Sixteen bytes from 96 in a file of 100 give 4. The offset 0x8000000000000000 is one more
    // than a signed 64-bit file offset can hold and would turn negative as one; it must give 0
    // like other addresses past the end.
    const Case cases[] = {
        {"inside", 10, 16, 16},
        {"across the end", 96, 16, 4},
        {"at the end", 100, 16, 0},
        {"far past the end", 1000000, 16, 0},
        {"offset too large for the system", 0x8000000000000000ULL, 16, 0},
        {"top address", ~Address{0}, 16, 0},
        {"nothing asked", 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spare byte keeps destination[expectedCount] inside the vector when the whole length
        // is read, and when the length is 0.
        std::vector<Byte> destination(c.length + 1, 0xEE);
        EXPECT_EQ(file->read(c.address, c.length, destination.data()), c.expectedCount);
        for (Size index = 0; index < c.expectedCount; ++index) {
            // Each byte of the file equals its own offset, so a read from the wrong place shows
            // up: the byte at 96 must be 96.
            EXPECT_EQ(destination[index], static_cast<Byte>(c.address + index));
        }
        EXPECT_EQ(destination[c.expectedCount], 0xEE) << "a byte past the count was written";
    }
}

TEST(FileSource, RefusesWhatIsNotAFile) {
    TemporaryFolder folder;
    folder.makeFolder("folder");
    const std::string fifo = folder.pathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

    struct Case {
        const char* name;
        std::string path;
        std::string expectedError;
    };
    // Where the system has an error for the case, its own text is expected. A pipe and a character
    // device can be opened without one, so they get a fixed message. The last path has 5001
    // characters, above Linux's limit of 4096.
    const Case cases[] = {
        {"missing file", folder.pathOf("missing"), std::strerror(ENOENT)},
        {"empty path", "", std::strerror(ENOENT)},
        {"folder", folder.pathOf("folder"), std::strerror(EISDIR)},
        // Opening a pipe must neither hang nor be taken as a source.
        {"pipe", fifo, "Not a file or a disk"},
        {"character device", "/dev/null", "Not a file or a disk"},
        {"path longer than the system allows", "/" + std::string(5000, 'a'), std::strerror(ENAMETOOLONG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each row keeps an earlier message from passing as this row's.
        std::string error;
        EXPECT_EQ(FileSource::open(c.path, error), nullptr);
        EXPECT_EQ(error, c.expectedError);
    }
}

TEST(FileSource, OpensAFileWithoutReadPermissionOnlyWhenTheSystemAllows) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    TemporaryFolder folder;
    const std::string path = folder.writeFile("secret", "x");
    // Mode 0200 leaves the owner only the right to write, so the file is found but opening it for
    // reading is denied.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    std::string error;
    EXPECT_EQ(FileSource::open(path, error), nullptr);
    EXPECT_EQ(error, std::strerror(EACCES));
}

TEST(FileSource, ReadsPastFourGibibytes) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("sparse", "");
    // Cut to 32 bits, 5 GiB would become 1 GiB, and the length check below would show it.
    const Size length = Size{5} << 30;
    // This sets the length without writing data; the hole reads as zeros, so a 0 at the start of
    // the destination proves that the read replaced the 0xEE there.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0) << std::strerror(errno);
    std::string error;
    auto file = FileSource::open(path, error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->length(), length);
    Byte destination[32];
    std::memset(destination, 0xEE, sizeof destination);
    EXPECT_EQ(file->read(length - 10, sizeof destination, destination), 10U);
    EXPECT_EQ(destination[0], 0);
    // Ten bytes remain before the end and fill indexes 0 to 9, so index 10 must keep its fill.
    EXPECT_EQ(destination[10], 0xEE);
}

} // namespace
} // namespace tav
