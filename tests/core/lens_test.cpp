// XOR and AND as lenses over a file's pieces: they keep only their pattern,
// combine the patches beneath them, show later writes above them, follow
// inserts and deletes, undo and redo at once, save what they show, and are
// refused where the bytes cannot be laid out in pieces.

#include "core/buffer_view.h"
#include "core/edit_buffer.h"
#include "source/process_source.h"

#include "tests/support/buffer_checks.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::readAll;
using test::TemporaryFolder;

// Public: the steps of a table reach the fixture through a reference.
class LensedBytes : public ::testing::Test {
public:
    void SetUp() override {
        path = folder.writeFile("ten", countingBytes(10));
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    }
    bool combine(Address address, Size length, LensOperation operation, const std::vector<Byte>& pattern) {
        return buffer.transformBytes(address, length, operation, pattern.data(), pattern.size());
    }

    TemporaryFolder folder;
    std::string path;
    EditBuffer buffer;
};

TEST_F(LensedBytes, StackedPatternsAndWritesShowInTheOrderTheyWereMade) {
    struct Step {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each step is handed
        // the fixture instead of capturing it.
        bool (*make)(LensedBytes&);
        std::vector<Byte> shown;
    };
    const std::vector<Step> steps = {
        {"a write beneath", [](LensedBytes& t) { return t.buffer.addPatch(1, 1, bytesOf({0xAA}).data()); },
         bytesOf({0x00, 0xAA, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09})},
        {"XOR 0F F0 over it",
         [](LensedBytes& t) {
             // The pattern counts from the start of the range, here 0, so odd addresses meet 0xF0:
             // the earlier write of 0xAA at 1 shows as 0xAA ^ 0xF0 = 0x5A.
             return t.combine(0, 6, LensOperation::Xor, bytesOf({0x0F, 0xF0}));
         },
         bytesOf({0x0F, 0x5A, 0x0D, 0xF3, 0x0B, 0xF5, 0x06, 0x07, 0x08, 0x09})},
        {"AND 3C across the XOR's end",
         [](LensedBytes& t) { return t.combine(3, 5, LensOperation::And, bytesOf({0x3C})); },
         bytesOf({0x0F, 0x5A, 0x0D, 0x30, 0x08, 0x34, 0x04, 0x04, 0x08, 0x09})},
        {"a write above both",
         [](LensedBytes& t) {
             // A write hides the combined bytes and is not changed by the lenses beneath it:
             // addresses 4 and 5 show 0x55 and 0x66 as given.
             return t.buffer.addPatch(4, 2, bytesOf({0x55, 0x66}).data());
         },
         bytesOf({0x0F, 0x5A, 0x0D, 0x30, 0x55, 0x66, 0x04, 0x04, 0x08, 0x09})},
        {"XOR 01 02 03 over the write",
         [](LensedBytes& t) {
             // The range starts at 2, so address 3 meets 0x02 and the AND's result is combined
             // further: 0x30 ^ 0x02 = 0x32. Address 5 meets 0x01 again, the pattern having run out
             // after three bytes: 0x66 ^ 0x01 = 0x67.
             return t.combine(2, 4, LensOperation::Xor, bytesOf({0x01, 0x02, 0x03}));
         },
         bytesOf({0x0F, 0x5A, 0x0C, 0x32, 0x56, 0x67, 0x04, 0x04, 0x08, 0x09})},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.make(*this)) << step.what << ": " << buffer.lastError();
        EXPECT_EQ(readAll(buffer), step.shown) << step.what;
    }
    EXPECT_TRUE(buffer.hasLayout());
    EXPECT_FALSE(buffer.layoutMoved()) << "nothing moved: addresses are still the file's offsets";
    EXPECT_EQ(buffer.patches().count(), 2U) << "the two writes; XOR and AND keep no bytes";

    // Back one step at a time, then forward again.
    for (std::size_t index = steps.size(); index-- > 1;) {
        // index runs from the last step down to 1, so each undo is compared with what the step
        // before it showed. The first step has no predecessor and is undone after the loop,
        // against the source's own bytes.
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(readAll(buffer), steps[index - 1].shown) << "undo of " << steps[index].what;
    }
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(readAll(buffer), countingBytes(10));
    EXPECT_FALSE(buffer.hasPatches());
    for (const Step& step : steps) {
        ASSERT_TRUE(buffer.redo());
        EXPECT_EQ(readAll(buffer), step.shown) << "redo of " << step.what;
    }

    const std::string saved = folder.pathOf("saved");
    ASSERT_TRUE(buffer.saveToFile(saved)) << buffer.lastError();
    EXPECT_EQ(folder.readFile("saved"), steps.back().shown);
    EXPECT_EQ(readAll(buffer), steps.back().shown) << "the saved file is the new source";
}

