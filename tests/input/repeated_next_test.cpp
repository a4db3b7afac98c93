// Find next repeated from one past each match, as F3 held down does: every
// call must give the answer a fresh search gives, over spans the last call
// kept, across span boundaries, over bytes looked at in place on a second
// pass, and after an edit between two calls.

#include "core/buffer_snapshot.h"
#include "core/edit_buffer.h"
#include "input/mapped_search.h"
#include "input/search.h"
#include "tests/support/placed_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tav {
namespace {

using test::Piece;
using test::zerosWith;
using Bytes = std::vector<Byte>;

constexpr Size K = PATTERN_CHUNK_SIZE;
constexpr Size FILE_SPAN = PATTERN_FILE_SPAN;

const Bytes ABCD{0x41, 0x42, 0x43, 0x44};

// Each next from one past the last match, until none is left: the
// addresses found, in order. span 0 searches as Find next does.
std::vector<Address> repeatedNext(const EditBuffer& buffer, const Bytes& pattern, Size span) {
    std::vector<Address> found;
    Address start = 0;
    for (;;) {
        const Address match =
            span == 0 ? findPatternInMappings(BufferSnapshot(buffer), start, pattern.data(), pattern.size())
                      : findPatternInSpans(buffer, start, pattern.data(), pattern.size(), span);
        if (match == NOT_FOUND || found.size() > 64) {
            return found;
        }
        found.push_back(match);
        start = match + 1;
    }
}

class RepeatedNextTest : public testing::Test {
protected:
    std::string write(const Bytes& data) {
        return folder_.writeFile("data" + std::to_string(files_++), data);
    }

