// A save of bytes worked out as they are written (an XOR's or AND's
// stretches): they land at their offsets beside the copied stretches and
// the runs, over more pieces than the reading thread may work out ahead;
// a reader that fails and a cancel each fail the save and leave nothing.

#include "source/file_source.h"
#include "source/safe_save.h"
#include "source/work_progress.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

using test::countingBytes;
using test::TemporaryFolder;

constexpr Size MIB = Size{1} << 20;

// The byte the test's reader works out for offset of the saved file.
Byte workedOut(Size offset) {
    return static_cast<Byte>((offset * 7 + 3) % 251);
}

class SaveShown : public ::testing::Test {
protected:
    void SetUp() override {
        sourcePath = folder.writeFile("source.bin", countingBytes(2 * MIB));
        std::string error;
        source = FileSource::open(sourcePath, error);
        ASSERT_NE(source, nullptr) << error;
        // The original's first half MiB copied, then a MiB and a half worked
        // out (six of the save's pieces), then a run.
        request.laidOut = true;
        request.length = 2 * MIB + 2;
        request.stretches = {{0, 0, MIB / 2}};
        request.shown = {{MIB / 2, 3 * MIB / 2}};
        request.readShown = [this](Size offset, Size length, Byte* destination) {
            for (Size index = 0; index < length; ++index) {
                if (offset + index == failAt) {
                    return false;
                }
                if (offset + index == cancelAt) {
                    progress.cancel(); // while the stretch is written
                }
                destination[index] = workedOut(offset + index);
            }
            return true;
        };
    }

    TemporaryFolder folder;
    std::string sourcePath;
    std::unique_ptr<FileSource> source;
    SaveRequest request;
    Size failAt = NOT_FOUND;
    Size cancelAt = NOT_FOUND;
    WorkProgress progress;
    const Byte tail[2] = {0xE0, 0xE1};
    const std::vector<ByteRun> runs{{2 * MIB, 2, tail, 0}};
};

TEST_F(SaveShown, WorkedOutBytesLandBesideTheCopyAndTheRuns) {
    const std::string target = folder.pathOf("saved.bin");
    const SaveResult result = saveFile(target, source.get(), runs, request);
    ASSERT_NE(result.saved, nullptr) << result.error;
    std::vector<Byte> expected = countingBytes(MIB / 2);
    for (Size offset = MIB / 2; offset < 2 * MIB; ++offset) {
        expected.push_back(workedOut(offset));
    }
    expected.push_back(0xE0);
    expected.push_back(0xE1);
    EXPECT_TRUE(folder.readFile("saved.bin") == expected);
}

TEST_F(SaveShown, AReaderThatFailsOrACancelLeavesNothing) {
    struct Case {
        const char* what;
        Size failAt;
        Size cancelAt;
        std::string error;
    };
    const std::string target = folder.pathOf("saved.bin");
    for (const Case& c :
         {Case{"a read that fails", MIB + 5, NOT_FOUND,
               sourcePath + " could not be read while it was saved (cut short, or a read failed)"},
          Case{"a cancel", NOT_FOUND, MIB + 5, target + ": Operation canceled"}}) {
        SCOPED_TRACE(c.what);
        failAt = c.failAt;
        cancelAt = c.cancelAt;
        request.progress = &progress;
        request.originalName = sourcePath;
        const SaveResult result = saveFile(target, source.get(), runs, request);
        EXPECT_EQ(result.saved, nullptr);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(folder.list(), std::vector<std::string>{"source.bin"});
    }
}

} // namespace
} // namespace tav
