// Export Patches of a buffer whose bytes were inserted or deleted: the
// script walks the file and carries the edits onto a fresh copy of it as
// insert, delete, write and fill lines (IPS refuses: patch_files_test).
// Importing the script lays it as one undo step.

#include "core/edit_buffer.h"
#include "patches/patch_files.h"
#include "source/source_opening.h"

#include "tests/support/buffer_checks.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::readAll;
using test::TemporaryFolder;
using ::testing::HasSubstr;

constexpr std::size_t SOURCE_LENGTH = 300;

class MovedScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        sourcePath = folder.writeFile("source.bin", countingBytes(SOURCE_LENGTH));
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath)) << buffer.lastError();
    }

    // The script Export Patches writes for buffer.
    std::string exported() {
        std::string error;
        EXPECT_TRUE(exportPatches(buffer, folder.pathOf("patches.tav"), PatchFileFormat::Script, error))
            << error;
        const std::vector<Byte> text = folder.readFile("patches.tav");
        return {text.begin(), text.end()};
    }

    // What a fresh buffer of the source shows once the exported script is
    // imported; the import is one undo step that gives the source back.
    std::vector<Byte> carried() {
        static_cast<void>(exported());
        EditBuffer fresh;
        EXPECT_TRUE(fresh.open(openFileSource(sourcePath), sourcePath));
        std::string error;
        EXPECT_TRUE(importPatches(fresh, folder.pathOf("patches.tav"), error)) << error;
        std::vector<Byte> bytes = readAll(fresh);
        EXPECT_TRUE(fresh.undo());
        EXPECT_FALSE(fresh.hasPatches());
        EXPECT_EQ(readAll(fresh), countingBytes(SOURCE_LENGTH));
        return bytes;
    }

    TemporaryFolder folder;
    std::string sourcePath;
    EditBuffer buffer;
};

TEST_F(MovedScriptTest, InsertsDeletesAndWritesGoOutAsLinesThatImportBack) {
    ASSERT_TRUE(buffer.addPatch(5, 2, bytesOf({0x55, 0x56}).data()));
    ASSERT_TRUE(buffer.insertBytes(0, 3, bytesOf({0xA0, 0x00, 0xA2}).data()));
    ASSERT_TRUE(buffer.deleteBytes(100, 50));                           // the file's bytes 97 to 146
    ASSERT_TRUE(buffer.deleteBytes(243, 10));                           // the file's last ten bytes
    ASSERT_TRUE(buffer.addPatch(243, 2, bytesOf({0xEE, 0xEF}).data())); // grows it again

    std::vector<Byte> expected = bytesOf({0xA0, 0x00, 0xA2});
    const std::vector<Byte> file = countingBytes(SOURCE_LENGTH);
    expected.insert(expected.end(), file.begin(), file.begin() + 97);
    expected[3 + 5] = 0x55;
    expected[3 + 6] = 0x56;
    expected.insert(expected.end(), file.begin() + 147, file.begin() + 290);
    expected.push_back(0xEE);
    expected.push_back(0xEF);
    ASSERT_EQ(readAll(buffer), expected);

    const std::string script = exported();
    // A0 00 A2 is one little-endian number; each delete is at the offset
    // the replay has for it; the grown bytes go in before the file's last
    // ten, which the last line deletes.
    EXPECT_THAT(script, HasSubstr("select 0x0 0\ninsert 0xA200A0\nselect 0x8 2\nwrite 0x5655\n")) << script;
    EXPECT_THAT(script, HasSubstr("select 0x64 50\ndelete\n")) << script;
    EXPECT_THAT(script, HasSubstr("select 0xF3 0\ninsert 0xEFEE\nselect 0xF5 10\ndelete\n")) << script;
    EXPECT_EQ(carried(), expected);
}