    test::TemporaryFolder folder_;
    int files_ = 0;
};

TEST_F(RepeatedNextTest, EachNextGivesTheNextMatchOnEveryPass) {
    struct Case {
        const char* name;
        Size fileSize;
        std::vector<Piece> pieces;
        std::vector<Piece> patches;
        Bytes pattern;
        Size span;
        std::vector<Address> expected;
    };
    const Bytes sixA(6, 0x41);
    const Case cases[] = {
        {"near matches in one span", 3 * K, {{0, ABCD}, {5, ABCD}, {40, ABCD}}, {}, ABCD, K, {0, 5, 40}},
        {"across and at span edges",
         3 * K,
         {{K - 2, ABCD}, {K + 3, ABCD}, {2 * K - 4, ABCD}, {3 * K - 4, ABCD}},
         {},
         ABCD,
         K,
         {K - 2, K + 3, 2 * K - 4, 3 * K - 4}},
        {"overlapping matches one by one",
         3 * K,
         {{K - 3, sixA}},
         {},
         Bytes(4, 0x41),
         K,
         {K - 3, K - 2, K - 1}},
        {"a patch in the span, read and kept",
         3 * K,
         {{10, ABCD}, {K + 10, ABCD}},
         {{30, ABCD}, {K + 11, {0x00}}},
         ABCD,
         K,
         {10, 30}},
        {"as Find next searches, across the file span's edge",
         2 * FILE_SPAN + 100,
         {{100, ABCD}, {FILE_SPAN - 1, ABCD}, {FILE_SPAN + 7, ABCD}, {2 * FILE_SPAN + 96, ABCD}},
         {},
         ABCD,
         0,
         {100, FILE_SPAN - 1, FILE_SPAN + 7, 2 * FILE_SPAN + 96}},
        {"as Find next searches, a patch past the file's end",
         FILE_SPAN,
         {{FILE_SPAN - 2, {0x41, 0x42}}},
         {{FILE_SPAN, {0x43, 0x44}}, {FILE_SPAN + 50, ABCD}},
         ABCD,
         0,
         {FILE_SPAN - 2, FILE_SPAN + 50}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = write(zerosWith(row.fileSize, row.pieces));
        EditBuffer buffer;
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
        for (const Piece& patch : row.patches) {
            ASSERT_TRUE(buffer.addPatch(patch.address, patch.bytes.size(), patch.bytes.data()));
        }
        // The first pass copies the file out; the second looks at it in place.
        EXPECT_EQ(repeatedNext(buffer, row.pattern, row.span), row.expected);
        EXPECT_EQ(repeatedNext(buffer, row.pattern, row.span), row.expected);
    }
}

TEST_F(RepeatedNextTest, AnEditBetweenTwoNextsIsSeen) {
    // Matches at 100, 5000 and K + 100; the span of the first (and the
    // bytes after it) is kept when the edit comes.
    const std::string path = write(zerosWith(3 * K, {{100, ABCD}, {5000, ABCD}, {K + 100, ABCD}}));
    struct Case {
        const char* name;
        Piece patch;
        Address expected; // the next after the first match
    };
    const Case cases[] = {
        {"a new match before the next", {200, ABCD}, 200},
        {"the next one hidden", {5001, {0x00}}, K + 100},
        {"a match laid over the start of the next", {4998, ABCD}, 4998},
        {"a patch elsewhere", {2 * K, {0x55}}, 5000},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const Size span : {K, Size{0}}) {
            EditBuffer buffer;
            ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
            // Twice, so that the second pass has the span kept and in view.
            for (int pass = 0; pass < 2; ++pass) {
                const Address first = span == 0
                                          ? findPatternInMappings(buffer, 0, ABCD.data(), ABCD.size())
                                          : findPatternInSpans(buffer, 0, ABCD.data(), ABCD.size(), span);
                ASSERT_EQ(first, 100U);
                ASSERT_EQ(span == 0 ? findPatternInMappings(buffer, 101, ABCD.data(), ABCD.size())
                                    : findPatternInSpans(buffer, 101, ABCD.data(), ABCD.size(), span),
                          5000U);
            }
            ASSERT_TRUE(buffer.addPatch(row.patch.address, row.patch.bytes.size(), row.patch.bytes.data()));
            EXPECT_EQ(span == 0 ? findPatternInMappings(buffer, 101, ABCD.data(), ABCD.size())
                                : findPatternInSpans(buffer, 101, ABCD.data(), ABCD.size(), span),
                      row.expected);
            // Undone, the file's own answer is back.
            ASSERT_TRUE(buffer.undo());
            EXPECT_EQ(span == 0 ? findPatternInMappings(buffer, 101, ABCD.data(), ABCD.size())
                                : findPatternInSpans(buffer, 101, ABCD.data(), ABCD.size(), span),
                      5000U);
        }
    }
}

TEST_F(RepeatedNextTest, BytesInsertedOrDeletedMoveEveryMatchOnEveryPass) {
    // The file holds ABCD at 100 and 5000; its own bytes at the shown
    // addresses are not the buffer's bytes any more, in place or copied.
    const std::string path = write(zerosWith(3 * K, {{100, ABCD}, {5000, ABCD}}));
    struct Case {
        const char* name;
        bool inserts;
        Address address;
        Size length;
        std::vector<Address> expected;
    };
    const Case cases[] = {
        {"three bytes inserted at 0", true, 0, 3, {103, 5003}},
        {"two bytes deleted at 10", false, 10, 2, {98, 4998}},
        {"a byte inserted between the two", true, 1000, 1, {100, 5001}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const Size span : {K, Size{0}}) {
            EditBuffer buffer;
            ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
            // A pass before the edit keeps a span and looks at the file in place.
            EXPECT_EQ(repeatedNext(buffer, ABCD, span), (std::vector<Address>{100, 5000}));
            EXPECT_EQ(repeatedNext(buffer, ABCD, span), (std::vector<Address>{100, 5000}));
            const Bytes inserted(row.length, 0x55);
            ASSERT_TRUE(row.inserts ? buffer.insertBytes(row.address, row.length, inserted.data())
                                    : buffer.deleteBytes(row.address, row.length))
                << buffer.lastError();
            EXPECT_EQ(repeatedNext(buffer, ABCD, span), row.expected);
            EXPECT_EQ(repeatedNext(buffer, ABCD, span), row.expected);
        }
    }
}

TEST_F(RepeatedNextTest, AnotherFileInTheSameBufferIsSearchedAfresh) {
    // Same length, same place of the buffer object: only the bytes differ.
    const std::string first = write(zerosWith(2 * K, {{100, ABCD}, {300, ABCD}}));
    const std::string second = write(zerosWith(2 * K, {{100, ABCD}, {700, ABCD}}));
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openFileSource(first), first));
    EXPECT_EQ(repeatedNext(buffer, ABCD, K), (std::vector<Address>{100, 300}));
    ASSERT_TRUE(buffer.open(openFileSource(second), second));
    EXPECT_EQ(repeatedNext(buffer, ABCD, K), (std::vector<Address>{100, 700}));
}

} // namespace
} // namespace tav
