// A save's progress: it counts every byte it goes through, holes included,
// and a cancel leaves the target and its folder as they were.

#include "core/edit_buffer.h"
#include "source/descriptor.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::TemporaryFolder;

constexpr Size MEBIBYTE = Size{1} << 20;

class SaveProgress : public ::testing::Test {
protected:
    // 3 MiB of counting bytes, then a hole up to 200 MiB; a plain patch of
    // 2 MiB at 1 MiB and a fill of 8 MiB at 100 MiB over it.
    void SetUp() override {
        sourcePath = folder.writeFile("source.bin", countingBytes(3 * MEBIBYTE));
        ASSERT_EQ(::truncate(sourcePath.c_str(), static_cast<off_t>(200 * MEBIBYTE)), 0);
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath)) << buffer.lastError();
        ASSERT_TRUE(buffer.addPatch(MEBIBYTE, std::vector<Byte>(2 * MEBIBYTE, 0xAB)));
        const std::vector<Byte> pattern = bytesOf({0x90, 0x91, 0x92});
        ASSERT_TRUE(buffer.addFill(100 * MEBIBYTE, 8 * MEBIBYTE, pattern.data(), pattern.size()));
    }

    [[nodiscard]] std::optional<Byte> byteOfFile(const std::string& name, Size offset) const {
        const Descriptor file(::open(folder.pathOf(name).c_str(), O_RDONLY | O_CLOEXEC));
        Byte byte = 0;
        if (::pread(file.get(), &byte, 1, static_cast<off_t>(offset)) != 1) {
            return std::nullopt;
        }
        return byte;
    }

    TemporaryFolder folder;
    std::string sourcePath;
    EditBuffer buffer;
};

TEST_F(SaveProgress, CountsTheSourceHolesIncludedAndEveryPatch) {
    EXPECT_EQ(buffer.savedByteCount(), 200 * MEBIBYTE + 2 * MEBIBYTE + 8 * MEBIBYTE);
    WorkProgress progress;
    std::string error;
    auto saved = buffer.writeSavedFile(folder.pathOf("saved.bin"), error, &progress);
    ASSERT_NE(saved, nullptr) << error;
    EXPECT_EQ(progress.done(), buffer.savedByteCount());
    EXPECT_EQ(byteOfFile("saved.bin", MEBIBYTE - 1), static_cast<Byte>((MEBIBYTE - 1) % 256));
    EXPECT_EQ(byteOfFile("saved.bin", MEBIBYTE), 0xAB);
    EXPECT_EQ(byteOfFile("saved.bin", 3 * MEBIBYTE), 0x00);
    EXPECT_EQ(byteOfFile("saved.bin", 100 * MEBIBYTE + 4), 0x91);
    EXPECT_EQ(byteOfFile("saved.bin", 200 * MEBIBYTE - 1), 0x00);
    EXPECT_EQ(byteOfFile("saved.bin", 200 * MEBIBYTE), std::nullopt);
}

TEST_F(SaveProgress, ACancelledSaveLeavesTheTargetAndItsFolderAsTheyWere) {
    struct Case {
        const char* name;
        bool targetExists;
    };
    for (const Case row : {Case{"a new file", false}, Case{"over a file", true}}) {
        SCOPED_TRACE(row.name);
        if (row.targetExists) {
            folder.writeFile("target.bin", "kept as it was");
        }
        const std::vector<std::string> before = folder.list();
        WorkProgress progress;
        progress.cancel();
        std::string error;
        EXPECT_EQ(buffer.writeSavedFile(folder.pathOf("target.bin"), error, &progress), nullptr);
        EXPECT_EQ(folder.list(), before);
        if (row.targetExists) {
            const std::vector<Byte> kept = folder.readFile("target.bin");
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept as it was");
        }
        // The buffer still reads from its own source, patches and all.
        EXPECT_EQ(buffer.name, sourcePath);
        EXPECT_EQ(buffer.patches().count(), 2u);
    }
}

} // namespace
} // namespace tav