TEST_F(LensedBytes, InsertsAndDeletesCutTheLensAndKeepItsPhase) {
    ASSERT_TRUE(combine(0, 10, LensOperation::Xor, bytesOf({1, 2, 3})));
    const std::vector<Byte> combined = bytesOf({0x01, 0x03, 0x01, 0x02, 0x06, 0x06, 0x07, 0x05, 0x0B, 0x08});
    EXPECT_EQ(readAll(buffer), combined);
    // Inserted after the XOR, 0xEE is not combined with the pattern and shows as given.
    ASSERT_TRUE(buffer.insertBytes(4, 1, bytesOf({0xEE}).data()));
    ASSERT_TRUE(buffer.deleteBytes(1, 2));
    // Each source byte keeps the pattern byte it first met. Source byte 4 was combined with 2 and
    // gives 6; it now lies at address 3, where a pattern counted anew from the start would use 1
    // and give 5.
    const std::vector<Byte> shown = bytesOf({0x01, 0x02, 0xEE, 0x06, 0x06, 0x07, 0x05, 0x0B, 0x08});
    EXPECT_EQ(readAll(buffer), shown);
    EXPECT_TRUE(buffer.layoutMoved());

    const std::string saved = folder.pathOf("saved");
    ASSERT_TRUE(buffer.saveToFile(saved)) << buffer.lastError();
    EXPECT_EQ(folder.readFile("saved"), shown);
}

TEST_F(LensedBytes, PastTheEndTheDataGrowsByWhatTheZerosBecome) {
    struct Case {
        LensOperation operation;
        std::vector<Byte> pattern;
        std::vector<Byte> lastFour;
    };
    for (const Case& c : {Case{LensOperation::Xor, bytesOf({0xA0, 0xB0}), bytesOf({0xA8, 0xB9, 0xA0, 0xB0})},
                          Case{LensOperation::And, bytesOf({0xF0}), bytesOf({0x00, 0x00, 0x00, 0x00})}}) {
        // The range 8 to 11 runs two bytes past the end. Those two begin as zeros and are combined
        // like the rest: XOR turns them into the pattern itself, 0xA0 0xB0, while source byte 8
        // gives 8 ^ 0xA0 = 0xA8. AND leaves them zero, yet the data still grows to 12.
        ASSERT_TRUE(combine(8, 4, c.operation, c.pattern)) << buffer.lastError();
        ASSERT_EQ(buffer.size, 12U);
        std::vector<Byte> expected = countingBytes(8);
        expected.insert(expected.end(), c.lastFour.begin(), c.lastFour.end());
        EXPECT_EQ(readAll(buffer), expected);
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(buffer.size, 10U) << "one step";
        EXPECT_EQ(readAll(buffer), countingBytes(10));
    }
}

TEST(LensedLargeFile, AnXorOfFourGibibytesKeepsNoCopyAndUndoesAtOnce) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("large", std::vector<Byte>{});
    constexpr Size LENGTH = Size{4} << 30;
    // Lengthening the file with truncate gives it 4 GiB without writing them. They read as zeros,
    // which the XOR with 0xFF turns into 0xFF.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(LENGTH)), 0);
    EditBuffer buffer;
    const BufferView view{buffer};
    ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    const Byte pattern = 0xFF;
    ASSERT_TRUE(buffer.transformBytes(0, LENGTH, LensOperation::Xor, &pattern, 1));
    // A patch holding the result would need as many bytes as the range, so none may appear here.
    EXPECT_EQ(buffer.patches().count(), 0U);
    std::vector<Byte> ends(16);
    ASSERT_EQ(buffer.read(0, 16, ends.data()), 16U);
    EXPECT_EQ(ends, std::vector<Byte>(16, 0xFF));
    ASSERT_EQ(buffer.read(LENGTH - 16, 16, ends.data()), 16U);
    EXPECT_EQ(ends, std::vector<Byte>(16, 0xFF));
    Size run = 0;
    // Bytes under a lens count as changed even though the patch list is empty, also far from
    // either end.
    EXPECT_EQ(view.classify(LENGTH / 2, run), RegionClass::Patched);

    ASSERT_TRUE(buffer.undo());
    ASSERT_EQ(buffer.read(LENGTH - 16, 16, ends.data()), 16U);
    EXPECT_EQ(ends, std::vector<Byte>(16, 0x00));
    EXPECT_FALSE(buffer.hasPatches());
    ASSERT_TRUE(buffer.redo());
    ASSERT_EQ(buffer.read(LENGTH / 2, 16, ends.data()), 16U);
    EXPECT_EQ(ends, std::vector<Byte>(16, 0xFF));
}

TEST(LensedRefusals, WhatCannotBeLaidOutSaysWhy) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("ten", countingBytes(10));
    EditBuffer file;
    ASSERT_TRUE(file.open(openFileSource(path), path));
    test::ChildProcess child([] { return std::vector<std::uint64_t>{0}; });
    ASSERT_TRUE(child.started());
    EditBuffer process;
    ASSERT_TRUE(process.open(openProcessSource(child.pid()), "child")) << process.lastError();
    const Byte pattern = 0xFF;
    struct Case {
        EditBuffer* buffer;
        Address address;
        Size patternLength;
        const char* reason;
    };
    // Each case breaks a different rule: the process gets an address it does have, the file is
    // asked at 11 when its data ends at 10, and the last call passes a pattern of length 0. The
    // reason is searched for as a fragment, so the wording around it may vary.
    for (const Case& c : {Case{&process, process.baseAddress, 1, "cannot grow or shrink"},
                          Case{&file, 11, 1, "within the data"}, Case{&file, 0, 0, "no bytes"}}) {
        EXPECT_FALSE(c.buffer->transformBytes(c.address, 4, LensOperation::Xor, &pattern, c.patternLength));
        EXPECT_NE(c.buffer->lastError().find(c.reason), std::string::npos) << c.buffer->lastError();
        EXPECT_FALSE(c.buffer->hasPatches());
    }
    EXPECT_EQ(readAll(file), countingBytes(10));
}

} // namespace
} // namespace tav