TEST_F(MovedScriptTest, AFillOverMovedBytesStaysOneFillLine) {
    ASSERT_TRUE(buffer.insertBytes(0, 4, bytesOf({1, 2, 3, 4}).data()));
    const std::vector<Byte> pattern = bytesOf({0xDE, 0xAD});
    ASSERT_TRUE(buffer.addFill(20, 200, pattern.data(), pattern.size()));
    const std::string script = exported();
    EXPECT_THAT(script, HasSubstr("select 0x14 200\nfill 0xADDE\n")) << script;
    std::vector<Byte> expected = bytesOf({1, 2, 3, 4});
    const std::vector<Byte> file = countingBytes(SOURCE_LENGTH);
    expected.insert(expected.end(), file.begin(), file.end());
    for (std::size_t at = 20; at < 220; ++at) {
        expected[at] = pattern[(at - 20) % 2];
    }
    EXPECT_EQ(carried(), expected);
}

TEST_F(MovedScriptTest, ABufferWithEverythingDeletedIsOneDelete) {
    ASSERT_TRUE(buffer.deleteBytes(0, SOURCE_LENGTH));
    EXPECT_THAT(exported(), HasSubstr("select 0x0 300\ndelete\n"));
    EXPECT_TRUE(carried().empty());
}

// Random inserts, deletes, writes and fills, laid on the buffer and on a
// vector beside it: the script carries the vector's bytes.
TEST_F(MovedScriptTest, RandomEditsComeBackByteForByte) {
    std::mt19937 random(26);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath));
        std::vector<Byte> model = countingBytes(SOURCE_LENGTH);
        for (int step = 0; step < 12; ++step) {
            const std::size_t size = model.size();
            const std::size_t at = random() % (size + 1);
            const std::size_t length = 1 + random() % 40;
            std::vector<Byte> bytes(length);
            for (Byte& byte : bytes) {
                byte = static_cast<Byte>(random() % 3 == 0 ? 0 : random());
            }
            const auto place = model.begin() + static_cast<std::ptrdiff_t>(at);
            switch (random() % 4) {
            case 0:
                ASSERT_TRUE(buffer.insertBytes(at, length, bytes.data()));
                model.insert(place, bytes.begin(), bytes.end());
                break;
            case 1:
                if (at < size) {
                    const std::size_t count = std::min(length, size - at);
                    ASSERT_TRUE(buffer.deleteBytes(at, count));
                    model.erase(place, place + static_cast<std::ptrdiff_t>(count));
                }
                break;
            case 2:
                ASSERT_TRUE(buffer.addPatch(at, length, bytes.data()));
                model.resize(std::max(size, at + length));
                std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default: {
                const Byte pattern[3] = {bytes[0], 0x11, 0x22};
                const std::size_t period = 1 + random() % 3;
                ASSERT_TRUE(buffer.addFill(at, length * 3, pattern, period));
                model.resize(std::max(size, at + length * 3));
                for (std::size_t index = 0; index < length * 3; ++index) {
                    model[at + index] = pattern[index % period];
                }
            }
            }
        }
        ASSERT_EQ(carried(), model);
    }
}

TEST_F(MovedScriptTest, AnImportThatCannotMoveBytesLaysNothing) {
    // A write the buffer takes, then a delete past the end of the data.
    folder.writeFile("bad.tav", "select 0x10 2\nwrite 0x4241\nselect 0x12 0\ninsert 0x43\n"
                                "select 0x200 5\ndelete\n");
    ASSERT_TRUE(buffer.addPatch(0, 1, bytesOf({0x99}).data()));
    std::string error;
    EXPECT_FALSE(importPatches(buffer, folder.pathOf("bad.tav"), error));
    EXPECT_THAT(error, HasSubstr("Cannot delete bytes at offset 512"));
    std::vector<Byte> expected = countingBytes(SOURCE_LENGTH);
    expected[0] = 0x99;
    EXPECT_EQ(readAll(buffer), expected);
    // The user's own patch is still the newest step.
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(readAll(buffer), countingBytes(SOURCE_LENGTH));
}

} // namespace
} // namespace tav
